// What one run of `kel bench` runs: the batch (generated challenges or instance files), the
// settings (module and hyperparameters) each challenge goes through, and the shard of the batch
// this run takes.
#pragma once

#include "host/bench_child.h"
#include "host/bench_rows.h"
#include "host/lib/module.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kel::host {

struct BenchSetting {
  Setting setting;
  std::unique_ptr<Module> module;
};

struct Plan {
  Batch batch;
  std::vector<std::string> instances; // the batch's files, by index; empty: generated
  std::vector<BenchSetting> settings; // at least one
  std::uint64_t first = 0;            // the shard: indices first, first + step, ...
  std::uint64_t step = 1;
  std::int64_t jobs = 1;  // children running at a time
  bool solutions = false; // the rows carry the Solution text of the last delivery
  std::string host;       // the rows' host name
  std::string kel_version;

  // How many challenges the shard holds.
  std::uint64_t size() const {
    return first < batch.count ? (batch.count - first - 1) / step + 1 : 0;
  }
  // The index in the batch of the shard's k-th challenge.
  std::uint64_t index_of(std::uint64_t k) const { return first + k * step; }

  // Where challenge `index` comes from, and the seed its solver is handed.
  ChallengeSource source(std::uint64_t index) const {
    ChallengeSource s;
    s.seed = offset_seed(batch.seed_base, index);
    if (instances.empty())
      s.track = batch.track;
    else
      s.instance = instances[index];
    return s;
  }
};

} // namespace kel::host
