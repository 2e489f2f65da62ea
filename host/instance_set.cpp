/*
 * Turns the arguments into a flat, ordered list of instance paths. One Expander serves the whole
 * argument list, so a file reached through two different arguments is noticed as well. An "@"
 * argument goes to the list reader, which sends each kept line through the same path handling as a
 * plain argument; a folder is walked and sorted before its files are taken. The first failure sets
 * the error text and unwinds through false returns, leaving in the output the paths taken before
 * it.
 */
#include "host/instance_set.h"

#include "host/line_reader.h"
#include "host/report_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace kel::host {

namespace {

constexpr std::size_t kMaxListLineBytes = 4096;

// A slash already at the end is not doubled: "sets/" and "a.cnf" give "sets/a.cnf", as "sets" and
// "a.cnf" do.
std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder part of a path, as a prefix to join a relative path to ("" for the current one).
std::string folder_of(const std::string& path) {
  // The slash is kept so that a caller can append directly: "sets/easy.txt" gives "sets/", and
  // "/easy.txt" gives "/".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

using FileId = std::pair<dev_t, ino_t>;

// Holds the state of one expansion. Files and folders are identified by device and inode together,
// since an inode number is unique only within one filesystem. The output vector and error string
// are references and must outlive the object.
class Expander {
public:
  Expander(std::vector<std::string>& paths, std::string& error) : paths_(paths), error_(error) {}

  // `where` names the path in an error: the argument itself, or "LIST:LINE: path".
  bool path(const std::string& path, const std::string& where) {
    struct stat info {};
    if (!stat_of(path, info, where)) return false;
    // A path named directly is taken whatever its name or type; the name and regular-file checks
    // apply only inside a walk.
    if (!S_ISDIR(info.st_mode)) return add(path, info, where);
    std::vector<std::pair<std::string, struct stat>> found;
    std::vector<FileId> open_folders;
    // The walk fills a separate vector, so a folder that fails part way adds none of its files to
    // the result.
    if (!walk(path, info, open_folders, found)) return false;
    if (found.empty())
      return fail(where + ": no instance file (*.cnf or *.dimacs, compressed or not) in this "
                          "folder");
    // readdir gives no useful order, so whole paths are compared. "s/a.cnf" therefore comes before
    // "s/a/b.cnf", because "." sorts before "/".
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [file, file_info] : found)
      if (!add(file, file_info, shown_path(file))) return false;
    return true;
  }

  bool list(const std::string& list_path) {
    const bool standard_input = list_path == "-";
    const std::string shown = "@" + shown_path(list_path);
    std::FILE* in = standard_input ? stdin : std::fopen(list_path.c_str(), "rb");
    if (in == nullptr) return fail(shown + ": cannot open: " + std::strerror(errno));
    const std::string base = standard_input ? "" : folder_of(list_path);
    // The list is read whole first: it may be standard input, and a walk of a folder it names
    // may take long.
    std::vector<std::pair<std::string, std::uint64_t>> lines;
    LineError error;
    const bool read = read_lines(
        in, kMaxListLineBytes,
        [&](std::string_view line, std::uint64_t number) {
          // The blank test comes first because front() needs a nonempty line. Spaces are otherwise
          // kept: a "#" after a space begins a path, not a comment.
          const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
          if (!blank && line.front() != '#') lines.emplace_back(std::string(line), number);
          return true;
        },
        error);
    // Closed before the result is looked at, so a failed read does not leak the file. Standard
    // input is left open.
    if (!standard_input) std::fclose(in);
    if (!read) return fail(error.at(shown));
    for (const auto& [line, number] : lines) {
      const std::string where =
          shown_path(list_path) + ":" + std::to_string(number) + ": " + shown_path(line);
      // With the list "sets/easy.txt", the line "a.cnf" becomes "sets/a.cnf", while "/data/a.cnf"
      // stays as it is. A line beginning with "@" is an ordinary path here, so lists cannot nest.
      if (!path(line.front() == '/' ? line : base + line, where)) return false;
    }
    return true;
  }

private:
  // Returns false in every case, so that callers can record the message and leave in one
  // statement.
  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }

  bool stat_of(const std::string& path, struct stat& info, const std::string& where) {
    if (stat(path.c_str(), &info) == 0) return true;
    // Saved because the lstat below may overwrite errno. stat reports ENOENT both for a missing
    // name and for a link whose target is missing; lstat looks at the link itself and tells them
    // apart.
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return fail(where + ": a broken symbolic link");
    if (error == ENOENT) return fail(where + ": no such file or folder");
    if (error == ELOOP) return fail(where + ": a loop of symbolic links");
    return fail(where + ": cannot read: " + std::strerror(error));
  }

  bool add(const std::string& path, const struct stat& info, const std::string& where) {
    // emplace leaves an existing entry alone, so on a duplicate the iterator gives the path that
    // was taken first. "a.cnf" and "./a.cnf" collide here, and so do two hard links.
    auto [it, fresh] = seen_.emplace(FileId{info.st_dev, info.st_ino}, path);
    if (!fresh)
      return fail(where + ": the same file as " + shown_path(it->second) +
                  ", which is named before");
    paths_.push_back(path);
    return true;
  }

  // Collects the instance files under `folder`; `open_folders` are the folders it is in, so
  // that a link back to one of them is a loop rather than a walk without end.
  bool walk(const std::string& folder, const struct stat& folder_info,
            std::vector<FileId>& open_folders,
            std::vector<std::pair<std::string, struct stat>>& found) {
    const FileId id{folder_info.st_dev, folder_info.st_ino};
    // Only the chain of enclosing folders is searched. Two sibling links to one folder are no
    // loop; both are walked, and add() then refuses any file found twice.
    if (std::find(open_folders.begin(), open_folders.end(), id) != open_folders.end())
      return fail(shown_path(folder) + ": a link back to a folder it is in (a loop)");
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return fail(shown_path(folder) + ": cannot read: " + std::strerror(errno));
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells which, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      // This also drops "." and "..", which would otherwise be reported as loops.
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
      errno = 0;
    }
    const int error = errno;
    // The folder is closed before any subfolder is entered, so a deep tree does not hold one
    // descriptor per level.
    closedir(dir);
    if (error != 0) return fail(shown_path(folder) + ": cannot read: " + std::strerror(error));

    open_folders.push_back(id);
    for (const std::string& name : names) {
      const std::string path = joined(folder, name);
      struct stat info {};
      // Each visible entry is examined before its name is, so a broken link called "notes.txt"
      // also fails the folder.
      if (!stat_of(path, info, shown_path(path))) return false;
      // The type is tested before the name: a folder called "x.cnf" is walked, not taken as an
      // instance.
      if (S_ISDIR(info.st_mode)) {
        if (!walk(path, info, open_folders, found)) return false;
      } else if (is_instance_file_name(name)) {
        if (!S_ISREG(info.st_mode)) return fail(shown_path(path) + ": not a regular file");
        found.emplace_back(path, info);
      }
    }
    // Reached only on success; a failure ends the whole expansion, so the stale entry is not
    // looked at again.
    open_folders.pop_back();
    return true;
  }

  std::vector<std::string>& paths_;
  std::string& error_;
  std::map<FileId, std::string> seen_; // every file taken, and the path it was taken by
};

} // namespace

bool is_instance_file_name(std::string_view name) {
  for (std::string_view compressed : {".gz", ".xz", ".bz2", ".zst"}) {
    if (name.ends_with(compressed)) {
      name.remove_suffix(compressed.size());
      // At most one compression suffix is removed: "a.cnf.gz" passes, but "a.cnf.xz.gz" is cut to
      // "a.cnf.xz" and does not.
      break;
    }
  }
  // A name that is only the suffix (".cnf") is a hidden file, passed over before this.
  return name.ends_with(".cnf") || name.ends_with(".dimacs");
}

bool expand_instances(const std::vector<std::string>& arguments, std::vector<std::string>& paths,
                      std::string& error) {
  Expander expander(paths, error);
  for (const std::string& argument : arguments) {
    // Checked first because argument[0] below needs a character, and a bare "@" would leave an
    // empty list path.
    if (argument.empty() || argument == "@") {
      error = argument.empty() ? "an empty path" : "'@' names no list file";
      return false;
    }
    const bool ok = argument[0] == '@' ? expander.list(argument.substr(1))
                                       : expander.path(argument, shown_path(argument));
    if (!ok) return false;
  }
  return true;
}

} // namespace kel::host
