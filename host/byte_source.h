// The bytes of an input file, decompressed when the file is compressed: gzip, xz, bzip2 or zstd,
// as benchmark sets ship their instances. The form is told from the file's first bytes (its
// magic number), never from its name; anything else is read as it is.
//
// A source holds a fixed amount whatever the file's size: a 64 KiB buffer of the file and the
// decoder's own state (for xz at most kMaxXzDecoderBytes; for zstd a window of at most
// 2^kMaxZstdWindowLog bytes; bzip2 about 4 MB; gzip 32 KiB). The decompressed bytes go straight
// into the caller's buffer.
//
// A compressed file must hold nothing but its streams: several streams one after the other (as
// `cat a.gz b.gz` makes them) are read as one, as the command-line tools do, as are xz's stream
// padding and zstd's skippable frames, but any other byte after the last stream is an error.
// Errors are one line without the file's name, which the caller puts before it:
//   "cannot open: No such file or directory"            "cannot read: Is a directory"
//   "the xz data is damaged near byte 4096: compressed data is corrupt"
//   "the gzip data ends early, at byte 812: the file is truncated"
//   "trailing garbage after the zstd data, at byte 9000"
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kel::host {

enum class Compression { none, gzip, xz, bzip2, zstd };

// "plain", "gzip", "xz", "bzip2", "zstd".
const char* compression_name(Compression compression);

// The form whose magic number `head` (the first bytes of a file, six suffice) begins with; none
// when it begins with no known one.
Compression detect_compression(std::string_view head);

inline constexpr std::uint64_t kMaxXzDecoderBytes = std::uint64_t{256} << 20;
inline constexpr int kMaxZstdWindowLog = 27; // zstd's own default limit: 128 MiB

class ByteSource {
public:
  // Opens `path` (`-`: standard input, which is left open at the end) and reads its first bytes
  // to tell its form. Null, with `error` set, when it cannot be opened or read.
  static std::unique_ptr<ByteSource> open(const std::string& path, std::string& error);
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  Compression compression() const { return compression_; }

  // Up to `size` bytes of the content into `out`; 0 at its end, or once an error has occurred
  // (then error() says what it was, and every later read gives 0 too).
  std::size_t read(void* out, std::size_t size);
  const std::string& error() const { return error_; }
  bool failed() const { return !error_.empty(); }

  // A C stream over read(), for the readers that take one (read_dimacs, read_challenge_record):
  // an error of the source shows there as a read error (ferror, errno EIO), and error() says
  // what it was. Owned by the source; null when the C library cannot make one.
  std::FILE* stream();

  class Decoder; // one per compressed form, in byte_source.cpp

private:
  ByteSource(int fd, bool owns_fd);

  bool refill();            // more of the file into the buffer; false at its end
  bool have(std::size_t n); // at least n bytes buffered, unless the file ends first
  std::size_t read_plain(std::uint8_t* out, std::size_t size);
  std::size_t read_compressed(std::uint8_t* out, std::size_t size);
  bool start_next_stream(); // after a stream's end: another one, or the end
  std::uint64_t offset() const { return file_bytes_read_ - (end_ - begin_); }
  std::size_t fail(std::string message);

  int fd_;
  bool owns_fd_;
  Compression compression_ = Compression::none;
  std::unique_ptr<Decoder> decoder_; // none for a plain file
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t begin_ = 0, end_ = 0; // the buffered bytes not yet decoded
  bool file_ended_ = false;
  std::uint64_t file_bytes_read_ = 0;
  bool between_streams_ = false; // a stream has ended; whether another follows is not known yet
  bool finished_ = false;
  std::string error_;
  std::FILE* stream_ = nullptr;
};

} // namespace kel::host
