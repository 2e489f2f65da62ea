#include "kel-challenges/src/satisfiability/text_forms/text_writer.h"

#include <algorithm>
#include <cstring>

namespace kel::satisfiability::forms {

// The buffer is left uninitialised: every byte is written before it is handed over.
TextWriter::TextWriter(std::FILE* out)
    : buffer_(new char[kBufferSize]), pos_(buffer_.get()), end_(pos_ + kBufferSize), file_(out) {}

TextWriter::TextWriter(std::string& out)
    : buffer_(new char[kBufferSize]), pos_(buffer_.get()), end_(pos_ + kBufferSize), string_(&out) {
}

TextWriter::~TextWriter() = default;

void TextWriter::put(std::string_view text) {
  while (!text.empty()) {
    if (pos_ == end_) drain();
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(end_ - pos_));
    std::memcpy(pos_, text.data(), n);
    pos_ += n;
    text.remove_prefix(n);
  }
}

// After a failed write the rest is formatted into the buffer and dropped: the caller learns of
// the failure from finish(), once.
void TextWriter::drain() {
  const std::size_t size = static_cast<std::size_t>(pos_ - buffer_.get());
  pos_ = buffer_.get();
  if (failed_ || size == 0) return;
  if (string_ != nullptr) {
    string_->append(buffer_.get(), size);
  } else if (std::fwrite(buffer_.get(), 1, size, file_) != size) {
    failed_ = true;
  }
}

bool TextWriter::finish() {
  drain();
  if (file_ != nullptr && !failed_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

} // namespace kel::satisfiability::forms
