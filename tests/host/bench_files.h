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

// Its instances, as its README.md lists them: each hash computed with coreutils alone.
struct FixtureInstance {
  const char* name;
  const char* hash;
  const char* status;
};
inline constexpr FixtureInstance kFixtureInstances[] = {
    {"sat-plain.cnf", "b9140c91d3518c18089910e8eeed86a2119e7401fbb3305458d70283e3e6bf69", "sat"},
    {"sat-gzip.cnf.gz", "f6197e09bf969d32fcde718ecc9dce930d8d2ce17a240025ac9abbc6d3756db4", "sat"},
    {"sat-xz.cnf.xz", "29714236041f73231823ff1d66ec4b7905c3ab373b750c16d22074b621654a36", "sat"},
    {"sat-bzip2.cnf.bz2", "eee2e6da316a8b12acbb31607511df124a2395d488c9525f922a2da552109b4c",
     "sat"},
    {"sat-zstd.cnf.zst", "fe33a3411678906638edba554eeae457ab5483e08968a4677a201512f1698913", "sat"},
    {"more/unsat-pigeons.cnf", "32dde0cce820e18e304e5cb126ccf529376408a790a3b16b6de5dbe5bb67994e",
     "unsat"},
};

inline std::string fixture_hash(const std::string& name) {
  for (const FixtureInstance& instance : kFixtureInstances)
    if (name == instance.name) return instance.hash;
  return "";
}

} // namespace kel::test
