/*
 * kel/host.h -- the contract between a host runtime and a kel solver module.
 *
 * A host loads the module (a shared library) into its own process, provides the five
 * allocator functions below as dynamic symbols of its own, writes a fuel budget into
 * `__fuel_remaining`, calls `entry_point` and afterwards reads the five exported counters.
 * Everything here is little-endian, 64-bit, and usable from C and C++.
 *
 * Ownership at a glance
 *   - The kel_challenge and the save_solution callable stay the host's. The module only reads
 *     them, and only while `entry_point` runs.
 *   - The hyperparameters text buffer passes to the module at the call: the module releases it
 *     (capacity bytes, alignment 1) through `__kel_dealloc` before the solver runs. It must
 *     therefore come from the host's `__kel_alloc`. The record itself stays the host's.
 *   - A kel_solution handed to the callable is valid only during that call; copy what you keep.
 *   - A non-null error returned by `entry_point` belongs to the host, which releases it through
 *     its own table (that release is module code: it is metered and counted).
 *   - A non-null error returned by the callable belongs to the module, which releases it at once
 *     through its table and otherwise ignores it.
 */
#ifndef KEL_HOST_H
#define KEL_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A list at the boundary: capacity (elements), address of the first element, length
 * (elements). Of a list it receives, the module reads only `ptr` and `len`. */
typedef struct kel_list {
  uint64_t capacity;
  void* ptr;
  uint64_t len;
} kel_list;

/* One instance. `clauses` is a list of kel_list, each a list of int32_t literals: literal k > 0
 * is variable k true, -k variable k false. Every literal must satisfy 1 <= |l| <= num_variables;
 * the module reports a violation as an error, it does not check on entry. */
typedef struct kel_challenge {
  kel_list clauses;       /* offset 0 */
  uint8_t seed[32];       /* offset 24; the solver uses bytes 0..7 */
  uint64_t num_variables; /* offset 56 */
} kel_challenge;

/* One assignment: `variables` is a list of num_variables bytes, 0 or 1; entry k-1 is variable k.
 * Owned by the module, valid only during the callable's call. */
typedef struct kel_solution {
  kel_list variables;
} kel_solution;

/* The optional hyperparameters text: capacity (bytes), address, length (bytes) of a UTF-8
 * JSON object text. A capacity of KEL_HYPERPARAMETERS_ABSENT means no text; the other two words
 * are then not read. A capacity of 0 owns no buffer. */
typedef struct kel_hyperparameters {
  uint64_t capacity;
  uint8_t* ptr;
  uint64_t len;
} kel_hyperparameters;

#define KEL_HYPERPARAMETERS_ABSENT ((uint64_t)1 << 63)

/* An error object. Its first word is the address of its table; the receiver reads the message
 * through `message` (valid until release) and frees it with `release`, exactly once. A null
 * kel_error pointer is success. */
typedef struct kel_error kel_error;
typedef struct kel_error_vtable {
  void (*release)(kel_error* self);
  void (*message)(const kel_error* self, const char** ptr, size_t* len);
} kel_error_vtable;
struct kel_error {
  const kel_error_vtable* vtable;
};

/* The save_solution callable: a context word and a table address. The module reads only the
 * sixth word of the table, `call`, and never the five before it. */
typedef struct kel_callable_vtable {
  void* unused[5];
  kel_error* (*call)(void* context, const kel_solution* solution);
} kel_callable_vtable;

/* ---- Exported by the module ---- */

/* Solves one challenge: delivers an all-false assignment first, then (on success) the one it
 * finds. Returns null, or the error "Panic occurred calling solve_challenge" when an input or
 * an internal invariant failed. Never returns when the fuel budget runs out: the module then
 * prints "\nRuntime signature: N\n" on standard output and exits with status 87. */
kel_error* entry_point(const kel_challenge* challenge, void* save_solution_context,
                       const kel_callable_vtable* save_solution_table,
                       kel_hyperparameters* hyperparameters);

/* Prints "No help information available.\n" on standard output. */
void help(void);

extern int64_t __fuel_remaining;     /* 10000 at load; the host writes the budget here */
extern uint64_t __runtime_signature; /* fixed at build; XOR of every executed block */
extern int64_t __total_memory_usage; /* bytes ever requested */
extern int64_t __curr_memory_usage;  /* bytes held now; may go below zero */
extern int64_t __max_memory_usage;   /* peak of bytes held, before each request */

/* ---- Provided by the host (resolved when the module is loaded) ---- */

void* __kel_alloc(size_t size, size_t align);
void* __kel_alloc_zeroed(size_t size, size_t align);
void* __kel_realloc(void* ptr, size_t old_size, size_t align, size_t new_size);
void __kel_dealloc(void* ptr, size_t size, size_t align);
/* Called when an allocation above returned null. Must not return. */
void __kel_alloc_error(size_t size, size_t align) __attribute__((noreturn));

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
static_assert(offsetof(kel_list, capacity) == 0 && offsetof(kel_list, ptr) == 8 &&
                  offsetof(kel_list, len) == 16 && sizeof(kel_list) == 24,
              "list descriptor layout");
static_assert(offsetof(kel_challenge, clauses) == 0 && offsetof(kel_challenge, seed) == 24 &&
                  offsetof(kel_challenge, num_variables) == 56 && sizeof(kel_challenge) == 64,
              "Challenge layout");
static_assert(sizeof(kel_solution) == 24, "Solution layout");
static_assert(sizeof(kel_hyperparameters) == 24, "hyperparameters record layout");
static_assert(offsetof(kel_callable_vtable, call) == 40, "the call operation is the sixth word");
#else
_Static_assert(offsetof(kel_challenge, seed) == 24, "Challenge layout");
_Static_assert(offsetof(kel_challenge, num_variables) == 56, "Challenge layout");
_Static_assert(sizeof(kel_challenge) == 64, "Challenge layout");
_Static_assert(offsetof(kel_callable_vtable, call) == 40, "the call operation is the sixth word");
#endif

#endif /* KEL_HOST_H */
