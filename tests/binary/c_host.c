/* A host written in C11 against kel/host.h alone, built with -Wall -Wextra -Werror -pedantic
 * and linked with the plain module: the header compiles as C, its records have the boundary's
 * offsets as C lays them out, and one call of each exported function works from C (the
 * allocator functions are defined here, the text buffer passes to the module and comes back
 * through __kel_dealloc, the error object is released through its own table). */
#include "kel/host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

#define CHECK(condition)                                                                           \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                \
      ++failures;                                                                                  \
    }                                                                                              \
  } while (0)

/* ---- The allocator the module imports ---- */

static int64_t outstanding = 0;
static int bad_requests = 0;

static void check_request(size_t size, size_t align) {
  if (size == 0 || align == 0 || (align & (align - 1)) != 0) ++bad_requests;
}

KEL_EXPORT void* __kel_alloc(size_t size, size_t align) {
  check_request(size, align);
  outstanding += (int64_t)size;
  return aligned_alloc(align, (size + align - 1) / align * align);
}

KEL_EXPORT void* __kel_alloc_zeroed(size_t size, size_t align) {
  void* p = __kel_alloc(size, align);
  if (p != NULL) memset(p, 0, size);
  return p;
}

KEL_EXPORT void* __kel_realloc(void* ptr, size_t old_size, size_t align, size_t new_size) {
  void* p = __kel_alloc(new_size, align);
  if (p == NULL) return NULL;
  memcpy(p, ptr, old_size < new_size ? old_size : new_size);
  __kel_dealloc(ptr, old_size, align);
  return p;
}

KEL_EXPORT void __kel_dealloc(void* ptr, size_t size, size_t align) {
  check_request(size, align);
  outstanding -= (int64_t)size;
  free(ptr);
}

KEL_EXPORT void __kel_alloc_error(size_t size, size_t align) {
  fprintf(stderr, "c_host: the allocator refused %zu bytes (alignment %zu)\n", size, align);
  exit(3);
}

/* ---- The save_solution callable ---- */

struct deliveries {
  int count;
  uint8_t last[3];
};

static kel_error* keep_delivery(void* context, const kel_solution* solution) {
  struct deliveries* d = context;
  ++d->count;
  CHECK(solution->variables.len == 3);
  if (solution->variables.len == 3) memcpy(d->last, solution->variables.ptr, 3);
  return NULL;
}

static const kel_callable_vtable kKeepDeliveryTable = {{NULL}, keep_delivery};

/* ---- The layout, as C sees it ---- */

static void check_layout(void) {
  CHECK(offsetof(kel_list, capacity) == 0);
  CHECK(offsetof(kel_list, ptr) == 8);
  CHECK(offsetof(kel_list, len) == 16);
  CHECK(sizeof(kel_list) == 24);
  CHECK(offsetof(kel_challenge, clauses) == 0);
  CHECK(offsetof(kel_challenge, seed) == 24);
  CHECK(offsetof(kel_challenge, num_variables) == 56);
  CHECK(sizeof(kel_challenge) == 64);
  CHECK(offsetof(kel_solution, variables) == 0);
  CHECK(sizeof(kel_solution) == 24);
  CHECK(offsetof(kel_hyperparameters, capacity) == 0);
  CHECK(offsetof(kel_hyperparameters, ptr) == 8);
  CHECK(offsetof(kel_hyperparameters, len) == 16);
  CHECK(sizeof(kel_hyperparameters) == 24);
  CHECK(offsetof(kel_error, vtable) == 0);
  CHECK(offsetof(kel_error_vtable, release) == 0);
  CHECK(offsetof(kel_error_vtable, message) == 8);
  CHECK(offsetof(kel_callable_vtable, call) == 40);
  CHECK(KEL_HYPERPARAMETERS_ABSENT == 0x8000000000000000u);
}

/* ---- One call of each function ---- */

static kel_hyperparameters host_text(const char* text) {
  kel_hyperparameters record;
  record.len = strlen(text);
  record.capacity = record.len;
  record.ptr = __kel_alloc(record.len, 1);
  memcpy(record.ptr, text, record.len);
  return record;
}

/* (x1 or not x2) and (x2 or x3) and (not x1 or x2) over three variables. */
static int32_t clause_a[] = {1, -2}, clause_b[] = {2, 3}, clause_c[] = {-1, 2};
static kel_list clauses[] = {{2, clause_a, 2}, {2, clause_b, 2}, {2, clause_c, 2}};

static void check_calls(void) {
  kel_challenge challenge;
  memset(&challenge, 0, sizeof challenge);
  challenge.clauses.capacity = 3;
  challenge.clauses.ptr = clauses;
  challenge.clauses.len = 3;
  challenge.num_variables = 3;

  __fuel_remaining = INT64_MAX;
  __curr_memory_usage = 0;
  __total_memory_usage = 0;
  __max_memory_usage = 0;

  struct deliveries d = {0, {9, 9, 9}};
  kel_hyperparameters text = host_text(" {\"note\": [1, 2]} ");
  const int64_t text_bytes = (int64_t)text.capacity;
  kel_error* error = entry_point(&challenge, &d, &kKeepDeliveryTable, &text);
  CHECK(error == NULL);
  CHECK(d.count == 2);
  CHECK((d.last[0] == 1 || d.last[1] == 0) && (d.last[1] == 1 || d.last[2] == 1) &&
        (d.last[0] == 0 || d.last[1] == 1));
  /* Everything is released; the text came from the host, so its release takes the module's
   * count of bytes held below zero by its size. */
  CHECK(outstanding == 0);
  CHECK(__curr_memory_usage == -text_bytes);
  CHECK(__total_memory_usage > 0 && __max_memory_usage > 0);
  CHECK(__fuel_remaining >= 0 && __fuel_remaining < INT64_MAX);

  kel_hyperparameters list = host_text("[]");
  d.count = 0;
  error = entry_point(&challenge, &d, &kKeepDeliveryTable, &list);
  CHECK(error != NULL);
  CHECK(d.count == 0);
  if (error != NULL) {
    const char* message = NULL;
    size_t len = 0;
    error->vtable->message(error, &message, &len);
    CHECK(len == strlen("Panic occurred calling solve_challenge"));
    CHECK(message != NULL && memcmp(message, "Panic occurred calling solve_challenge", len) == 0);
    error->vtable->release(error);
  }
  CHECK(outstanding == 0);
  CHECK(bad_requests == 0);

  help();
}

int main(void) {
  check_layout();
  check_calls();
  if (failures != 0) return 1;
  puts("ok: kel/host.h compiles as C11 and a C host calls the module");
  return 0;
}
