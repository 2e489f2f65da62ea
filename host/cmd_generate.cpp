// kel generate --seed HEX64 --track TRACK [--format json|dimacs] [-o FILE]
//
// Builds the instance of a seed and a track and writes it as the keyed Challenge record (JSON,
// one line, from Challenge::generate_instance) or as DIMACS CNF, whose comment line carries the
// seed and the track. DIMACS is written clause by clause as the generator draws it, without
// holding the instance, so that it goes out at the speed of the disk.
#include "host/cli.h"
#include "host/options.h"
#include "host/output_file.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/instance_draws.h"
#include "kel-challenges/src/satisfiability/text_forms/generated_dimacs.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel-core/include/kel/core/failure.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace kel::host {
namespace {

using satisfiability::Challenge;
using satisfiability::InstanceDraws;
using satisfiability::Seed;
using satisfiability::Track;

struct GenerateOptions {
  std::string seed;
  std::string track;
  std::string format = "json";
  std::string output;
};

// The generator's own failures (a track it refuses) end the command as input errors, before
// any output is opened.
template <typename Generate> auto generated(Generate generate) {
  try {
    return generate();
  } catch (const Failure& failure) {
    input_error(std::string("cannot generate this instance: ") + failure.message);
  }
}

void run_generate(const GenerateOptions& options) {
  std::string error;
  const std::optional<Seed> seed = satisfiability::parse_seed_hex(options.seed, error);
  if (!seed) input_error(error);
  const Track track = track_option("--track", options.track);

  if (options.format == "dimacs") {
    // Streamed: each clause is written as it is drawn, the instance never held.
    const InstanceDraws draws = generated([&] { return InstanceDraws(*seed, track); });
    Activity activity("writing the instance");
    OutputFile out("-o", options.output);
    const std::string comment = "kel instance seed " + satisfiability::format_seed_hex(*seed) +
                                " track " + satisfiability::write_track(track);
    if (!satisfiability::write_generated_dimacs(draws, out.stream(), comment)) out.failed();
    out.commit();
    return;
  }

  const Challenge challenge = generated([&] { return Challenge::generate_instance(*seed, track); });
  Activity activity("writing the instance");
  OutputFile out("-o", options.output);
  if (!satisfiability::write_challenge_record(challenge, out.stream())) out.failed();
  out.write("\n");
  out.commit();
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
  cmd->add_option("-o,--output", options->output,
                  "write to FILE instead of standard output; a regular file is replaced whole "
                  "once the instance is complete, never left partly written")
      ->type_name("FILE");
  cmd->footer(exit_status_footer("generate"));
  cmd->callback([options] { run_generate(*options); });
}

} // namespace kel::host
