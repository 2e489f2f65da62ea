/*
 * kel/host.h -- the contract between a host runtime and a kel solver module.
 *
 * A kel module is a shared library that solves one Boolean-satisfiability challenge per call
 * and meters everything it executes. This header is all a host needs: it is plain C (C11 or
 * later) or C++, it declares the seven symbols the module exports and the five allocator
 * functions the module imports from the host, and it fixes the layout of every record that
 * crosses the boundary. Everything here is 64-bit and little-endian.
 *
 * Order of use
 *   1. Load the module (dlopen). It resolves the five `__kel_*` allocator functions below from
 *      the host's dynamic symbols at load time, so the host must export them (for instance by
 *      linking with -rdynamic) before the module is loaded.
 *   2. Write the fuel budget into `__fuel_remaining`. Reset `__total_memory_usage`,
 *      `__curr_memory_usage` and `__max_memory_usage` as well if per-call figures are wanted;
 *      the module never resets them.
 *   3. Call `entry_point` (or `help`).
 *   4. After it returns, read the five counters. If the budget runs out during the call, the
 *      call does not return at all: the module prints "\nRuntime signature: N\n" on standard
 *      output and ends the process through exit(87), so exit handlers run.
 *
 * Ownership at a glance
 *   - The kel_challenge, the lists it points to and the save_solution callable stay the host's.
 *     The module only reads them, and only while `entry_point` runs.
 *   - The kel_hyperparameters record stays the host's, but the text buffer it describes passes
 *     to the module with the call: the module releases it (capacity bytes, alignment 1) through
 *     `__kel_dealloc` before the solver runs, or while unwinding from a failure. The buffer must
 *     therefore come from the host's own `__kel_alloc`, and the host must not touch it again.
 *   - A kel_solution handed to the callable is the module's and valid only during that call;
 *     copy what you want to keep.
 *   - A non-NULL kel_error returned by `entry_point` belongs to the host, which releases it
 *     exactly once through its own table. That release is module code: it is metered and
 *     changes the memory counters, so read them before releasing if the release must not count.
 *   - A non-NULL kel_error returned by the callable belongs to the module, which releases it at
 *     once through its table and otherwise ignores it.
 *   - The module keeps nothing between calls apart from the exported counters and a per-thread
 *     hash key.
 *
 * Threads
 *   The module starts no threads. `entry_point` may be called on several threads at once: the
 *   calls share only the exported counters, which every call updates with atomic (relaxed)
 *   read-modify-writes, so concurrent calls add into the same figures. The callable and the
 *   allocator functions run on the thread that called `entry_point`; with concurrent calls the
 *   allocator functions must therefore be thread-safe. Write the counters only while no call is
 *   running; reading them during a call gives a value that is still moving.
 */
#ifndef KEL_HOST_H
#define KEL_HOST_H

#include <stddef.h>
#include <stdint.h>

/* KEL_EXPORT: a symbol that crosses the boundary keeps default visibility even in code built
 * with -fvisibility=hidden. The module marks its seven exports with it, and a host its five
 * allocator functions (their declarations below carry it too). */
#if defined(__GNUC__) || defined(__clang__)
#define KEL_EXPORT __attribute__((visibility("default")))
#else
#define KEL_EXPORT
#endif

/* KEL_NORETURN: the function never returns to its caller. */
#if defined(__cplusplus)
#define KEL_NORETURN [[noreturn]]
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KEL_NORETURN _Noreturn
#elif defined(__GNUC__) || defined(__clang__)
#define KEL_NORETURN __attribute__((noreturn))
#else
#define KEL_NORETURN
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records at the boundary ---- */

/* A list: capacity (elements), address of the first element, length (elements). Of a list it
 * receives, the module reads only `ptr` and `len`, and `ptr` may be NULL when `len` is 0 (no
 * element is read then). A list the module hands out has capacity >= len and a `ptr` that is
 * never NULL, even when it is empty. */
typedef struct kel_list {
  uint64_t capacity;
  void* ptr;
  uint64_t len;
} kel_list;

/* One instance. `clauses` is a list of kel_list, each a list of int32_t literals: literal k > 0
 * is variable k true, -k variable k false, and variables are numbered from 1. Every literal
 * must satisfy 1 <= |l| <= num_variables. The module does not check this on entry: the first
 * literal out of range it meets ends the call with the error described at `entry_point`. */
typedef struct kel_challenge {
  kel_list clauses;       /* offset 0 */
  uint8_t seed[32];       /* offset 24; the solver draws from bytes 0..7 (little-endian) */
  uint64_t num_variables; /* offset 56 */
} kel_challenge;

/* One assignment: `variables` is a list of num_variables bytes, each 0 or 1; entry k-1 is
 * variable k (its `ptr` is never NULL). Owned by the module, read-only, valid only during the
 * callable's call. */
typedef struct kel_solution {
  kel_list variables;
} kel_solution;

/* The optional hyperparameters text: capacity (bytes), address, length (bytes) of a UTF-8 JSON
 * object text (the module does not check the encoding). A capacity of
 * KEL_HYPERPARAMETERS_ABSENT means no text; `ptr` and `len` are then not read (`ptr` may be
 * anything, NULL included). A capacity of 0 owns no buffer and nothing is released (`ptr` may
 * be NULL when `len` is 0); any other capacity is a block of the host's `__kel_alloc` of
 * exactly that many bytes, alignment 1, that passes to the module (`ptr` is then that block,
 * never NULL). A text that is not one JSON object is refused (see `entry_point`); what the
 * object may hold is the algorithm's to say (velunder accepts any object and ignores its
 * contents). */
typedef struct kel_hyperparameters {
  uint64_t capacity;
  uint8_t* ptr;
  uint64_t len;
} kel_hyperparameters;

#define KEL_HYPERPARAMETERS_ABSENT ((uint64_t)1 << 63)

/* An error object. Its first word is the address of its table; the object behind it is the
 * creator's business. A NULL kel_error pointer is success.
 *   message  stores the address and length (bytes) of the UTF-8 message, which is not
 *            NUL-terminated and stays valid until the object is released. `self`, `ptr` and
 *            `len` are never NULL; the stored address is not NULL either.
 *   release  frees the object; call it exactly once, and use the object no more. `self` is
 *            never NULL. */
typedef struct kel_error kel_error;
typedef struct kel_error_vtable {
  void (*release)(kel_error* self);
  void (*message)(const kel_error* self, const char** ptr, size_t* len);
} kel_error_vtable;
struct kel_error {
  const kel_error_vtable* vtable;
};

/* The save_solution callable: a context word and the address of a table of six words. The
 * module reads only the sixth word, `call`, which must not be NULL, and never the five before
 * it (they may hold anything, NULL included). `call` receives the context as given to
 * `entry_point` (NULL when that was NULL) and a read-only solution, never NULL, valid only
 * during the call; it returns NULL or an error object that passes to the module. It is called
 * on the thread of `entry_point`, at most twice per call, and must not unwind (throw) into the
 * module: that ends the process. */
typedef struct kel_callable_vtable {
  void* unused[5];
  kel_error* (*call)(void* context, const kel_solution* solution);
} kel_callable_vtable;

/* ---- Exported by the module ---- */

/* Solves one challenge, with the algorithm the module was built with.
 *
 *   challenge              read only, during the call; not NULL
 *   save_solution_context  passed unchanged to every `call` of the table; may be NULL
 *   save_solution_table    its `call` receives the deliveries: an all-false assignment first,
 *                          then, on success, the satisfying assignment the module found; not
 *                          NULL
 *   hyperparameters        the record, read during the call (its capacity word always, also
 *                          when it says there is no text); its text buffer passes to the
 *                          module (see kel_hyperparameters); not NULL
 *
 * Returns NULL when the solver succeeded, or an error value of the algorithm's own (a refused
 * hyperparameter, say). Returns the error "Panic occurred calling solve_challenge" when the
 * hyperparameters text is not a JSON object, or a literal is out of range, or any other
 * invariant of the module failed; a report of the cause (message and source place) then goes to
 * standard error, and every buffer of the call has been released. The returned error belongs to
 * the host.
 *
 * The search has no limit of its own: on an unsatisfiable challenge only the fuel budget ends
 * it, and then the call never returns (the process exits with status 87). When an allocator
 * function returns NULL, the module calls `__kel_alloc_error` and does not return either. */
KEL_EXPORT kel_error* entry_point(const kel_challenge* challenge, void* save_solution_context,
                                  const kel_callable_vtable* save_solution_table,
                                  kel_hyperparameters* hyperparameters);

/* Prints the algorithm's help line on standard output (velunder's: "No help information
 * available.\n"). A failure while writing it ends the process. */
KEL_EXPORT void help(void);

/* The counters. Each is a signed or unsigned 64-bit integer, updated by the module with
 * relaxed atomic operations; the host writes them only between calls. */
KEL_EXPORT extern int64_t __fuel_remaining;     /* 10000 at load; the host writes the budget */
KEL_EXPORT extern uint64_t __runtime_signature; /* fixed at build; XOR of every block run */
KEL_EXPORT extern int64_t __total_memory_usage; /* bytes ever requested; 0 at load */
KEL_EXPORT extern int64_t __curr_memory_usage;  /* bytes held now; 0 at load, may go below 0 */
KEL_EXPORT extern int64_t __max_memory_usage;   /* peak of bytes held before each request */

/* ---- Provided by the host (resolved when the module is loaded) ----
 *
 * The module's heap goes through these five functions and nothing else. Common preconditions,
 * which the module guarantees:
 *   - `size` and `new_size` are never zero, and never above 2^63 - 1 (a larger request is not
 *     made: the call ends with the error of `entry_point` instead);
 *   - `align` is a power of two, no greater than alignof(max_align_t);
 *   - a block is released or reallocated with exactly the size and alignment it was obtained
 *     with, and only once.
 * The memory counters are updated before each call, so a refused request stays counted. */

/* Returns a block of `size` bytes aligned to `align`, or NULL when the request is refused
 * (the module then calls `__kel_alloc_error`). The block belongs to the module until it passes
 * it back to `__kel_dealloc` or `__kel_realloc`. */
KEL_EXPORT void* __kel_alloc(size_t size, size_t align);

/* Like `__kel_alloc`, with every byte of the block zero. */
KEL_EXPORT void* __kel_alloc_zeroed(size_t size, size_t align);

/* Resizes the block `ptr` (never NULL) of `old_size` bytes (obtained with alignment `align`) to
 * `new_size` bytes, same alignment, keeping the first min(old_size, new_size) bytes. Returns the
 * block, which may have moved; `ptr` is then no longer valid. Returns NULL when the request is
 * refused (the module then calls `__kel_alloc_error` and never uses `ptr` again). */
KEL_EXPORT void* __kel_realloc(void* ptr, size_t old_size, size_t align, size_t new_size);

/* Releases the block `ptr` (never NULL) of `size` bytes, obtained with alignment `align`. */
KEL_EXPORT void __kel_dealloc(void* ptr, size_t size, size_t align);

/* Called with the request that one of the functions above refused (for `__kel_realloc`, its
 * new size). Must not return, and must not unwind into the module: it ends the process (or
 * leaves the call by other means the module never sees). The blocks the call holds stay
 * allocated. */
KEL_NORETURN KEL_EXPORT void __kel_alloc_error(size_t size, size_t align);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- The layout, checked at compile time in C and C++ alike ---- */

#ifdef __cplusplus
#define KEL_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define KEL_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

KEL_STATIC_ASSERT(offsetof(kel_list, capacity) == 0 && offsetof(kel_list, ptr) == 8 &&
                      offsetof(kel_list, len) == 16 && sizeof(kel_list) == 24,
                  "list layout");
KEL_STATIC_ASSERT(offsetof(kel_challenge, clauses) == 0 && offsetof(kel_challenge, seed) == 24 &&
                      offsetof(kel_challenge, num_variables) == 56 && sizeof(kel_challenge) == 64,
                  "challenge layout");
KEL_STATIC_ASSERT(offsetof(kel_solution, variables) == 0 && sizeof(kel_solution) == 24,
                  "solution layout");
KEL_STATIC_ASSERT(offsetof(kel_hyperparameters, capacity) == 0 &&
                      offsetof(kel_hyperparameters, ptr) == 8 &&
                      offsetof(kel_hyperparameters, len) == 16 && sizeof(kel_hyperparameters) == 24,
                  "hyperparameters record layout");
KEL_STATIC_ASSERT(offsetof(kel_error_vtable, release) == 0 &&
                      offsetof(kel_error_vtable, message) == 8 && sizeof(kel_error) == 8,
                  "error object layout");
KEL_STATIC_ASSERT(offsetof(kel_callable_vtable, call) == 40 && sizeof(kel_callable_vtable) == 48,
                  "the call operation is the sixth word");

#undef KEL_STATIC_ASSERT

#endif /* KEL_HOST_H */
