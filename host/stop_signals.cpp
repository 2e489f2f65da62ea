/*
 * Keeps a small table of temporary files that a signal handler deletes when SIGINT or SIGTERM ends
 * the process. The first registered file installs the handler and the last one to go puts the
 * earlier actions back. Table changes are made with both signals blocked, so the handler cannot
 * see a half-written entry.
 */
#include "host/stop_signals.h"

#include "host/exit_status.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace kel::host {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};
constexpr int kSlots = 4; // temporary files at once (kel writes one at a time)

// Borrows the strings of a RemovedOnStop; a null path marks a free slot.
struct Slot {
  const char* path = nullptr;
  const char* note = nullptr;
};
// Written only with the stop signals blocked, read by the handler.
Slot slots[kSlots];
int held = 0;
struct sigaction previous[2];

// Uses write, which a signal handler may call, unlike stdio.
void say(const char* text) {
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
}

extern "C" void remove_and_end(int signal) {
  for (const Slot& slot : slots)
    if (slot.path != nullptr) unlink(slot.path);
  say("kel: interrupted by ");
  say(signal == SIGINT ? "SIGINT" : "SIGTERM");
  for (const Slot& slot : slots)
    if (slot.note != nullptr) {
      say(slot.note);
      break;
    }
  say("\n");
  // Skips exit handlers and stdio flushing, which could deadlock or corrupt state inside a signal
  // handler. SIGINT (2) gives status 130.
  _exit(exit_signalled + signal);
}

} // namespace

StopSignalsBlocked::StopSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals)
    sigaddset(&set, signal);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

StopSignalsBlocked::~StopSignalsBlocked() {
  // Restores the saved mask instead of unblocking, so a nested scope leaves the signals blocked
  // for the outer one.
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

RemovedOnStop::RemovedOnStop(std::string path, std::string note)
    : path_(std::move(path)), note_(std::move(note)) {
  StopSignalsBlocked blocked;
  for (int i = 0; i < kSlots; ++i)
    if (slots[i].path == nullptr) {
      slot_ = i;
      break;
    }
  if (slot_ < 0) return; // more files than slots: this one is only removed by its owner
  slots[slot_] = {path_.c_str(), note_.c_str()};
  if (held++ > 0) return;
  for (int i = 0; i < 2; ++i) {
    sigaction(kStopSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    // Each signal also blocks the other, so the handler is not interrupted by a second run of
    // itself.
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
      sigaddset(&action.sa_mask, signal);
    sigaction(kStopSignals[i], &action, nullptr);
  }
}

RemovedOnStop::~RemovedOnStop() {
  if (slot_ < 0) return;
  StopSignalsBlocked blocked;
  // Cleared while signals are blocked and before the member strings are destroyed, so the handler
  // cannot follow a dangling pointer.
  slots[slot_] = {};
  if (--held > 0) return;
  for (int i = 0; i < 2; ++i)
    if (previous[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &previous[i], nullptr);
}

} // namespace kel::host
