// The README's table of exit statuses is the one the subcommands' --help texts are made from.
#include "host/exit_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The lines of the table that follows "### Exit statuses" in the README.
std::string readme_table() {
  std::ifstream in(KEL_README);
  std::string line, table;
  bool in_section = false;
  while (std::getline(in, line)) {
    if (line.rfind("### ", 0) == 0) {
      if (in_section) break;
      in_section = line == "### Exit statuses";
      continue;
    }
    if (in_section && line.rfind("|", 0) == 0) table += line + "\n";
  }
  return table;
}

TEST(ExitStatuses, TheReadmeTableIsTheDefinition) {
  const std::string table = readme_table();
  ASSERT_FALSE(table.empty()) << "no table under \"### Exit statuses\" in " << KEL_README;
  EXPECT_EQ(table, kel::host::exit_status_table())
      << "the README's table differs from host/exit_status.cpp; the table it should hold:\n"
      << kel::host::exit_status_table();
}

} // namespace
