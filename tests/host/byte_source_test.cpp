// Compressed input: each form of the committed instance set read to the instance that coreutils
// hashed, streams that follow one another, and the damaged, truncated and padded files that
// must each end with one line saying so.
#include "host/byte_source.h"
#include "host/instance_hash.h"
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "tests/host/bench_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace kel::host {
namespace {

// One row of the table the tests below loop over: a fixture's file name and the compression that
// opening it must report.
struct Form {
  const char* file;
  Compression compression;
};

// The plain form has to stay first: kCompressed starts at the second entry, and the loops from it
// to std::end(kForms) build streams and error texts that only a compressed form has.
const Form kForms[] = {
    {"sat-plain.cnf", Compression::none},    {"sat-gzip.cnf.gz", Compression::gzip},
    {"sat-xz.cnf.xz", Compression::xz},      {"sat-bzip2.cnf.bz2", Compression::bzip2},
    {"sat-zstd.cnf.zst", Compression::zstd},
};
const Form* const kCompressed = kForms + 1;

// A failed open is recorded as a test failure but null is still returned, so a caller that has to
// go on after a failure checks the pointer itself.
std::unique_ptr<ByteSource> open_or_fail(const std::string& path) {
  std::string error;
  std::unique_ptr<ByteSource> source = ByteSource::open(path, error);
  EXPECT_NE(source, nullptr) << path << ": " << error;
  return source;
}

// The whole content, read `piece` bytes at a time; the error, if any, after it.
std::string content_of(ByteSource& source, std::size_t piece, std::string* error = nullptr) {
  std::string out;
  std::vector<char> buffer(piece);
  // A read of 0 bytes ends the loop both at the end of the content and at an error, so the two can
  // be told apart only by asking the source for its error afterwards.
  while (std::size_t n = source.read(buffer.data(), buffer.size()))
    out.append(buffer.data(), n);
  // A caller that passes `error` judges the text itself; without it, any error fails the test, so
  // a plain content_of also checks that the source ended cleanly.
  if (error != nullptr)
    *error = source.error();
  else
    EXPECT_EQ(source.error(), "");
  return out;
}

// What a file decodes to, or the error it ends with.
std::string error_of(const std::string& path) {
  std::string error;
  std::unique_ptr<ByteSource> source = ByteSource::open(path, error);
  // The error may come from opening or from reading on to the end. An empty result means that the
  // whole file decoded.
  if (source == nullptr) return error;
  content_of(*source, 1 << 16, &error);
  return error;
}

TEST(ByteSource, EveryFormReadsToTheInstanceCoreutilsHashed) {
  for (const Form& form : kForms) {
    std::unique_ptr<ByteSource> source = open_or_fail(test::fixture(form.file));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->compression(), form.compression) << form.file;
    // Through the C stream, into the DIMACS reader, as a file of `--dimacs` is read.
    std::string error;
    // The hash below is taken of the parsed challenge, so decoder, C stream and DIMACS reader all
    // have to be right for it to match.
    std::optional<satisfiability::Challenge> challenge =
        satisfiability::read_dimacs(source->stream(), error);
    ASSERT_TRUE(challenge) << form.file << ": " << error;
    EXPECT_EQ(challenge->num_variables, 20u) << form.file;
    EXPECT_EQ(instance_hash(*challenge), test::fixture_hash(form.file)) << form.file;
  }
}

TEST(ByteSource, PieceSizesDoNotChangeTheContent) {
  for (const Form& form : kForms) {
    // The temporary source lives until the end of the full expression, which is long enough for
    // content_of to read through the reference.
    const std::string whole = content_of(*open_or_fail(test::fixture(form.file)), 1 << 16);
    // Without a lower bound on the size, a source that gave nothing would pass every comparison
    // below, empty against empty.
    ASSERT_GT(whole.size(), 1000u) << form.file;
    for (std::size_t piece : {1, 7, 4096})
      EXPECT_EQ(content_of(*open_or_fail(test::fixture(form.file)), piece), whole)
          << form.file << " read " << piece << " bytes at a time";
  }
}

TEST(ByteSource, StreamsOneAfterAnotherReadAsOne) {
  test::TempFolder folder;
  for (const Form* form = kCompressed; form != std::end(kForms); ++form) {
    const std::string bytes = test::read_whole(test::fixture(form->file));
    const std::string text = content_of(*open_or_fail(test::fixture(form->file)), 1 << 16);
    // The same compressed bytes twice in one file. A decoder that stopped at the first stream's
    // end would give `text` once instead of twice.
    const std::string twice = folder.file(std::string("twice-") + form->file, bytes + bytes);
    EXPECT_EQ(content_of(*open_or_fail(twice), 1000), text + text) << form->file;
  }
  // xz's stream padding: null bytes in fours between streams and after the last.
  const std::string xz = test::read_whole(test::fixture("sat-xz.cnf.xz"));
  const std::string text = content_of(*open_or_fail(test::fixture("sat-xz.cnf.xz")), 1 << 16);
  const std::string padded =
      folder.file("padded.xz", xz + std::string(8, '\0') + xz + std::string(4, '\0'));
  EXPECT_EQ(content_of(*open_or_fail(padded), 1 << 16), text + text);
  // Three null bytes put the next stream's first byte at offset xz.size() + 3, inside an
  // unfinished group of four, and that is the offset the error names.
  EXPECT_EQ(error_of(folder.file("badly-padded.xz", xz + std::string(3, '\0') + xz)),
            "the xz data is damaged near byte " + std::to_string(xz.size() + 3) +
                ": stream padding is not a multiple of four bytes");
}

TEST(ByteSource, DamageTruncationAndTrailingBytesAreOneLineEach) {
  test::TempFolder folder;
  for (const Form* form = kCompressed; form != std::end(kForms); ++form) {
    const std::string name = compression_name(form->compression);
    const std::string bytes = test::read_whole(test::fixture(form->file));
    std::string flipped = bytes;
    // XOR with 0x55 flips four bits, so the byte differs whatever it was; the middle of the file
    // keeps the change away from the leading bytes that tell the form.
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x55);
    struct Case {
      const char* what;
      std::string bytes;
      std::string error_begins;
    };
    // Truncation and damage are matched only up to the offset, which depends on how far the
    // decoder got. Trailing bytes have a known offset: the stream fills bytes 0 to bytes.size() -
    // 1, so the first foreign byte is at bytes.size().
    const Case cases[] = {
        {"half of it", bytes.substr(0, bytes.size() / 2),
         "the " + name + " data ends early, at byte "},
        {"all but its last byte", bytes.substr(0, bytes.size() - 1),
         "the " + name + " data ends early, at byte "},
        {"a byte changed inside", flipped, "the " + name + " data is damaged near byte "},
        {"text after it", bytes + "c more\n",
         "trailing garbage after the " + name + " data, at byte " + std::to_string(bytes.size())},
        {"a byte after it", bytes + "\n",
         "trailing garbage after the " + name + " data, at byte " + std::to_string(bytes.size())},
    };
    for (const Case& c : cases) {
      const std::string error = error_of(folder.file(name + "-" + c.what, c.bytes));
      // rfind from position 0 can match only at the start, so this asks whether the error begins
      // with the expected text.
      EXPECT_EQ(error.rfind(c.error_begins, 0), 0u)
          << form->file << ", " << c.what << ": " << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
  }
}

TEST(ByteSource, AnErrorShowsOnTheStreamAndStays) {
  test::TempFolder folder;
  const std::string bytes = test::read_whole(test::fixture("sat-gzip.cnf.gz"));
  // A gzip trailer is 8 bytes, so cutting 20 removes it and the last 12 bytes of compressed data
  // as well.
  std::unique_ptr<ByteSource> source =
      open_or_fail(folder.file("cut.gz", bytes.substr(0, bytes.size() - 20)));
  std::string error;
  // The parse has to run first: its reads are what bring the cut to light, on the stream's error
  // flag and in the source's own error.
  EXPECT_FALSE(satisfiability::read_dimacs(source->stream(), error));
  EXPECT_TRUE(std::ferror(source->stream()));
  EXPECT_EQ(source->error().rfind("the gzip data ends early", 0), 0u) << source->error();
  char byte;
  // A read after the error gives 0, as at a normal end; failed() still tells the two apart.
  EXPECT_EQ(source->read(&byte, 1), 0u);
  EXPECT_TRUE(source->failed());
}

TEST(ByteSource, TellsFormsByContentNotByName) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of each literal, so xz's six-byte signature includes its final
  // null. The same bytes without that null are five and must count as uncompressed, as must a
  // bzip2 head whose fourth character is not a digit.
  const std::pair<std::string_view, Compression> heads[] = {
      {"\x1f\x8b\x08"sv, Compression::gzip},
      {"\xfd\x37zXZ\0"sv, Compression::xz},
      {"BZh9"sv, Compression::bzip2},
      {"\x28\xb5\x2f\xfd"sv, Compression::zstd},
      {"\x5e\x2a\x4d\x18"sv, Compression::zstd}, // a skippable frame first
      {"BZh"sv, Compression::none},              // too short to be bzip2
      {"BZhx"sv, Compression::none},
      {"\xfd\x37zXZ"sv, Compression::none},
      {"\x1f"sv, Compression::none},
      {"p cnf 1 1\n"sv, Compression::none},
      {""sv, Compression::none},
  };
  for (const auto& [head, compression] : heads)
    EXPECT_EQ(detect_compression(head), compression)
        << "'" << head << "' is " << compression_name(compression);

  // A gzip file named .cnf, a plain file named .xz: read by what they hold.
  test::TempFolder folder;
  const std::string text = "p cnf 1 1\n1 0\n";
  const std::string renamed =
      folder.file("plain.cnf", test::read_whole(test::fixture("sat-gzip.cnf.gz")));
  EXPECT_EQ(open_or_fail(renamed)->compression(), Compression::gzip);
  std::unique_ptr<ByteSource> plain = open_or_fail(folder.file("text.cnf.xz", text));
  // The 14 bytes are read at most 3 at a time, and those looked at to tell the form must still
  // come out as content.
  EXPECT_EQ(content_of(*plain, 3), text);
  // An empty file is an empty plain content, not an error; content_of checks both.
  EXPECT_EQ(content_of(*open_or_fail(folder.file("empty.cnf", "")), 10), "");
}

TEST(ByteSource, FilesThatCannotBeRead) {
  test::TempFolder folder;
  EXPECT_EQ(error_of(folder.path() + "/none.cnf"), "cannot open: No such file or directory");
  EXPECT_EQ(error_of(folder.path()), "cannot read: Is a directory");
}

TEST(ByteSource, APipeThatDeliversAByteAtATime) {
  // The first bytes that tell the form may arrive one read at a time.
  test::TempFolder folder;
  const std::string fifo = folder.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string bytes = test::read_whole(test::fixture("sat-xz.cnf.xz"));
  // Opening a FIFO for writing blocks until a reader opens it, and the other way round, so the
  // writer needs a thread of its own.
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    for (char c : bytes) {
      if (write(fd, &c, 1) != 1) break;
      if (&c - bytes.data() < 16) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The reader sees the end of the pipe only once the writing end is closed.
    close(fd);
  });
  std::unique_ptr<ByteSource> source = open_or_fail(fifo);
  const std::string text = source ? content_of(*source, 1 << 16) : "";
  // The join comes before the ASSERT, and the read above allows for a null source, because an
  // ASSERT that returned with the thread still joinable would end the whole process through
  // std::terminate.
  writer.join();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->compression(), Compression::xz);
  EXPECT_EQ(text, content_of(*open_or_fail(test::fixture("sat-xz.cnf.xz")), 1 << 16));
}

} // namespace
} // namespace kel::host
