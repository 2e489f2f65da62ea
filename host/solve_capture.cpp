#include "host/solve_capture.h"

#include "host/output_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kel::host {

namespace {

std::function<std::string(const std::string&)> reporter;
int saved_stdout = -1; // kel's own standard output while a call runs; -1 otherwise
int capture = -1;      // a file in memory that takes the module's output

// Up to this much of the timeout's report, written from a signal handler.
char timeout_report[1024];
std::size_t timeout_report_size = 0;

void write_whole(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// The process ends during a call: what the module printed is read back and replaced by the
// report of that end.
void report_at_exit() {
  if (saved_stdout < 0) return;
  std::fflush(stdout);
  std::string captured;
  char buffer[4096];
  ssize_t n;
  // The module prints one line; far more than that is no report of its end.
  for (off_t at = 0; (n = pread(capture, buffer, sizeof buffer, at)) > 0 && at < (1 << 20); at += n)
    captured.append(buffer, static_cast<std::size_t>(n));
  dup2(saved_stdout, STDOUT_FILENO);
  saved_stdout = -1;
  const std::string report = reporter ? reporter(captured) : captured;
  write_whole(STDOUT_FILENO, report.data(), report.size());
}

} // namespace

void capture_module_output(std::function<std::string(const std::string&)> report) {
  reporter = std::move(report);
  capture = memfd_create("kel-module-output", MFD_CLOEXEC);
  if (capture < 0) {
    std::FILE* file = std::tmpfile();
    capture = file != nullptr ? dup(fileno(file)) : -1;
  }
  std::atexit(report_at_exit);
}

void start_capture() {
  if (capture < 0) return;
  flush_stdout(); // what kel printed before goes out first, its failure reported as any other
  ftruncate(capture, 0);
  saved_stdout = dup(STDOUT_FILENO);
  if (saved_stdout >= 0) dup2(capture, STDOUT_FILENO);
}

void stop_capture() {
  if (saved_stdout < 0) return;
  std::fflush(stdout);
  dup2(saved_stdout, STDOUT_FILENO);
  close(saved_stdout);
  saved_stdout = -1;
}

void set_timeout_report(const std::string& text) {
  timeout_report_size = std::min(text.size(), sizeof timeout_report);
  std::memcpy(timeout_report, text.data(), timeout_report_size);
}

void write_timeout_report() {
  write_whole(saved_stdout >= 0 ? saved_stdout : STDOUT_FILENO, timeout_report,
              timeout_report_size);
}

} // namespace kel::host
