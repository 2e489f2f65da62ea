// Where the `kel` subcommands write: standard output, whose every write is checked, and the
// files named by -o and --plot, which appear whole or not at all.
//
// A write that fails (a full disk, a file-size limit, a closed pipe) ends the command with one
// line on standard error and exit status 4.
#pragma once

#include "host/stop_signals.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kel::host {

// Writes `text` to standard output; a failed write ends the command (status 4).
void write_stdout(std::string_view text);
// Flushes standard output; a failed write ends the command (status 4).
void flush_stdout();
// Flushes standard output and checks that nothing written to it since the start failed, however
// it was written (write_stdout, printf, the module's own output).
void finish_stdout();
// True when a write to standard output has failed so far (the stream's error indicator).
bool stdout_failed();
// The one line that reports a failed write to standard output (without "kel: ").
std::string stdout_failure();
// Ends the command on a failed write to standard output (status 4); `error` is its errno, or 0
// when the stream's error indicator told. For writes made past the stream, to its descriptor.
[[noreturn]] void stdout_write_failed(int error);

// An output named on the command line. "-" (or no name) is standard output. A regular file, or
// a name that does not exist yet, is written to a temporary file in the same folder and renamed
// over the target by commit(), so that readers of the target see the old or the complete new
// contents, never a part; on failure, without commit(), or when SIGINT or SIGTERM ends the
// process meanwhile (status 130 or 143), the temporary file is removed. Any other kind of
// target (a FIFO, a device, /dev/stdout) is written in place. A symbolic link is followed to
// its target first, so the link stays a link.
class OutputFile {
public:
  // `option` names the target in errors ("-o", "--plot"). Cannot open: status 4.
  OutputFile(std::string option, const std::string& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  std::FILE* stream() { return stream_; }
  // Writes `text`; a failed write ends the command (status 4).
  void write(std::string_view text);
  // Flushes, closes and renames the temporary file into place; a failure ends the command
  // (status 4) and leaves the target as it was.
  void commit();
  // Ends the command on a write failure that the caller detected on stream() (status 4).
  [[noreturn]] void failed();

private:
  void discard() noexcept;

  std::string option_;
  std::string shown_;  // the name as errors quote it
  std::string target_; // where commit() renames to; empty when written in place
  std::string temp_;   // the temporary file; empty when written in place
  std::FILE* stream_ = nullptr;
  bool owned_ = false;                           // stream_ is ours to close
  int errno_ = 0;                                // the first failure's errno
  std::optional<RemovedOnStop> removed_on_stop_; // while temp_ exists
};

// Writes the whole of `text` to `path` through an OutputFile and commits it.
void write_output(std::string option, const std::string& path, std::string_view text);

// Checks, before the work whose result goes there, that `path` can be written as OutputFile
// writes it (a file can be made beside it, an existing one is writable); when not, ends the
// command as OutputFile would (status 4). A target written in place is not checked.
void check_output_path(const std::string& option, const std::string& path);

} // namespace kel::host
