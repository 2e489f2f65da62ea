/*
 * Loads a module from a shared library, resolves its entry points and counters, and runs single
 * calls of it under a fuel budget. A call resets the host's tally, builds the hyperparameter
 * record, sets the fuel, enters the module, and then gathers counters, error and tally in that
 * order. Solutions come back during the call through a callback that copies them into the outcome.
 * The resolved pointers are valid only while the Module that holds the library handle lives.
 */
#include "host/lib/module.h"

#include "host/lib/host_allocator.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kel::host {

namespace {

// After a failed dlopen: whether the address space is too short for the library. The loader
// says so in errno only for some of its mappings; when not, a mapping of twice the file's size
// that fails now tells.
bool short_of_room(const std::string& path) {
  // Must see errno as dlopen left it, so nothing that could change it may run in between.
  if (errno == ENOMEM) return true;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  // The added 1 keeps the length above zero, since mmap refuses a zero length for another reason.
  // A file of 3,000,000 bytes is probed with 6,000,001. PROT_NONE reserves addresses without using
  // memory.
  const std::size_t size = 2 * static_cast<std::size_t>(st.st_size) + 1;
  void* probe = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return errno == ENOMEM;
  munmap(probe, size);
  return false;
}

} // namespace

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error,
                                     bool* out_of_memory) {
  // dlopen need not set errno, so an old ENOMEM left here would be mistaken for a lack of address
  // space.
  errno = 0;
  // RTLD_NOW makes an unresolved import fail here and not in the middle of a call; RTLD_LOCAL
  // keeps the module's names from resolving symbols of libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (out_of_memory != nullptr) *out_of_memory = handle == nullptr && short_of_room(path);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = "cannot load module " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  std::unique_ptr<Module> m(new Module());
  // From here the Module owns the handle, so the early return for a missing symbol also closes the
  // library.
  m->handle_ = handle;
  auto find = [&](const char* name) -> void* {
    void* p = dlsym(handle, name);
    // Only the first missing name is reported. Since an empty string stands for success at the
    // end, the caller must pass `error` in empty.
    if (p == nullptr && error.empty())
      error = "module " + path + " does not export " + std::string(name);
    return p;
  };
  m->entry_point_ = reinterpret_cast<decltype(m->entry_point_)>(find("entry_point"));
  m->help_ = reinterpret_cast<decltype(m->help_)>(find("help"));
  m->fuel_remaining_ = static_cast<std::int64_t*>(find("__fuel_remaining"));
  m->runtime_signature_ = static_cast<std::uint64_t*>(find("__runtime_signature"));
  m->total_memory_usage_ = static_cast<std::int64_t*>(find("__total_memory_usage"));
  m->curr_memory_usage_ = static_cast<std::int64_t*>(find("__curr_memory_usage"));
  m->max_memory_usage_ = static_cast<std::int64_t*>(find("__max_memory_usage"));
  if (!error.empty()) return nullptr;
  return m;
}

// The throwing form of Module::load. The exception carries whether room ran out, which stays false
// when the library loaded but lacks a symbol.
std::unique_ptr<Module> load_module(const std::string& path) {
  std::string error;
  bool out_of_memory = false;
  std::unique_ptr<Module> module = Module::load(path, error, &out_of_memory);
  if (!module) throw ModuleLoadError(error, out_of_memory);
  return module;
}

Module::~Module() {
  if (handle_ != nullptr) dlclose(handle_);
}

Counters Module::counters() const {
  // Relaxed loads give each counter whole, but the five are not one snapshot while the module is
  // still running.
  return {__atomic_load_n(fuel_remaining_, __ATOMIC_RELAXED),
          __atomic_load_n(runtime_signature_, __ATOMIC_RELAXED),
          __atomic_load_n(total_memory_usage_, __ATOMIC_RELAXED),
          __atomic_load_n(curr_memory_usage_, __ATOMIC_RELAXED),
          __atomic_load_n(max_memory_usage_, __ATOMIC_RELAXED)};
}

// Leaves fuel and signature alone. These are plain stores, so no call may be running on another
// thread.
void Module::reset_memory_counters() const {
  *total_memory_usage_ = 0;
  *curr_memory_usage_ = 0;
  *max_memory_usage_ = 0;
}

std::string default_module_path() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("kel");
  // "/opt/bin/kel" gives "/opt/bin/". Without a slash, npos + 1 wraps to 0 and the folder is
  // empty, which makes the result relative to the current folder.
  std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
  return dir + "../lib/libvelunder.so";
}

namespace {

struct Collector {
  CallOutcome* outcome;
};

// Called from inside the module: an exception must not unwind into its frames, so the copy's
// failure ends the process here, as a refused allocation does.
kel_error* collect(void* context, const kel_solution* solution) noexcept {
  auto* c = static_cast<Collector*>(context);
  c->outcome->deliveries += 1;
  const auto* bytes = static_cast<const std::uint8_t*>(solution->variables.ptr);
  try {
    // The earlier copy is freed before the new one is made, so two deliveries are not held at
    // once. Only the last survives, while the count covers them all.
    c->outcome->last_delivery.reset();
    c->outcome->last_delivery.emplace(bytes, bytes + solution->variables.len);
  } catch (...) {
    end_on_host_allocation_failure(solution->variables.len, "copy a delivery");
  }
  return nullptr;
}

constexpr kel_callable_vtable kCollectorTable{{nullptr, nullptr, nullptr, nullptr, nullptr},
                                              collect};

} // namespace

// `capacity` must be at least the text's size, because the whole text is copied into the buffer.
// With capacity 0 nothing is allocated and the pointer is a non-null placeholder that must not be
// read. The buffer comes from __kel_alloc, so the tally counts it: "abc" with capacity 3 is one
// request of 3 bytes.
kel_hyperparameters hyperparameters_record(const std::string& text, std::uint64_t capacity) {
  kel_hyperparameters record{capacity, reinterpret_cast<std::uint8_t*>(1), text.size()};
  if (capacity != 0) {
    record.ptr = static_cast<std::uint8_t*>(__kel_alloc(capacity, 1));
    // Does not return, so the copy below never sees a null pointer.
    if (record.ptr == nullptr) __kel_alloc_error(capacity, 1);
    std::memcpy(record.ptr, text.data(), text.size());
  }
  return record;
}

std::optional<std::string> take_error_message(kel_error* error) {
  if (error == nullptr) return std::nullopt;
  const char* ptr = nullptr;
  std::size_t len = 0;
  error->vtable->message(error, &ptr, &len);
  // Copied before the release, after which the error's text may no longer be read.
  std::string message(ptr, len);
  error->vtable->release(error);
  return message;
}

CallOutcome call_module(const Module& module, const kel_challenge& challenge,
                        const std::optional<std::string>& hyperparameters, std::int64_t budget) {
  CallOutcome outcome;
  outcome.fuel_budget = budget;
  // Comes before the record is built, so that the record's buffer counts towards this call's
  // allocated and outstanding bytes.
  reset_allocator_tally();

  kel_hyperparameters record{KEL_HYPERPARAMETERS_ABSENT, nullptr, 0};
  if (hyperparameters) record = hyperparameters_record(*hyperparameters, hyperparameters->size());

  Collector collector{&outcome};
  module.set_fuel(budget);
  auto start = std::chrono::steady_clock::now();
  kel_error* error = module.entry_point(&challenge, &collector, &kCollectorTable, &record);
  auto stop = std::chrono::steady_clock::now();
  // Read before the error is touched, because its message and release functions could move the
  // counters.
  outcome.after = module.counters();
  outcome.seconds = std::chrono::duration<double>(stop - start).count();

  // The error is released before the tally is taken, so memory given back by that release is not
  // reported as outstanding.
  outcome.error = take_error_message(error);
  AllocatorTally tally = allocator_tally();
  outcome.host_allocated_bytes = tally.allocated_bytes;
  outcome.host_outstanding_bytes = tally.outstanding_bytes;
  return outcome;
}

} // namespace kel::host
