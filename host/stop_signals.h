// SIGINT and SIGTERM while kel writes a temporary file (OutputFile's, renamed over the target
// once complete): the file is removed before the process ends, so that an interrupted command
// leaves the target as it was and nothing beside it.
#pragma once

#include <csignal>
#include <string>

namespace kel::host {

// While it lives, SIGINT or SIGTERM removes the file at `path`, writes one line on standard
// error ("kel: interrupted by SIGTERM" and `note`) and ends the process with status 128 + the
// signal. A signal that kel was started with ignored stays ignored. Not copied or moved: the
// handler reads its strings.
class RemovedOnStop {
public:
  RemovedOnStop(std::string path, std::string note);
  ~RemovedOnStop();
  RemovedOnStop(const RemovedOnStop&) = delete;
  RemovedOnStop& operator=(const RemovedOnStop&) = delete;

private:
  std::string path_;
  std::string note_;
  int slot_ = -1;
};

// Holds SIGINT and SIGTERM back for the life of a scope (they arrive at its end), e.g. from the
// making of a temporary file to its RemovedOnStop.
class StopSignalsBlocked {
public:
  StopSignalsBlocked();
  ~StopSignalsBlocked();
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
  sigset_t old_;
};

} // namespace kel::host
