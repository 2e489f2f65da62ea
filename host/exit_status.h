// The exit statuses of `kel`, named once: the code ends with these names, and every text that
// lists them (each subcommand's --help, the overview of kel --help, the README's table) is made
// from the one table in exit_status.cpp.
#pragma once

#include "host/lib/host_allocator.h"

#include <string>
#include <string_view>

namespace kel::host {

enum ExitStatus : int {
  exit_ok = 0,
  exit_unsatisfied = 1, // the last delivery does not satisfy, or the call returned an error
  exit_usage = 2,       // a usage or input error
  exit_refused = kRefusedAllocationStatus, // the host refused an allocation, or ran out of memory
  exit_unwritten = 4,                      // the output could not be written
  exit_competition_satisfied = 10,         // kel solve --format competition: satisfied
  exit_exhausted = 87,                     // the module ended the process on an exhausted budget
  exit_timeout = 124,   // kel solve --timeout ran out (the status timeout(1) uses)
  exit_signalled = 128, // plus the signal: stopped by SIGINT (130) or SIGTERM (143)
};

// "Exit status: 0 satisfied; 1 ...": the footer of `command`'s --help.
std::string exit_status_footer(std::string_view command);

// The overview for kel --help: every status with what it means across the subcommands.
std::string exit_status_overview();

// The README's table of exit statuses (Markdown, one row per status and meaning), each line
// ending in a newline.
std::string exit_status_table();

} // namespace kel::host
