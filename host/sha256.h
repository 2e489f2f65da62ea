// SHA-256 (FIPS 180-4): the digest that names a module file and an instance's clauses in the
// rows of a batch. Fed in pieces of any size; the result does not depend on how the message was
// cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kel::host {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
  Sha256();
  void update(const void* data, std::size_t size);
  void update(std::string_view text) { update(text.data(), text.size()); }
  // Pads the message and gives its digest; the object is then spent (reset() starts anew).
  Sha256Digest finish();
  void reset();

private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_;
  std::size_t filled_;          // bytes of block_ in use
  std::uint64_t message_bytes_; // the whole message so far
};

// The 64 lower-case hex digits of a digest.
std::string hex_digest(const Sha256Digest& digest);

// The SHA-256 of a file's bytes as they are on disk (not decompressed), as hex into `hex`; false
// with `error` set ("cannot open: ...", "cannot read: ...") when the file cannot be read.
bool sha256_file(const std::string& path, std::string& hex, std::string& error);

} // namespace kel::host
