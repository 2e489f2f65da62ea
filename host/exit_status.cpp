/*
 * Turns one static table of exit statuses into three texts: a subcommand's help footer, the
 * overview line and a Markdown table. Rows are walked in the order they are written, and a row is
 * picked when its space-separated command list holds the wanted word, with "kel" as the word for
 * the overview. The footer and the overview share one joining routine; the Markdown table takes
 * the rows the overview does not and spells out their command lists. Nothing is kept between
 * calls, so the order and wording of the rows decide what is printed.
 */
#include "host/exit_status.h"

#include <algorithm>
#include <csignal>
#include <vector>

namespace kel::host {

namespace {

// Not a status: the process ends abnormally (kel help, when its text cannot be written).
constexpr int kAbnormalEnd = -1;

// A status takes several rows where its meaning differs by subcommand. The pointers refer to
// string literals, so views cut from them stay valid for the whole run.
struct Meaning {
  // An ExitStatus, or kAbnormalEnd for an end that has no status number.
  int status;
  // The subcommands whose --help gives this meaning, separated by spaces; "kel" for the
  // overview of kel --help, which says what the status means across them.
  const char* commands;
  // Set into a footer between "; " and into a Markdown cell as it stands, so it has no closing
  // full stop and no vertical bar, which would end the cell.
  const char* meaning;
};

// In the order the texts list them: by status, the overview's line first.
constexpr Meaning kMeanings[] = {
    {exit_ok, "kel", "success"},
    {exit_ok, "solve verify", "satisfied"},
    {exit_ok, "generate", "written"},
    {exit_ok, "bench", "the batch ran, whatever its outcomes"},
    {exit_ok, "report", "every challenge of the batch has its row"},
    {exit_ok, "help", "the help text was written"},
    {exit_ok, "check-module", "every check holds"},
    {exit_unsatisfied, "kel", "not satisfied or an error returned (report: rows missing)"},
    {exit_unsatisfied, "solve", "not satisfied, or entry_point returned an error"},
    {exit_unsatisfied, "verify", "not satisfied"},
    {exit_unsatisfied, "report",
     "some challenges have no row (they are named, in the table or on standard error)"},
    {exit_unsatisfied, "check-module", "a check failed (its line says FAIL)"},
    {exit_usage, "kel", "usage or input error"},
    {exit_usage, "solve verify generate help", "usage or input error"},
    {exit_usage, "bench",
     "usage or input error (an instance set, expected statuses or --resume rows that cannot be "
     "taken), or a child process could not be started"},
    {exit_usage, "report",
     "usage or input error: rows of different batches, or of different settings without "
     "--compare, an index twice, a line that is not a row (but for a last line cut short, "
     "skipped unless --strict)"},
    {exit_usage, "check-module",
     "usage error, or a file that does not load, is not a kel module or lacks an export"},
    {exit_refused, "kel", "refused allocation or out of memory"},
    {exit_refused, "solve",
     "the host refused an allocation of the module (one line names its size and alignment), or "
     "ran out of memory itself (one line says while doing what)"},
    {exit_refused, "verify generate bench report", "out of memory"},
    {exit_unwritten, "kel", "output not written"},
    {exit_unwritten, "solve verify report check-module", "output not written"},
    {exit_unwritten, "generate", "output not written (FILE is then left as it was)"},
    {exit_unwritten, "bench",
     "output not written (a --plot, --scatter or --summary FILE that cannot be made is found "
     "before the first child starts; --rows FILE or the label cache could not be written)"},
    {exit_competition_satisfied, "kel", "kel solve --format competition: satisfied"},
    {exit_competition_satisfied, "solve",
     "with --format competition: satisfied (0 is then not satisfied)"},
    {exit_exhausted, "kel", "fuel exhausted"},
    {exit_exhausted, "solve",
     "fuel exhausted: the module ended the process after printing its runtime signature (with "
     "--format json or competition, kel reports it in that form)"},
    {exit_timeout, "kel", "kel solve's --timeout ran out"},
    {exit_timeout, "solve",
     "--timeout ran out (one line on standard error; with --format json or competition, the "
     "call's report on standard output)"},
    {exit_signalled, "kel",
     "stopped by SIGINT or SIGTERM (kel bench after its summary; while -o or --plot is written, "
     "its temporary file removed)"},
    {exit_signalled, "generate",
     "stopped by SIGINT or SIGTERM while -o FILE was written (its temporary file is removed, "
     "FILE is left as it was)"},
    {exit_signalled, "report",
     "stopped by SIGINT or SIGTERM while --plot FILE was written (its temporary file is "
     "removed)"},
    {exit_signalled, "bench",
     "stopped by SIGINT or SIGTERM (the running challenges are ended, the summary of the "
     "finished ones is printed, on standard error with --format json or csv)"},
    {kAbnormalEnd, "help",
     "a help text that cannot be written ends the process abnormally (SIGABRT) after one line "
     "on standard error"},
};

std::string status_text(int status) {
  // exit_signalled is a base to which the signal's number is added, so it is shown as the two
  // sums, 128 + 2 and 128 + 15: "130 or 143".
  if (status == exit_signalled)
    return std::to_string(exit_signalled + SIGINT) + " or " +
           std::to_string(exit_signalled + SIGTERM);
  // Fills the status column of the Markdown table; listed() leaves the status out for such a row.
  if (status == kAbnormalEnd) return "SIGABRT";
  return std::to_string(status);
}

// The subcommands of a meaning, one by one.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  // The last word has no space after it: find gives npos, min turns that into the text's length,
  // and `at` passes the end. "solve verify" has its space at 5, so its words are [0, 5) and [6,
  // 12). Two spaces in a row would give an empty word.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find(' ', at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Compares whole words, so a part of a longer name does not match: "check" is not found in
// "check-module".
bool names(std::string_view commands, std::string_view command) {
  const std::vector<std::string_view> all = words(commands);
  return std::find(all.begin(), all.end(), command) != all.end();
}

// "0 satisfied; 1 ...; <abnormal end>": the meanings of `command`, joined.
std::string listed(std::string_view command) {
  std::string out;
  for (const Meaning& m : kMeanings) {
    if (!names(m.commands, command)) continue;
    if (!out.empty()) out += "; ";
    // The abnormal row's phrase names SIGABRT itself, so it goes in without a status before it.
    out += m.status == kAbnormalEnd ? m.meaning : status_text(m.status) + " " + m.meaning;
  }
  return out;
}

} // namespace

// `command` must be spelled as in the table; a name without rows leaves nothing between the colon
// and the full stop.
std::string exit_status_footer(std::string_view command) {
  return "Exit status: " + listed(command) + ".";
}

// Without the lead-in and the full stop that the footer adds.
std::string exit_status_overview() {
  return listed("kel");
}

std::string exit_status_table() {
  std::string out = "| status | subcommand | meaning |\n|---|---|---|\n";
  for (const Meaning& m : kMeanings) {
    // These rows sum up a status across the subcommands, which the other rows give one by one.
    if (names(m.commands, "kel")) continue;
    std::string commands;
    // The first command opens with a backquote alone, later ones with a comma before it: "solve
    // verify" becomes `solve`, `verify`.
    for (std::string_view command : words(m.commands))
      commands += (commands.empty() ? "`" : ", `") + std::string(command) + "`";
    out += "| " + status_text(m.status) + " | " + commands + " | " + m.meaning + " |\n";
  }
  return out;
}

} // namespace kel::host
