/*
 * Tells which of three forms an assignment text has and turns it into one value per variable.
 * read_assignment() looks for competition lines first, then for a pure 0/1 string, and hands
 * whatever remains to the Solution reader. The order matters, since the last form is recognised
 * just by not being one of the others.
 */
#include "host/solution_input.h"

#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace kel::host {

namespace {

// The early return for blank text keeps npos out of the length arithmetic below.
std::string trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// A Solution text or a 0/1 string holds no space; a competition output starts its lines with a
// letter and a space.
bool is_competition_output(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    // On a last line without a newline find gives npos; min turns that into the text's size, and
    // end + 1 then ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = trimmed(text.substr(at, end - at));
    // One such line anywhere decides the form. A lone letter counts too, because trimming has
    // removed any space after it.
    if (!line.empty() && (line[0] == 'v' || line[0] == 's' || line[0] == 'c') &&
        (line.size() == 1 || line[1] == ' ' || line[1] == '\t'))
      return true;
    at = end + 1;
  }
  return false;
}

// Values start at -1 and the literals of the 'v' lines fill them in: for n = 3, "v 1 -3 0" gives
// 1, -1, 0 and a not_given of 1. The model may span several 'v' lines but is closed by a single 0,
// and the 's' line may be absent.
std::optional<Assignment> competition(const std::string& text, std::uint64_t n,
                                      std::string& error) {
  Assignment a;
  a.form = "a competition model";
  a.values.assign(n, -1);
  bool status_seen = false, ended = false, any_v = false;
  std::uint64_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = trimmed(text.substr(at, end - at));
    at = end + 1;
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.empty() || line[0] == 'c') continue;
    if (line[0] == 's') {
      const std::string answer = trimmed(line.substr(1));
      if (answer != "SATISFIABLE") {
        error = where + "the solver's answer is 's " +
                satisfiability::forms::printable(answer, 40) + "': it gives no model to check";
        return std::nullopt;
      }
      status_seen = true;
      continue;
    }
    if (line[0] != 'v') {
      error = where + "neither a 'c', 's' nor 'v' line: '" +
              satisfiability::forms::printable(line, 40) + "'";
      return std::nullopt;
    }
    any_v = true;
    for (std::size_t i = 1; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
      if (i == line.size()) break;
      const std::size_t stop = std::min(line.find_first_of(" \t", i), line.size());
      const std::string word = line.substr(i, stop - i);
      i = stop;
      std::int64_t literal = 0;
      const auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), literal);
      // from_chars stops at the first character it can't use, so the end check is what refuses
      // "12x". A leading '+' or a number beyond int64_t fails through ec.
      if (ec != std::errc() || p != word.data() + word.size()) {
        error = where + "'" + satisfiability::forms::printable(word, 40) + "' is not a literal";
        return std::nullopt;
      }
      // Tested before the zero case, so a second 0 is refused as well.
      if (ended) {
        error = where + "a literal after the model's closing 0";
        return std::nullopt;
      }
      if (literal == 0) {
        ended = true;
        continue;
      }
      // Unsigned negation gives the right magnitude even for INT64_MIN. Zero was handled above, so
      // with the range test below, variable - 1 is a valid index.
      const std::uint64_t variable = literal < 0 ? 0 - static_cast<std::uint64_t>(literal)
                                                 : static_cast<std::uint64_t>(literal);
      if (variable > n) {
        error = where + "literal " + word + " names a variable beyond the challenge's " +
                std::to_string(n);
        return std::nullopt;
      }
      std::int8_t& value = a.values[variable - 1];
      const std::int8_t given = literal > 0 ? 1 : 0;
      // Repeating the same literal is accepted; only the opposite sign conflicts.
      if (value >= 0 && value != given) {
        error = where + "variable " + std::to_string(variable) + " is given both values";
        return std::nullopt;
      }
      value = given;
    }
  }
  if (!any_v) {
    error = status_seen ? "'s SATISFIABLE' but no 'v' line" : "no 'v' line";
    return std::nullopt;
  }
  // Without this, a model cut off midway would pass for one that leaves its last variables out.
  if (!ended) {
    error = "the 'v' lines do not end with 0 (the output is cut short?)";
    return std::nullopt;
  }
  a.not_given = static_cast<std::uint64_t>(std::count(a.values.begin(), a.values.end(), -1));
  return a;
}

} // namespace

std::uint64_t longest_assignment_text(std::uint64_t n) {
  // A competition model spells each variable as a signed decimal number and a space (at most
  // 12 bytes below 2^31), with line breaks; the Solution text is shorter.
  const std::uint64_t solution = satisfiability::max_solution_text_size(n);
  // For n = 1000 the competition side is 13000 bytes, one per variable more than the 12 above. The
  // added 64th of the Solution size and the fixed 4096 leave room beyond the bare text.
  return std::max(solution + solution / 64, 13 * n) + 4096;
}

std::optional<Assignment> read_assignment(const std::string& raw, std::uint64_t n,
                                          std::string& error) {
  if (is_competition_output(raw)) return competition(raw, n, error);
  const std::string text = trimmed(raw);
  // A text of just 0s and 1s is never tried as a Solution, even when its length is wrong. Empty
  // text skips this branch and goes on to the Solution reader.
  if (!text.empty() && text.find_first_not_of("01") == std::string::npos) {
    if (text.size() != n) {
      error = "a 0/1 string of " + std::to_string(text.size()) + " characters for " +
              std::to_string(n) + " variables";
      return std::nullopt;
    }
    Assignment a;
    a.form = "a 0/1 string";
    for (char c : text)
      a.values.push_back(c == '1' ? 1 : 0);
    return a;
  }
  // Checked before decoding, so an overlong text is refused on its length alone.
  const std::uint64_t longest = satisfiability::max_solution_text_size(n);
  if (text.size() > longest) {
    error = "a Solution text of " + std::to_string(text.size()) +
            " characters is longer than any for " + std::to_string(n) + " variables";
    return std::nullopt;
  }
  std::optional<satisfiability::Solution> solution =
      satisfiability::read_solution_text(text, n, error);
  if (!solution) return std::nullopt;
  Assignment a;
  a.form = "a Solution text";
  // This form yields no -1: a nonzero entry becomes 1, and not_given keeps its default of 0.
  for (std::size_t i = 0; i < solution->variables.size(); ++i)
    a.values.push_back(solution->variables[i] != 0 ? 1 : 0);
  return a;
}

} // namespace kel::host
