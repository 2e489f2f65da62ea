// A file read through the decoder its first bytes call for. The driver here is the same for the
// four compressed forms: it refills the buffer, hands it to the decoder, and at the end of each
// stream looks at what follows (another stream, the end of the file, or garbage); a decoder only
// turns one stream's bytes into content.
#include "host/byte_source.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kel::host {

namespace {

// Must be no smaller than kLongestMagic: refill() gives up once the buffer is full, so have(n) can
// never be met for an n above this.
constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
// The xz magic is the longest one tested; gzip needs two bytes, bzip2 (with its digit) and zstd
// four.
constexpr std::size_t kLongestMagic = 6;

} // namespace

const char* compression_name(Compression compression) {
  switch (compression) {
  case Compression::none:
    return "plain";
  case Compression::gzip:
    return "gzip";
  case Compression::xz:
    return "xz";
  case Compression::bzip2:
    return "bzip2";
  case Compression::zstd:
    return "zstd";
  }
  return "plain";
}

// The order of the tests does not matter, since the forms already differ in their first byte. A
// head too short for a magic matches nothing, so an empty file counts as plain.
Compression detect_compression(std::string_view head) {
  using namespace std::string_view_literals;
  if (head.starts_with("\x1f\x8b"sv)) return Compression::gzip;
  // The sv suffix keeps the null byte that ends the xz magic; as an ordinary C string the pattern
  // would stop after five bytes.
  if (head.starts_with("\xfd\x37zXZ\0"sv)) return Compression::xz;
  // "BZh" and the block size, '1' to '9'.
  if (head.size() >= 4 && head.starts_with("BZh"sv) && head[3] >= '1' && head[3] <= '9')
    return Compression::bzip2;
  if (head.starts_with("\x28\xb5\x2f\xfd"sv)) return Compression::zstd;
  // A skippable frame (magic 0x184D2A50 to 0x184D2A5F, little-endian) may open a zstd file.
  if (head.size() >= 4 && (static_cast<unsigned char>(head[0]) & 0xf0) == 0x50 &&
      head.substr(1).starts_with("\x2a\x4d\x18"sv))
    return Compression::zstd;
  return Compression::none;
}

// Decodes one stream at a time: step() takes what it can of `in` and fills what it can of `out`;
// restart() makes it ready for a further stream after one has ended.
class ByteSource::Decoder {
public:
  // consumed and produced may both be 0 without an error: the decoder could not move on with what
  // it was given, and read_compressed() decides what that means.
  struct Step {
    std::size_t consumed = 0;
    std::size_t produced = 0;
    bool stream_end = false;
    const char* error = nullptr; // the library's word for what is wrong with the data
  };
  virtual ~Decoder() = default;
  virtual Step step(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                    std::size_t out_size) = 0;
  // Called by start_next_stream() once a stream has ended and the magic of a further one has been
  // seen, before any of its bytes are decoded.
  virtual bool restart() = 0;
};

namespace {

class GzipDecoder final : public ByteSource::Decoder {
public:
  bool start() { return inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK; } // 16: gzip framing only
  ~GzipDecoder() override { inflateEnd(&z_); }
  bool restart() override { return inflateReset(&z_) == Z_OK; }
  Step step(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
            std::size_t out_size) override {
    z_.next_in = const_cast<Bytef*>(in);
    // zlib counts in 32 bits. A larger size is cut down rather than wrapped, which costs nothing:
    // the caller goes by the returned counts and calls again for the rest.
    z_.avail_in = static_cast<uInt>(std::min<std::size_t>(in_size, UINT32_MAX));
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(out_size, UINT32_MAX));
    const int status = inflate(&z_, Z_NO_FLUSH);
    Step step;
    step.consumed = static_cast<std::size_t>(z_.next_in - in);
    step.produced = static_cast<std::size_t>(z_.next_out - out);
    step.stream_end = status == Z_STREAM_END;
    // Z_BUF_ERROR is not listed here: it only says that no progress was possible, which
    // read_compressed() sees from the two zero counts.
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT)
      step.error = z_.msg != nullptr ? z_.msg : "invalid data";
    if (status == Z_MEM_ERROR) step.error = "out of memory";
    return step;
  }

private:
  z_stream z_{};
};

class XzDecoder final : public ByteSource::Decoder {
public:
  // Without the LZMA_CONCATENATED flag the decoder stops at the end of each stream, which leaves
  // the padding and any further stream to start_next_stream(). The memory limit is reported later,
  // by lzma_code().
  bool start() { return lzma_stream_decoder(&s_, kMaxXzDecoderBytes, 0) == LZMA_OK; }
  ~XzDecoder() override { lzma_end(&s_); }
  bool restart() override { return start(); } // a decoder started again takes a new stream
  Step step(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
            std::size_t out_size) override {
    s_.next_in = in;
    s_.avail_in = in_size;
    s_.next_out = out;
    s_.avail_out = out_size;
    // LZMA_FINISH is never passed, so the decoder does not learn that the file is over. A cut-off
    // stream shows as a step without progress, and read_compressed() finds the cause.
    const lzma_ret status = lzma_code(&s_, LZMA_RUN);
    Step step;
    step.consumed = in_size - s_.avail_in;
    step.produced = out_size - s_.avail_out;
    step.stream_end = status == LZMA_STREAM_END;
    switch (status) {
    case LZMA_DATA_ERROR:
      step.error = "compressed data is corrupt";
      break;
    case LZMA_FORMAT_ERROR:
      step.error = "not an xz stream";
      break;
    case LZMA_OPTIONS_ERROR:
      step.error = "unsupported options";
      break;
    case LZMA_MEMLIMIT_ERROR:
      step.error = "decoding would take more than 256 MiB of memory";
      break;
    case LZMA_MEM_ERROR:
      step.error = "out of memory";
      break;
    default:
      break; // LZMA_OK, LZMA_STREAM_END; LZMA_BUF_ERROR is no progress, which the caller sees
    }
    return step;
  }

private:
  lzma_stream s_ = LZMA_STREAM_INIT;
};
static_assert(kMaxXzDecoderBytes == std::uint64_t{256} << 20, "the message above names it");

class Bzip2Decoder final : public ByteSource::Decoder {
public:
  bool start() {
    // Records whether there is library state to release, so that the destructor does not end a
    // stream that was never set up or whose restart failed.
    started_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK;
    return started_;
  }
  ~Bzip2Decoder() override {
    if (started_) BZ2_bzDecompressEnd(&s_);
  }
  bool restart() override {
    // libbzip2 has no reset call, so the old state is released and a new one built. Clearing the
    // struct also puts the allocator fields back to null, which selects the library's default
    // allocator.
    BZ2_bzDecompressEnd(&s_);
    s_ = bz_stream{};
    return start();
  }
  Step step(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
            std::size_t out_size) override {
    s_.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
    s_.avail_in = static_cast<unsigned>(std::min<std::size_t>(in_size, UINT32_MAX));
    s_.next_out = reinterpret_cast<char*>(out);
    s_.avail_out = static_cast<unsigned>(std::min<std::size_t>(out_size, UINT32_MAX));
    const int status = BZ2_bzDecompress(&s_);
    Step step;
    step.consumed =
        static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(s_.next_in) - in);
    step.produced = static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(s_.next_out) - out);
    step.stream_end = status == BZ_STREAM_END;
    if (status == BZ_DATA_ERROR) step.error = "data integrity error";
    if (status == BZ_DATA_ERROR_MAGIC) step.error = "not a bzip2 stream";
    if (status == BZ_MEM_ERROR) step.error = "out of memory";
    if (status == BZ_PARAM_ERROR) step.error = "invalid data";
    return step;
  }

private:
  bz_stream s_{};
  bool started_ = false;
};

class ZstdDecoder final : public ByteSource::Decoder {
public:
  bool start() {
    // A context whose parameter cannot be set is still released by the destructor, and
    // ZSTD_freeDCtx accepts null when the creation itself failed.
    context_ = ZSTD_createDCtx();
    return context_ != nullptr &&
           !ZSTD_isError(ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, kMaxZstdWindowLog));
  }
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }
  bool restart() override {
    // Resetting the session only keeps the parameters, so the window limit set in start() holds
    // for later frames too.
    return !ZSTD_isError(ZSTD_DCtx_reset(context_, ZSTD_reset_session_only));
  }
  Step step(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
            std::size_t out_size) override {
    ZSTD_inBuffer input{in, in_size, 0};
    ZSTD_outBuffer output{out, out_size, 0};
    const std::size_t status = ZSTD_decompressStream(context_, &output, &input);
    Step step;
    step.consumed = input.pos;
    step.produced = output.pos;
    if (ZSTD_isError(status)) {
      step.error = ZSTD_getErrorCode(status) == ZSTD_error_frameParameter_windowTooLarge
                       ? "the frame's window is larger than 128 MiB (made with --long=31?)"
                       : ZSTD_getErrorName(status);
    } else {
      // A skippable frame also ends with status 0 but yields no content; read_compressed() then
      // goes straight on to the next frame.
      step.stream_end = status == 0; // a frame decoded and flushed whole
    }
    return step;
  }

private:
  ZSTD_DCtx* context_ = nullptr;
};
static_assert(kMaxZstdWindowLog == 27, "the message above names it");

// Gives null when the library cannot set up its state, so a decoder that exists is ready for its
// first step().
template <typename D> std::unique_ptr<ByteSource::Decoder> started() {
  auto decoder = std::make_unique<D>();
  if (!decoder->start()) return nullptr;
  return decoder;
}

// open() does not ask for Compression::none, so a null result there means that the decoder could
// not start.
std::unique_ptr<ByteSource::Decoder> decoder_for(Compression compression) {
  switch (compression) {
  case Compression::gzip:
    return started<GzipDecoder>();
  case Compression::xz:
    return started<XzDecoder>();
  case Compression::bzip2:
    return started<Bzip2Decoder>();
  case Compression::zstd:
    return started<ZstdDecoder>();
  case Compression::none:
    break;
  }
  return nullptr;
}

} // namespace

ByteSource::ByteSource(int fd, bool owns_fd)
    : fd_(fd), owns_fd_(owns_fd), buffer_(std::make_unique<std::uint8_t[]>(kBufferBytes)) {}

ByteSource::~ByteSource() {
  // The C stream goes first because its cookie is this object. It has no close function, so
  // closing it leaves the descriptor to the next line, which spares standard input.
  if (stream_ != nullptr) std::fclose(stream_);
  if (owns_fd_) close(fd_);
}

std::unique_ptr<ByteSource> ByteSource::open(const std::string& path, std::string& error) {
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  // From here the source owns the descriptor, so the early returns below close it too. The
  // constructor is private, hence new instead of make_unique.
  std::unique_ptr<ByteSource> source(new ByteSource(fd, !standard_input));
  // The result is ignored on purpose: a file shorter than six bytes is no error, and only a failed
  // read stops the opening. The bytes stay in the buffer for the first read() to deliver or
  // decode.
  source->have(kLongestMagic);
  if (source->failed()) {
    error = source->error();
    return nullptr;
  }
  const std::string_view head(reinterpret_cast<const char*>(source->buffer_.get()), source->end_);
  source->compression_ = detect_compression(head);
  if (source->compression_ != Compression::none) {
    source->decoder_ = decoder_for(source->compression_);
    if (source->decoder_ == nullptr) {
      error = std::string("cannot start the ") + compression_name(source->compression_) +
              " decoder (out of memory)";
      return nullptr;
    }
  }
  return source;
}

bool ByteSource::refill() {
  if (file_ended_ || failed()) return false;
  // Moves the unread bytes to the front to make room behind them. With begin_ 65530 and end_
  // 65536, six bytes move and 65530 become free. Offsets and pointers into the buffer taken before
  // this call no longer hold.
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Also keeps the read below from asking for 0 bytes, whose result of 0 would be taken for the
  // end of the file.
  if (end_ == kBufferBytes) return false; // full: nothing to read into
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.get() + end_, kBufferBytes - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(std::string("cannot read: ") + std::strerror(errno));
      return false;
    }
    if (n == 0) {
      file_ended_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    file_bytes_read_ += static_cast<std::uint64_t>(n);
    return true;
  }
}

// False means the file ended, a read failed or the buffer is full; callers tell a failure apart
// with failed(). What was buffered so far stays available.
bool ByteSource::have(std::size_t n) {
  while (end_ - begin_ < n)
    if (!refill()) return false;
  return true;
}

// Keeps the first message, the one closest to the cause. The 0 it returns lets the read functions
// report a failure in one statement, as 0 is also their result for no bytes.
std::size_t ByteSource::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return 0;
}

std::size_t ByteSource::read(void* out, std::size_t size) {
  // The test for size 0 matters: a plain read of 0 bytes gives 0, which read_plain() would take
  // for the end of the file and remember in finished_.
  if (failed() || finished_ || size == 0) return 0;
  auto* bytes = static_cast<std::uint8_t*>(out);
  return compression_ == Compression::none ? read_plain(bytes, size) : read_compressed(bytes, size);
}

std::size_t ByteSource::read_plain(std::uint8_t* out, std::size_t size) {
  // What was read to tell the form goes first; then the file straight into `out`.
  if (begin_ < end_) {
    // May give fewer bytes than asked for even though the file goes on; only 0 means the end or an
    // error.
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(out, buffer_.get() + begin_, n);
    begin_ += n;
    return n;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) finished_ = true;
    return static_cast<std::size_t>(n);
  }
}

// True when the decoder is ready for another stream. False means either a proper end, with
// finished_ set, or an error, and the caller returns 0 for both.
bool ByteSource::start_next_stream() {
  const char* name = compression_name(compression_);
  // xz allows null bytes between streams, in groups of four.
  std::uint64_t padding = 0;
  if (compression_ == Compression::xz) {
    // have(1) refills as needed, so padding may run past the end of the buffer. Eight null bytes
    // pass the test below; six leave a remainder of 2 and are an error.
    while (have(1) && buffer_[begin_] == 0) {
      ++begin_;
      ++padding;
    }
  }
  if (failed()) return false;
  if (padding % 4 != 0) {
    fail("the xz data is damaged near byte " + std::to_string(offset()) +
         ": stream padding is not a multiple of four bytes");
    return false;
  }
  if (!have(1)) {
    if (!failed()) finished_ = true;
    return false;
  }
  // Fewer than six bytes may be left. That is not checked here, since a head too short for the
  // magic fails the comparison below and is reported as trailing garbage.
  have(kLongestMagic);
  if (failed()) return false;
  const std::string_view head(reinterpret_cast<const char*>(buffer_.get() + begin_),
                              std::min(end_ - begin_, kLongestMagic));
  // The next stream must have the same form as the first: gzip data after an xz stream is refused
  // like any other stray bytes.
  if (detect_compression(head) != compression_) {
    fail(std::string("trailing garbage after the ") + name + " data, at byte " +
         std::to_string(offset()));
    return false;
  }
  if (!decoder_->restart()) {
    fail(std::string("cannot start the ") + name + " decoder again (out of memory)");
    return false;
  }
  between_streams_ = false;
  return true;
}

std::size_t ByteSource::read_compressed(std::uint8_t* out, std::size_t size) {
  const char* name = compression_name(compression_);
  for (;;) {
    if (between_streams_ && !start_next_stream()) return 0;
    // The result is ignored because the decoder is called even with no input left: it may still
    // hold content that did not fit into the caller's last buffer.
    if (begin_ == end_) refill();
    if (failed()) return 0;
    const Decoder::Step step = decoder_->step(buffer_.get() + begin_, end_ - begin_, out, size);
    // Done before the error test so that offset() in the message counts the bytes the decoder took
    // in this step.
    begin_ += step.consumed;
    if (step.error != nullptr)
      return fail(std::string("the ") + name + " data is damaged near byte " +
                  std::to_string(offset()) + ": " + step.error);
    // Kept in a member because the step that ends a stream may also deliver its last bytes. Those
    // are returned first, and the next pass or call looks for a further stream.
    if (step.stream_end) between_streams_ = true;
    if (step.produced > 0) return step.produced;
    if (step.consumed > 0 || step.stream_end) continue;
    // No progress: the decoder wants more of the file than the buffer holds.
    if (refill()) continue;
    if (failed()) return 0;
    if (file_ended_)
      return fail(std::string("the ") + name + " data ends early, at byte " +
                  std::to_string(offset()) + ": the file is truncated");
    return fail(std::string("the ") + name + " data is damaged near byte " +
                std::to_string(offset()) + ": the decoder takes none of it");
  }
}

namespace {

// For stdio a result of 0 is the end of the file and -1 an error, so a failed source must not pass
// on its plain 0: damaged data would look like a complete, shorter file.
ssize_t read_cookie(void* cookie, char* out, std::size_t size) {
  auto* source = static_cast<ByteSource*>(cookie);
  const std::size_t n = source->read(out, size);
  if (n == 0 && source->failed()) {
    errno = EIO;
    return -1;
  }
  return static_cast<ssize_t>(n);
}

} // namespace

// Made on the first call and then reused. The stream reads ahead into its own buffer, so mixing it
// with direct calls to read() would lose the order of the bytes.
std::FILE* ByteSource::stream() {
  if (stream_ == nullptr) {
    cookie_io_functions_t functions{};
    functions.read = read_cookie;
    stream_ = fopencookie(this, "rb", functions);
  }
  return stream_;
}

} // namespace kel::host
