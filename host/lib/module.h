// Loading a solver module and making one metered call of its entry_point, as a host runtime
// does: write the budget, hand over the challenge, the save_solution callable and the
// hyperparameters text, collect every delivery, read the counters.
#pragma once

#include "kel-binary/include/kel/host.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kel::host {

// The five exported counters, as read after a call.
struct Counters {
  std::int64_t fuel_remaining;
  std::uint64_t runtime_signature;
  std::int64_t total_memory_usage;
  std::int64_t curr_memory_usage;
  std::int64_t max_memory_usage;
};

class Module {
public:
  // Loads the library at `path` (dlopen, symbols bound at once). On failure returns null and
  // sets `error` to one line, and `out_of_memory` (when given) to whether the address space ran
  // out while the library was mapped.
  static std::unique_ptr<Module> load(const std::string& path, std::string& error,
                                      bool* out_of_memory = nullptr);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  Counters counters() const;
  void set_fuel(std::int64_t budget) const { *fuel_remaining_ = budget; }
  void set_signature(std::uint64_t value) const { *runtime_signature_ = value; }
  void reset_memory_counters() const;

  kel_error* entry_point(const kel_challenge* challenge, void* context,
                         const kel_callable_vtable* table, kel_hyperparameters* hp) const {
    return entry_point_(challenge, context, table, hp);
  }
  void help() const { help_(); }

private:
  Module() = default;
  void* handle_ = nullptr;
  decltype(&::entry_point) entry_point_ = nullptr;
  decltype(&::help) help_ = nullptr;
  std::int64_t* fuel_remaining_ = nullptr;
  std::uint64_t* runtime_signature_ = nullptr;
  std::int64_t* total_memory_usage_ = nullptr;
  std::int64_t* curr_memory_usage_ = nullptr;
  std::int64_t* max_memory_usage_ = nullptr;
};

// What load_module throws: Module::load's one line, and whether memory ran out.
struct ModuleLoadError : std::runtime_error {
  ModuleLoadError(const std::string& message, bool out_of_memory)
      : std::runtime_error(message), out_of_memory(out_of_memory) {}
  bool out_of_memory;
};

// Loads the library at `path` as Module::load does, or throws ModuleLoadError.
std::unique_ptr<Module> load_module(const std::string& path);

// What one call of entry_point did.
struct CallOutcome {
  std::size_t deliveries = 0;
  std::optional<std::vector<std::uint8_t>> last_delivery; // the last Solution's variables
  std::optional<std::string> error;                       // message of a returned error value
  std::int64_t fuel_budget = 0;
  Counters after{};                        // read right after entry_point returned
  std::int64_t host_allocated_bytes = 0;   // host allocator tally of this call, the text
  std::int64_t host_outstanding_bytes = 0; // buffer included, after the error was released
  double seconds = 0;
};

// The default module: libvelunder.so in the lib/ folder beside the running executable's bin/.
std::string default_module_path();

// The record of a hyperparameters text as a call hands it over: the text copied into a block of
// `capacity` bytes (at least its size) from the host allocator, which the module releases; for
// a capacity of 0 no block, and the dangling pointer 1.
kel_hyperparameters hyperparameters_record(const std::string& text, std::uint64_t capacity);

// The message of the error value a call returned, which is then released; nothing for none.
std::optional<std::string> take_error_message(kel_error* error);

// Makes one call. The budget is written into __fuel_remaining first; the signature and memory
// counters are left as they stand. `hyperparameters` absent means no text.
CallOutcome call_module(const Module& module, const kel_challenge& challenge,
                        const std::optional<std::string>& hyperparameters, std::int64_t budget);

} // namespace kel::host
