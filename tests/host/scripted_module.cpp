// A stand-in solver module whose behaviour on each challenge follows a script, so that the
// host's limits and outcomes can each be brought about on the challenge of a test's choosing.
//
// The script is the hyperparameters text {"script": "LETTERS"}; challenge i (the first 8 bytes
// of its seed as a little-endian integer, which is the index in a batch from the all-zero seed
// base) follows letter i mod the script's length. Without a script every challenge is `s`.
//
//   s  solve: deliver all-false, then search (DPLL) and deliver the satisfying assignment found;
//      return without a second delivery when there is none. Charges one fuel per clause
//      visited and ends the process on an exhausted budget, as a metered module does
//   u  deliver all-false and return (unsolved, unless all-false satisfies)
//   w  deliver all-false, then all-true as if it were a model, and return: a wrong answer
//      (unless all-true satisfies)
//   t  sleep without end: only a wall-clock limit ends it, not a CPU-time limit
//   c  burn CPU without end and without charging fuel: a CPU-time or wall-clock limit ends it
//   m  allocate 1 MiB blocks through the host allocator, touching each, until one is refused
//   f  burn fuel until the budget is exhausted: "Runtime signature: N" and exit status 87
//   e  return an error, "scripted error"
//   k  abort (SIGABRT), as a failed assertion does
//
// Like a real module, every block of heap it uses comes from the host allocator, it keeps the
// memory counters, and it releases the hyperparameters text it is handed.
#include "kel-binary/include/kel/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" {
KEL_EXPORT int64_t __fuel_remaining = 10000;
KEL_EXPORT uint64_t __runtime_signature = 0;
KEL_EXPORT int64_t __total_memory_usage = 0;
KEL_EXPORT int64_t __curr_memory_usage = 0;
KEL_EXPORT int64_t __max_memory_usage = 0;
}

namespace {

constexpr size_t kAlign = 8;

void* allocate(size_t size, bool zeroed) {
  __total_memory_usage += static_cast<int64_t>(size);
  __curr_memory_usage += static_cast<int64_t>(size);
  if (__curr_memory_usage > __max_memory_usage) __max_memory_usage = __curr_memory_usage;
  void* block = zeroed ? __kel_alloc_zeroed(size, kAlign) : __kel_alloc(size, kAlign);
  if (block == nullptr) __kel_alloc_error(size, kAlign);
  return block;
}

void release(void* block, size_t size) {
  __curr_memory_usage -= static_cast<int64_t>(size);
  __kel_dealloc(block, size, kAlign);
}

[[noreturn]] void exhausted() {
  std::printf("\nRuntime signature: %llu\n", static_cast<unsigned long long>(__runtime_signature));
  std::fflush(stdout);
  std::exit(87);
}

void charge(int64_t fuel) {
  __fuel_remaining -= fuel;
  __runtime_signature = __runtime_signature * 0x100000001b3ull ^ static_cast<uint64_t>(fuel);
  if (__fuel_remaining < 0) exhausted();
}

// The letter of this challenge, read from {"script": "..."}; the text is released here.
char letter_for(const kel_challenge* challenge, kel_hyperparameters* hyperparameters) {
  char letter = 's';
  if (hyperparameters != nullptr && hyperparameters->capacity != KEL_HYPERPARAMETERS_ABSENT) {
    const char* text = reinterpret_cast<const char*>(hyperparameters->ptr);
    const size_t size = hyperparameters->len;
    const char key[] = "\"script\"";
    const char* at = size >= sizeof key - 1
                         ? static_cast<const char*>(memmem(text, size, key, sizeof key - 1))
                         : nullptr;
    if (at != nullptr) {
      const char* end = text + size;
      const char* p = at + sizeof key - 1;
      while (p < end && (*p == ' ' || *p == ':'))
        ++p;
      if (p < end && *p == '"') {
        const char* first = ++p;
        while (p < end && *p != '"')
          ++p;
        const size_t length = static_cast<size_t>(p - first);
        uint64_t index = 0;
        for (int i = 7; i >= 0; --i)
          index = index << 8 | challenge->seed[i];
        if (length > 0) letter = first[index % length];
      }
    }
    if (hyperparameters->capacity != 0) {
      __curr_memory_usage -= static_cast<int64_t>(hyperparameters->capacity);
      __kel_dealloc(hyperparameters->ptr, hyperparameters->capacity, 1);
    }
  }
  return letter;
}

struct Search {
  const kel_challenge* challenge;
  int8_t* value;   // per variable (index = variable): -1 unassigned, 0 false, 1 true
  uint64_t* trail; // the variables assigned, in order
  uint64_t assigned = 0;

  const int32_t* literals(uint64_t clause, uint64_t& length) const {
    const kel_list* list = static_cast<const kel_list*>(challenge->clauses.ptr) + clause;
    length = list->len;
    return static_cast<const int32_t*>(list->ptr);
  }
  int8_t truth(int32_t literal) const {
    const int8_t v = value[literal < 0 ? -static_cast<int64_t>(literal) : literal];
    return v < 0 ? -1 : literal > 0 ? v : static_cast<int8_t>(1 - v);
  }
  void assign(int32_t literal) {
    const uint64_t variable =
        static_cast<uint64_t>(literal < 0 ? -static_cast<int64_t>(literal) : literal);
    value[variable] = literal > 0 ? 1 : 0;
    trail[assigned++] = variable;
  }
  void undo_to(uint64_t mark) {
    while (assigned > mark)
      value[trail[--assigned]] = -1;
  }

  // Assigns every unit clause's literal; false at a falsified clause.
  bool propagate() {
    for (bool changed = true; changed;) {
      changed = false;
      charge(static_cast<int64_t>(challenge->clauses.len));
      for (uint64_t c = 0; c < challenge->clauses.len; ++c) {
        uint64_t length;
        const int32_t* clause = literals(c, length);
        int32_t open = 0;
        int open_count = 0;
        bool satisfied = false;
        for (uint64_t k = 0; k < length && !satisfied; ++k) {
          const int8_t t = truth(clause[k]);
          if (t == 1) satisfied = true;
          if (t == -1 && open_count++ == 0) open = clause[k];
        }
        if (satisfied) continue;
        if (open_count == 0) return false;
        if (open_count == 1) {
          assign(open);
          changed = true;
        }
      }
    }
    return true;
  }

  bool solve(uint64_t next) {
    const uint64_t mark = assigned;
    if (!propagate()) {
      undo_to(mark);
      return false;
    }
    while (next <= challenge->num_variables && value[next] >= 0)
      ++next;
    if (next > challenge->num_variables) return true;
    const int32_t variable = static_cast<int32_t>(next);
    for (int32_t literal = -variable; literal <= variable; literal += 2 * variable) {
      const uint64_t before = assigned;
      assign(literal);
      if (solve(next + 1)) return true;
      undo_to(before);
    }
    undo_to(mark);
    return false;
  }
};

void deliver(const uint8_t* bits, uint64_t count, void* context, const kel_callable_vtable* table) {
  kel_solution solution{{count, const_cast<uint8_t*>(bits), count}};
  kel_error* error = table->call(context, &solution);
  if (error != nullptr) error->vtable->release(error);
}

void release_nothing(kel_error*) {}
void scripted_message(const kel_error*, const char** ptr, size_t* len) {
  static const char message[] = "scripted error";
  *ptr = message;
  *len = sizeof message - 1;
}
const kel_error_vtable kErrorTable = {release_nothing, scripted_message};
kel_error scripted_error{&kErrorTable};

} // namespace

extern "C" {

KEL_EXPORT kel_error* entry_point(const kel_challenge* challenge, void* context,
                                  const kel_callable_vtable* table,
                                  kel_hyperparameters* hyperparameters) {
  const char letter = letter_for(challenge, hyperparameters);
  const uint64_t n = challenge->num_variables;
  switch (letter) {
  case 't':
    for (;;) {
      timespec second{1, 0};
      nanosleep(&second, nullptr);
    }
  case 'c':
    for (volatile uint64_t spin = 0;; spin = spin + 1) {
    }
  case 'm':
    for (;;) {
      const size_t size = size_t{1} << 20;
      auto* block = static_cast<volatile uint8_t*>(allocate(size, false));
      for (size_t at = 0; at < size; at += 4096)
        block[at] = 1;
    }
  case 'f':
    for (;;)
      charge(1000);
  case 'e':
    return &scripted_error;
  case 'k':
    std::abort();
  default:
    break;
  }

  auto* bits = static_cast<uint8_t*>(allocate(n + 1, true));
  deliver(bits, n, context, table);
  if (letter == 'w') {
    std::memset(bits, 1, n);
    deliver(bits, n, context, table);
  }
  if (letter == 's') {
    Search search{challenge, static_cast<int8_t*>(allocate(n + 1, false)),
                  static_cast<uint64_t*>(allocate((n + 1) * sizeof(uint64_t), false))};
    std::memset(search.value, -1, n + 1);
    if (search.solve(1)) {
      for (uint64_t v = 1; v <= n; ++v)
        bits[v - 1] = search.value[v] == 1 ? 1 : 0;
      deliver(bits, n, context, table);
    }
    release(search.trail, (n + 1) * sizeof(uint64_t));
    release(search.value, n + 1);
  }
  release(bits, n + 1);
  return nullptr;
}

KEL_EXPORT void help() {
  std::puts("A scripted stand-in solver for the host's tests.");
}
}
