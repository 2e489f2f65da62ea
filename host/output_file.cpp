#include "host/output_file.h"

#include "host/cli.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kel::host {

namespace {

int stdout_errno = 0;

std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where writing `path` really lands. Sets `regular` when that is a regular file or nothing yet
// (so that it can be replaced by a rename), and leaves it false for anything written in place:
// a FIFO, a device, or a link into /proc such as /dev/stdout, whose target is an open file of
// this process rather than a name.
std::string follow_links(const std::string& path, bool& regular, struct stat& st, bool& exists) {
  std::string at = path;
  regular = false;
  exists = false;
  for (int hop = 0; hop < 40; ++hop) {
    if (lstat(at.c_str(), &st) != 0) {
      regular = errno == ENOENT;
      return at;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      regular = S_ISREG(st.st_mode);
      return at;
    }
    std::string target(4096, '\0');
    ssize_t n = readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return at;
    target.resize(static_cast<std::size_t>(n));
    if (target.rfind("/proc/", 0) == 0) return at;
    at = target[0] == '/' ? target : folder_of(at) + "/" + target;
  }
  return at; // a loop of links: opening it reports the error
}

} // namespace

void stdout_write_failed(int error) {
  if (stdout_errno == 0) stdout_errno = error;
  throw ExitError{exit_unwritten, stdout_failure()};
}

void write_stdout(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) stdout_write_failed(errno);
  // A buffered write that failed earlier, at a flush, shows only in the error indicator.
  if (std::ferror(stdout)) stdout_write_failed(0);
}

void flush_stdout() {
  if (std::fflush(stdout) != 0) stdout_write_failed(errno);
}

void finish_stdout() {
  if (std::fflush(stdout) != 0) stdout_write_failed(errno);
  if (std::ferror(stdout)) stdout_write_failed(0);
}

bool stdout_failed() {
  return std::ferror(stdout) != 0 || stdout_errno != 0;
}

std::string stdout_failure() {
  std::string line = "cannot write to standard output";
  if (stdout_errno != 0) line += std::string(": ") + std::strerror(stdout_errno);
  return line;
}

namespace {

[[noreturn]] void cannot_open(const std::string& option, const std::string& shown, int error) {
  throw ExitError{exit_unwritten,
                  option + " " + shown + ": cannot open for writing: " + std::strerror(error)};
}

// The temporary file beside `target` that the new contents are written to, created.
int make_temporary(const std::string& target, std::string& temp) {
  std::string base = target.substr(target.find_last_of('/') + 1);
  temp = folder_of(target) + "/." + base + ".kel-XXXXXX";
  return mkstemp(temp.data());
}

} // namespace

void check_output_path(const std::string& option, const std::string& path) {
  if (path.empty() || path == "-") return;
  bool regular = false, exists = false;
  struct stat st {};
  std::string target = follow_links(path, regular, st, exists);
  if (!regular && !exists && stat(path.c_str(), &st) != 0) // no way to it (not a folder, ...)
    cannot_open(option, shown_path(path), errno);
  if (!regular) return; // written in place (a FIFO, a device), opened when the time comes
  if (exists && access(target.c_str(), W_OK) != 0) cannot_open(option, shown_path(path), errno);
  std::string temp;
  int fd = make_temporary(target, temp);
  if (fd < 0) cannot_open(option, shown_path(path), errno);
  close(fd);
  unlink(temp.c_str());
}

OutputFile::OutputFile(std::string option, const std::string& path) : option_(std::move(option)) {
  if (path.empty() || path == "-") {
    stream_ = stdout;
    shown_ = "standard output";
    return;
  }
  shown_ = shown_path(path);
  bool regular = false, exists = false;
  struct stat st {};
  std::string target = follow_links(path, regular, st, exists);
  if (!regular) {
    stream_ = std::fopen(path.c_str(), "wb");
    if (stream_ == nullptr) cannot_open(option_, shown_, errno);
    owned_ = true;
    return;
  }
  // Replacing a file that could not be written in place would defeat its permissions.
  if (exists && access(target.c_str(), W_OK) != 0) cannot_open(option_, shown_, errno);
  std::string temp;
  int fd = -1;
  {
    // From its making until commit() or discard(), a stop signal removes the file.
    StopSignalsBlocked blocked;
    fd = make_temporary(target, temp);
    if (fd < 0) cannot_open(option_, shown_, errno);
    removed_on_stop_.emplace(temp, "; " + option_ + " " + shown_ + " is left as it was");
  }
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0 || (stream_ = fdopen(fd, "wb")) == nullptr) {
    int error = errno;
    close(fd);
    unlink(temp.c_str());
    removed_on_stop_.reset();
    cannot_open(option_, shown_, error);
  }
  owned_ = true;
  temp_ = std::move(temp);
  target_ = std::move(target);
}

OutputFile::~OutputFile() {
  discard();
}

void OutputFile::write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
    errno_ = errno;
    failed();
  }
}

void OutputFile::commit() {
  if (stream_ == stdout) return finish_stdout();
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
    errno_ = errno;
    failed();
  }
  owned_ = false;
  if (std::fclose(stream_) != 0) {
    errno_ = errno;
    failed();
  }
  if (!temp_.empty()) {
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
      errno_ = errno;
      failed();
    }
    temp_.clear();
    removed_on_stop_.reset();
  }
}

void OutputFile::failed() {
  if (stream_ == stdout) stdout_write_failed(errno_ != 0 ? errno_ : errno);
  int error = errno_ != 0 ? errno_ : errno;
  discard();
  throw ExitError{exit_unwritten,
                  option_ + " " + shown_ + ": cannot write: " + std::strerror(error)};
}

void OutputFile::discard() noexcept {
  if (owned_) std::fclose(stream_);
  owned_ = false;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  removed_on_stop_.reset();
}

void write_output(std::string option, const std::string& path, std::string_view text) {
  OutputFile out(std::move(option), path);
  out.write(text);
  out.commit();
}

} // namespace kel::host
