// What `kel` says about its own command line: what to run when nothing was asked, the version,
// and, for a command line CLI11 refused, the unknown subcommand or option named first with the
// nearest known one.
#pragma once

#include "host/cli.h"

#include <optional>
#include <string>
#include <vector>

namespace kel::host {

// "kel 0.1.0 (commit 0123456789ab)"; without the commit when kel was not built from a checkout.
std::string version_text();

// What `kel` alone reports (one line, without the "kel: " of every error line): the subcommands
// to run.
std::string what_to_run(const CLI::App& app);

// The candidate nearest to `word` by edit distance, when it is near enough to be the word that
// was meant (at most a third of its length wrong, and at least one letter); "" otherwise.
std::string nearest(const std::string& word, const std::vector<std::string>& candidates);

// For a command line that CLI11 refused: its first unknown subcommand or option, as one error
// line without its "kel: " ("unknown subcommand 'solv'; did you mean 'solve'? (see kel
// --help)"). Nothing when every word is known, and the refusal is about something else.
std::optional<std::string> unknown_word(const CLI::App& app, int argc, const char* const* argv);

} // namespace kel::host
