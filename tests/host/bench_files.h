// Files and folders for the tests of the benchmarking building blocks: a fresh folder per test,
// removed with what it holds when the test ends, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <cstdlib>
#include <unistd.h>

namespace kel::test {

class TempFolder {
public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kel-bench-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) std::abort();
    path_ = name.data();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // `relative` under the folder (its parent folders made), holding `bytes`; returns its path.
  std::string file(const std::string& relative, const std::string& bytes) const {
    const std::string whole = path_ + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(whole).parent_path());
    std::ofstream(whole, std::ios::binary) << bytes;
    return whole;
  }
  std::string folder(const std::string& relative) const {
    const std::string whole = path_ + "/" + relative;
    std::filesystem::create_directories(whole);
    return whole;
  }

private:
  std::string path_;
};

inline std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The committed instance set, and its files by name.
inline std::string fixture_set() {
  return KEL_FIXTURES "/instances";
}
inline std::string fixture(const std::string& name) {
  return fixture_set() + "/" + name;
}

} // namespace kel::test
