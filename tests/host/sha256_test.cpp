// SHA-256 against the examples of FIPS 180-4 (NIST's published example values), fed whole and
// in pieces cut at every place, so that the buffering of partial blocks and the padding that
// spills into a second block are both checked.
#include "host/sha256.h"
#include "tests/host/bench_files.h"

#include <gtest/gtest.h>

namespace kel::host {
namespace {

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

const std::vector<Vector>& vectors() {
  static const std::vector<Vector> all = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block, so padding takes a second one.
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  return all;
}

TEST(Sha256, StandardExamples) {
  for (const Vector& v : vectors()) {
    Sha256 whole;
    whole.update(v.message);
    EXPECT_EQ(hex_digest(whole.finish()), v.digest) << v.name;

    Sha256 pieces; // 997 bytes at a time: never a whole block, every remainder in turn
    for (std::size_t at = 0; at < v.message.size(); at += 997)
      pieces.update(std::string_view(v.message).substr(at, 997));
    EXPECT_EQ(hex_digest(pieces.finish()), v.digest) << v.name << " in pieces of 997 bytes";
  }
}

TEST(Sha256, EveryCutOfTheShortExamplesGivesTheSameDigest) {
  for (const Vector& v : vectors()) {
    if (v.message.size() > 200) continue;
    for (std::size_t cut = 0; cut <= v.message.size(); ++cut) {
      Sha256 sha;
      sha.update(std::string_view(v.message).substr(0, cut));
      sha.update(std::string_view(v.message).substr(cut));
      ASSERT_EQ(hex_digest(sha.finish()), v.digest) << v.name << " cut at " << cut;
    }
    Sha256 bytes;
    for (char c : v.message)
      bytes.update(&c, 1);
    EXPECT_EQ(hex_digest(bytes.finish()), v.digest) << v.name << " byte by byte";
  }
  // reset() starts a new message.
  Sha256 sha;
  sha.update("something else");
  sha.finish();
  sha.reset();
  sha.update("abc");
  EXPECT_EQ(hex_digest(sha.finish()), vectors()[1].digest);
}

TEST(Sha256, OfAFileAsItIsOnDisk) {
  test::TempFolder folder;
  std::string hex, error;
  ASSERT_TRUE(sha256_file(folder.file("m", vectors()[3].message), hex, error)) << error;
  EXPECT_EQ(hex, vectors()[3].digest);

  EXPECT_FALSE(sha256_file(folder.path() + "/missing", hex, error));
  EXPECT_EQ(error, "cannot open: No such file or directory");
  EXPECT_FALSE(sha256_file(folder.path(), hex, error));
  EXPECT_EQ(error, "cannot read: Is a directory");
}

} // namespace
} // namespace kel::host
