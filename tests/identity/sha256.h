// SHA-256 of a byte stream, small and dependency-free, for fingerprinting
// the identity check's transcript.
//
//   Sha256 h; h.update("abc"); h.hex_digest()
//     -> "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace identity {

class Sha256 {
 public:
  void update(std::string_view data);
  // Pads, finishes and returns the digest as 64 lower-case hex digits. The
  // object is spent afterwards.
  std::string hex_digest();

 private:
  void compress(const unsigned char* block);

  // The first 32 bits of the fractional parts of the square roots of the
  // first eight primes.
  std::uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64] = {};
  std::size_t block_len_ = 0;
  std::uint64_t total_len_ = 0;  // in bytes
};

}  // namespace identity
