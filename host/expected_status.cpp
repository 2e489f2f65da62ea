/*
 * Reads files of known results into two maps, one keyed by content hash and one by absolute path,
 * and looks instances up in both. A file goes line by line through a callback: the first line that
 * is not blank settles the form and whether there is a CSV header, and later lines are parsed
 * under that choice into one record shape, then checked and stored. Paths are normalised on the
 * way in and again on lookup, so that both sides meet at the same key. A stored entry keeps the
 * place it came from, which lets a conflict name it. Several read_file calls add to the same maps.
 */
#include "host/expected_status.h"

#include "host/line_reader.h"
#include "host/report_text.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-core/include/kel/core/json.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace kel::host {

namespace {

// A results table's lines can be long; an expected-status line is far shorter than this.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Goes through unsigned char because tolower is undefined for negative values other than EOF, and
// bytes above 127 are negative where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The result is a view into `text` and is valid no longer than the characters behind it.
std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  // Without this, a blank text would give substr a start of npos, and it would throw.
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Takes digits of either case, while by_hash_ has lower-case keys; both storing and lookup
// therefore lower the hash first.
bool is_hash(std::string_view key) {
  return key.size() == 64 && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

std::string quoted(std::string_view text) {
  return "'" + satisfiability::forms::printable(text) + "'";
}

// The fields of one CSV record (RFC 4180, on one line): false with `error` set when a quoted
// field is not closed or is followed by anything but a comma.
bool csv_fields(std::string_view line, std::vector<std::string>& fields, std::string& error) {
  // The caller reuses `fields` from line to line, so the previous record has to go first.
  fields.clear();
  std::size_t i = 0;
  // One turn per field: `i` begins at the field's start and ends at a comma or the line's end. The
  // line `"a,b.cnf", sat` gives a,b.cnf and sat; `x,` gives x and an empty field, since the turn
  // after the comma still pushes one.
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      for (++i;; ++i) {
        if (i == line.size()) {
          error = "a quoted field is not closed";
          return false;
        }
        if (line[i] != '"') {
          field += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          // Two quotes in a row stand for one; the extra step passes the second, which would
          // otherwise end the field.
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
      if (i < line.size() && line[i] != ',') {
        error = "a quoted field is followed by more than a comma";
        return false;
      }
    } else {
      // A quote further inside an unquoted field is ordinary text. The last field has no comma and
      // runs to the line's end.
      const std::size_t comma = std::min(line.find(',', i), line.size());
      field = std::string(trimmed(line.substr(i, comma - i)));
      i = comma;
    }
    fields.push_back(std::move(field));
    if (i == line.size()) return true;
    ++i; // the comma
  }
}

// The string members of one flat JSON object; members of other kinds are noted by key only.
class FlatStrings final : public json::Handler {
public:
  // A key with nullopt was there with a value of another kind, which tells `"status": 1` from a
  // missing status.
  std::map<std::string, std::optional<std::string>> members;

  const char* on_null() override { return put(std::nullopt); }
  const char* on_bool(bool) override { return put(std::nullopt); }
  const char* on_number(const json::Number&) override { return put(std::nullopt); }
  const char* on_string(std::string_view value) override { return put(std::string(value)); }
  const char* on_begin_list() override { return "not a flat JSON object"; }
  const char* on_end_list() override { return "not a flat JSON object"; }
  const char* on_begin_object() override {
    // The depth is raised and not lowered again, so the outer object passes and one nested in it
    // as a member's value is refused.
    return depth_++ == 0 ? nullptr : "not a flat JSON object";
  }
  const char* on_key(std::string_view key) override {
    key_ = std::string(key);
    // A repeated key is refused, as put would otherwise let the later value replace the first.
    return members.count(key_) == 0 ? nullptr : "a key appears twice";
  }
  const char* on_end_object() override { return nullptr; }

private:
  const char* put(std::optional<std::string> value) {
    // A value before any object has begun, as on a line that is a bare string or number.
    if (depth_ == 0) return "not a JSON object";
    members[key_] = std::move(value);
    return nullptr;
  }
  int depth_ = 0;
  std::string key_;
};

// One entry as a line gives it.
struct Record {
  // An empty hash or path means the line gave none. One of the two is required unless the status
  // is unknown.
  std::string hash;
  std::string path;
  std::string status;
};

// The columns a CSV header names; -1 for one it does not.
struct Columns {
  int hash = -1, path = -1, status = -1;
};

} // namespace

const char* satisfiability_name(Satisfiability status) {
  return status == Satisfiability::sat ? "sat" : "unsat";
}

// Joins `path` to `base`, and that to the current folder, as far as needed, then rebuilds the
// result part by part. With the current folder /w and the base sets, ../b.cnf becomes
// /w/sets/../b.cnf and then /w/b.cnf. The path need not exist.
std::string normal_absolute_path(const std::string& path, const std::string& base) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    std::string folder = base;
    if (folder.empty() || folder[0] != '/') {
      char cwd[4096];
      if (getcwd(cwd, sizeof cwd) == nullptr) return path; // no better name to give it
      folder = folder.empty() ? std::string(cwd) : std::string(cwd) + "/" + folder;
    }
    whole = folder + "/" + whole;
  }
  // The parts are views into `whole`, which must not change until they are joined again.
  std::vector<std::string_view> parts;
  const std::string_view text = whole;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find('/', begin), text.size());
    const std::string_view part = text.substr(begin, end - begin);
    if (part == "..") {
      // At the root there is nothing to remove and ".." is dropped: /../a is /a.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

bool ExpectedStatuses::add(std::map<std::string, Found>& table, const std::string& key,
                           Satisfiability status, const std::string& where, std::string& error) {
  // emplace leaves an existing entry as it is, so a repeat with the same status passes and the
  // first place stays the one that is named.
  auto [it, fresh] = table.emplace(key, Found{status, where});
  if (fresh || it->second.status == status) return true;
  error = std::string(satisfiability_name(status)) + " here, but " +
          satisfiability_name(it->second.status) + " at " + it->second.where;
  return false;
}

bool ExpectedStatuses::read_file(const std::string& path, std::string& error) {
  const std::string shown = shown_path(path);
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    error = shown + ": cannot open: " + std::strerror(errno);
    return false;
  }
  // sets/x.csv gives sets, and x.csv gives an empty base, which stands for the current folder.
  // /x.csv has its slash at 0; the minimum length of 1 keeps that slash, so the base is / and not
  // empty.
  const std::string base = path.rfind('/') == std::string::npos
                               ? std::string()
                               : path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
  enum class Form { unknown, csv, json } form = Form::unknown;
  Columns columns;
  bool header = false;
  // Counts the stored records. Lines with "unknown" are not among them, so a file of those alone
  // is refused at the end.
  std::size_t entries = 0;
  std::vector<std::string> fields;
  // Shared by both lambdas: on_line sets the line number before a step can fail, and the step that
  // fails sets the message.
  LineError line_error;

  // The record a line holds, or false with line_error.message set.
  auto record_of = [&](std::string_view line, Record& record) {
    std::string& message = line_error.message;
    if (form == Form::json) {
      FlatStrings object;
      json::ParseError parse_error;
      if (!json::read(line, object, parse_error)) {
        message = std::string("not a JSON object line: ") + parse_error.message;
        return false;
      }
      // "instance" and "path" fill the same field; when a line has both, "path" comes later in
      // this list and wins.
      const std::pair<const char*, std::string*> wanted[] = {{"hash", &record.hash},
                                                             {"instance", &record.path},
                                                             {"path", &record.path},
                                                             {"status", &record.status}};
      for (auto [key, field] : wanted) {
        auto it = object.members.find(key);
        if (it == object.members.end()) continue;
        // Applies to the wanted members; one of another name may be a number, a boolean or null,
        // since the loop does not look at it.
        if (!it->second) {
          message = std::string("\"") + key + "\" is not a string";
          return false;
        }
        *field = *it->second;
      }
      if (!object.members.count("status")) {
        message = "no \"status\"";
        return false;
      }
      return true;
    }
    if (!csv_fields(line, fields, message)) return false;
    if (!header) {
      // Without a header a field's place is its meaning, so the count must be exact. The key's own
      // shape then tells a hash from a path.
      if (fields.size() != 2) {
        message =
            "expected KEY,STATUS (2 fields), not " + std::to_string(fields.size()) + " fields";
        return false;
      }
      (is_hash(fields[0]) ? record.hash : record.path) = fields[0];
      record.status = fields[1];
      return true;
    }
    // The highest column in use, counted from 1: with the hash at 0 and the status at 4, a row
    // needs 5 fields. A column the header lacks is -1 and does not raise this; extra fields are
    // allowed.
    const int needed = std::max({columns.hash, columns.path, columns.status}) + 1;
    if (static_cast<int>(fields.size()) < needed) {
      message = std::to_string(fields.size()) + " fields, fewer than the header's columns need";
      return false;
    }
    if (columns.hash >= 0) record.hash = fields[static_cast<std::size_t>(columns.hash)];
    if (columns.path >= 0) record.path = fields[static_cast<std::size_t>(columns.path)];
    record.status = fields[static_cast<std::size_t>(columns.status)];
    return true;
  };

  // True means the line was taken or passed over; false refuses the file, with the message set.
  auto on_line = [&](std::string_view line, std::uint64_t number) {
    line_error.line = number;
    if (trimmed(line).empty()) return true;
    if (form == Form::unknown) {
      form = trimmed(line).front() == '{' ? Form::json : Form::csv;
      if (form == Form::csv) {
        if (!csv_fields(line, fields, line_error.message)) return false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
          const std::string name = lower(fields[i]);
          const int column = static_cast<int>(i);
          if (name == "status") columns.status = column;
          if (name == "hash") columns.hash = column;
          // Where a header has both names, the later column is the one used.
          if (name == "instance" || name == "path") columns.path = column;
        }
        // A field named "status" is what makes the first line a header. A line such as b.cnf,sat
        // has none and goes on to be read as the first record.
        header = columns.status >= 0;
        if (header && columns.hash < 0 && columns.path < 0) {
          line_error.message = "the header names a \"status\" column but no \"hash\", "
                               "\"instance\" or \"path\" column";
          return false;
        }
        if (header) return true;
      }
    }
    Record record;
    if (!record_of(line, record)) return false;
    // Trimmed again because a quoted CSV field and a JSON string keep the spaces inside their
    // quotes.
    const std::string status = lower(trimmed(record.status));
    // Stands before the key checks, so an unknown line is passed over even without a key.
    if (status == "unknown") return true;
    if (status != "sat" && status != "unsat") {
      line_error.message = quoted(record.status) + " is not sat, unsat or unknown";
      return false;
    }
    if (record.hash.empty() && record.path.empty()) {
      line_error.message = "no hash and no instance path";
      return false;
    }
    // Matters for a hash column or a JSON member; in the form without a header, a key that is not
    // a hash has already gone to the path.
    if (!record.hash.empty() && !is_hash(record.hash)) {
      line_error.message = quoted(record.hash) + " is not a hash (64 hex digits)";
      return false;
    }
    const Satisfiability value = status == "sat" ? Satisfiability::sat : Satisfiability::unsat;
    const std::string where = shown + ":" + std::to_string(number);
    std::string conflict;
    // A record with both keys is stored under both, so that find can match by either. The hash
    // goes in first and stays in when the path then conflicts, so a failed read can leave part of
    // a record behind.
    if ((!record.hash.empty() && !add(by_hash_, lower(record.hash), value, where, conflict)) ||
        (!record.path.empty() &&
         !add(by_path_, normal_absolute_path(record.path, base), value, where, conflict))) {
      line_error.message = conflict;
      return false;
    }
    ++entries;
    return true;
  };

  const bool read = read_lines(in, kMaxLineBytes, on_line, line_error);
  std::fclose(in);
  if (!read) {
    error = line_error.at(shown);
    return false;
  }
  if (entries == 0) {
    error = shown + ": holds no sat or unsat status";
    return false;
  }
  return true;
}

std::optional<ExpectedStatuses::Found> ExpectedStatuses::find(std::string_view hash,
                                                              const std::string& path,
                                                              std::string& conflict) const {
  const auto by_hash = by_hash_.find(lower(hash));
  // Relative to the current folder here, but to the file's folder in read_file. In /w, the entry
  // b.cnf of sets/x.csv and the argument sets/b.cnf both become /w/sets/b.cnf.
  const auto by_path = path.empty() ? by_path_.end() : by_path_.find(normal_absolute_path(path));
  const bool hash_known = by_hash != by_hash_.end();
  const bool path_known = by_path != by_path_.end();
  // add compares entries within one map, so a hash and a path that disagree about the same
  // instance first meet here. The caller tells this from a plain miss by `conflict`, which is
  // otherwise left untouched.
  if (hash_known && path_known && by_hash->second.status != by_path->second.status) {
    conflict = "the instance is " + std::string(satisfiability_name(by_hash->second.status)) +
               " by its hash at " + by_hash->second.where + " but " +
               satisfiability_name(by_path->second.status) + " by its path at " +
               by_path->second.where;
    return std::nullopt;
  }
  if (hash_known) return by_hash->second;
  if (path_known) return by_path->second;
  return std::nullopt;
}

} // namespace kel::host
