// CAST-128 (RFC 2144) with a 128-bit key: 16 rounds.
#pragma once
#include <cstddef>
#include <cstdint>

namespace krv {

// 32 native-order words: for round r = 1..16, word 2(r-1) is Km_r and word
// 2(r-1)+1 is Kr_r (0-31).
struct Cast5KeySchedule {
  std::uint32_t words[32];
};
static_assert(sizeof(Cast5KeySchedule) == 128, "key schedule is 128 bytes");

// Reads the first 16 bytes of key.
void Cast5SetKey(Cast5KeySchedule* ks, const std::uint8_t* key);
// 8-byte blocks; in and out may be the same buffer.
void Cast5Encrypt(const Cast5KeySchedule* ks, const std::uint8_t* in, std::uint8_t* out);
void Cast5Decrypt(const Cast5KeySchedule* ks, const std::uint8_t* in, std::uint8_t* out);
void Cast5Rekey(Cast5KeySchedule* ks, const std::uint8_t* data, std::size_t length);

struct CipherDescriptor {
  const char* name;
  int algorithm;
  std::size_t blockSize;
  std::size_t keySize;
  std::size_t scheduleSize;
  std::size_t scheduleAlignment;
  void (*setKey)(Cast5KeySchedule*, const std::uint8_t*);
  void (*encrypt)(const Cast5KeySchedule*, const std::uint8_t*, std::uint8_t*);
  void (*decrypt)(const Cast5KeySchedule*, const std::uint8_t*, std::uint8_t*);
  void (*rekey)(Cast5KeySchedule*, const std::uint8_t*, std::size_t);
};

extern const CipherDescriptor kCast5Descriptor;

}  // namespace krv
