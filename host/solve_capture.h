// `kel solve --format json|competition`: what kel prints is all in the format asked for, also
// when a call does not return. During each call the module's standard output (the signature
// line it prints before it ends the process on an exhausted budget) goes to a capture instead
// of kel's; when the process ends during the call, an exit handler writes the format's report
// of that end in its place, made from what was captured. A call that --timeout cuts short is
// reported by the signal handler, from a text made before the call began.
#pragma once

#include <functional>
#include <string>

namespace kel::host {

// `report_at_exit(captured)` makes the text written when the process ends during a call
// (exit 87 after the signature line, a refused allocation); `captured` is what the module
// printed. Set once, before the first call.
void capture_module_output(std::function<std::string(const std::string& captured)> report_at_exit);

// Around each call: standard output into the capture, then back (what was captured dropped).
void start_capture();
void stop_capture();

// The report of a call that --timeout cuts short, made before the call; written by
// write_timeout_report(), which a signal handler may call (it only writes).
void set_timeout_report(const std::string& text);
void write_timeout_report();

} // namespace kel::host
