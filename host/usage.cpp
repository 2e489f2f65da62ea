/*
 * Builds one-line texts about kel's own command line. After a refusal, unknown_word walks argv
 * again in order: the options before the subcommand, the subcommand itself, then that subcommand's
 * options, stopping at the first word the CLI11 app does not know. In each case nearest looks for
 * a suggestion among names read from the app itself, so a new option or subcommand needs no change
 * here.
 */
#include "host/usage.h"

#include "kel_commit.h"

#include <algorithm>
#include <cstddef>

namespace kel::host {

std::string version_text() {
  std::string text = std::string("kel ") + KEL_VERSION;
  if (KEL_COMMIT[0] != '\0') text += std::string(" (commit ") + KEL_COMMIT + ")";
  return text;
}

std::string what_to_run(const CLI::App& app) {
  // The empty filter makes CLI11 return every registered subcommand; the overload without an
  // argument gives only the parsed ones. Three names a, b and c are joined as "a, b or c".
  const std::vector<const CLI::App*> subs = app.get_subcommands({});
  std::string names;
  for (std::size_t i = 0; i < subs.size(); ++i)
    names += (i == 0 ? "" : i + 1 == subs.size() ? " or " : ", ") + subs[i]->get_name();
  return "a subcommand is required: " + names + " (see kel --help)";
}

namespace {

// Levenshtein distance in a single row: before step i, row[j] is the cost of turning the first i -
// 1 letters of a into the first j of b. diagonal keeps the old row[j - 1], which is already
// overwritten when it is needed. "solv" and "solve" give 1.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string did_you_mean(const std::string& nearest_word) {
  return nearest_word.empty() ? "" : "; did you mean " + nearest_word + "?";
}

// Every long and short name of `app`'s own options, with their dashes.
std::vector<std::string> option_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames())
      names.push_back("--" + name);
    for (const std::string& name : option->get_snames())
      names.push_back("-" + name);
  }
  return names;
}

// The first word of argv[from..] that names no option of `command`, skipping the value that
// follows an option which takes one. Words that do not start with '-' (values, "-" for
// standard input, negative numbers) are not options.
std::optional<std::string> first_unknown_option(const CLI::App& command, int from, int argc,
                                                const char* const* argv) {
  for (int i = from; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--") return std::nullopt;
    if (word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) continue;
    const std::string name = word.substr(0, word.find('='));
    const CLI::Option* option = command.get_option_no_throw(name);
    if (option == nullptr) return name;
    // A value attached with '=' belongs to this word: "--x=5" has the shorter name "--x", so
    // nothing more is skipped. For "--x 5" the sizes match and the next word is passed over. Flags
    // have type size 0.
    if (option->get_type_size() != 0 && name.size() == word.size()) ++i; // its value
  }
  return std::nullopt;
}

} // namespace

std::string nearest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  // One more than the largest distance accepted, because the test below is strict: a word of 4
  // letters allows 1 error, one of 9 allows 3. Among equally near candidates the first wins.
  std::size_t best_distance = std::max<std::size_t>(1, word.size() / 3) + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t d = edit_distance(word, candidate);
    if (d < best_distance) {
      best_distance = d;
      best = candidate;
    }
  }
  return best;
}

std::optional<std::string> unknown_word(const CLI::App& app, int argc, const char* const* argv) {
  // kel's own options come before the subcommand, which is the first word without a dash.
  int at = 1;
  while (at < argc && argv[at][0] == '-') {
    const std::string name = std::string(argv[at]).substr(0, std::string(argv[at]).find('='));
    if (app.get_option_no_throw(name) == nullptr)
      return "unknown option " + name + did_you_mean(nearest(name, option_names(app))) +
             " (see kel --help)";
    ++at;
  }
  if (at == argc) return std::nullopt;
  const std::string word = argv[at];
  const CLI::App* command = nullptr;
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands({})) {
    names.push_back(sub->get_name());
    if (sub->check_name(word)) command = sub;
  }
  if (command == nullptr) {
    const std::string guess = nearest(word, names);
    return "unknown subcommand '" + word + "'" +
           (guess.empty() ? "" : "; did you mean '" + guess + "'?") + " (see kel --help)";
  }
  std::optional<std::string> option = first_unknown_option(*command, at + 1, argc, argv);
  if (!option) return std::nullopt;
  return "unknown option " + *option + did_you_mean(nearest(*option, option_names(*command))) +
         " (see kel " + command->get_name() + " --help)";
}

} // namespace kel::host
