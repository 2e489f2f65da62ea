// kel generate --seed HEX64 --track TRACK [--format json|dimacs] [-o FILE]
//
// Builds the instance of a seed and a track with Challenge::generate_instance
// and writes it as the keyed Challenge record (JSON, one line) or as DIMACS
// CNF, whose comment line carries the seed and the track.
#include "host/challenge_input.h"
#include "host/cli.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel/core/failure.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace kel::host {
namespace {

using satisfiability::Challenge;
using satisfiability::Seed;
using satisfiability::Track;

struct GenerateOptions {
  std::string seed;
  std::string track;
  std::string format = "json";
  std::string output;
};

// Where the instance goes: a file, or standard output for "-" and no -o.
class Output {
public:
  explicit Output(const std::string& path) {
    if (path.empty() || path == "-") {
      file_ = stdout;
    } else {
      file_ = std::fopen(path.c_str(), "wb");
      if (file_ == nullptr) input_error("cannot open " + path + " for writing");
      owned_ = true;
    }
    path_ = path.empty() ? "standard output" : path;
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (owned_) std::fclose(file_);
  }

  std::FILE* file() { return file_; }
  void write(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed();
  }
  void finish() {
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    if (owned_) {
      ok = std::fclose(file_) == 0 && ok;
      owned_ = false;
    }
    if (!ok) failed();
  }
  [[noreturn]] void failed() { throw ExitError{exit_usage, "cannot write to " + path_}; }

private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string path_;
};

void run_generate(const GenerateOptions& options) {
  std::string error;
  const std::optional<Seed> seed = satisfiability::parse_seed_hex(options.seed, error);
  if (!seed) input_error(error);
  const Track track = track_option("--track", options.track);

  Challenge challenge;
  try {
    challenge = Challenge::generate_instance(*seed, track);
  } catch (const Failure& failure) {
    input_error(std::string("cannot generate this instance: ") + failure.message);
  }

  Output out(options.output);
  if (options.format == "dimacs") {
    const std::string comment = "kel instance seed " + satisfiability::format_seed_hex(*seed) +
                                " track " + satisfiability::write_track(track);
    if (!satisfiability::write_dimacs(challenge, out.file(), comment)) out.failed();
  } else {
    if (!satisfiability::write_challenge_record(challenge, out.file())) out.failed();
    out.write("\n");
  }
  out.finish();
}

} // namespace

void add_generate_command(CLI::App& app) {
  auto options = std::make_shared<GenerateOptions>();
  CLI::App* cmd = app.add_subcommand("generate", "build the instance of a seed and a track "
                                                 "and write it as JSON or DIMACS");
  cmd->add_option("--seed", options->seed, "the instance seed: 64 hexadecimal digits")->required();
  cmd->add_option("--track", options->track,
                  "the track: num_variables=N,clauses_to_variables_ratio=R (R "
                  "in thousandths)")
      ->required();
  cmd->add_option("--format", options->format, "json (the keyed Challenge record) or dimacs")
      ->check(CLI::IsMember({"json", "dimacs"}))
      ->capture_default_str();
  cmd->add_option("-o,--output", options->output, "write to FILE instead of standard output");
  cmd->callback([options] { run_generate(*options); });
}

} // namespace kel::host
