// Interleaved CAST5 encryption (see cast5_multi.h). The one-block
// Cast5Encrypt stays the reference; the tests compare the two.
#include "crypto/cast5_multi.h"

#include "base/byte_order.h"
#include "crypto/cast5_sboxes.h"

namespace krv {
namespace {

// S1-S4 as one block: a single base register reaches all four boxes (the
// offsets are constant displacements).
const std::uint32_t (&kRoundBoxes)[8][256] = kCast5Sbox;

// The round functions of types 1, 2 and 3.
template <int kType>
inline std::uint32_t Round(std::uint32_t d, std::uint32_t km, std::uint32_t kr) {
  std::uint32_t i;
  if (kType == 1) {
    i = Rol32(km + d, kr);
  } else if (kType == 2) {
    i = Rol32(km ^ d, kr);
  } else {
    i = Rol32(km - d, kr);
  }
  const std::uint32_t a = kRoundBoxes[0][i >> 24];
  const std::uint32_t b = kRoundBoxes[1][(i >> 16) & 0xff];
  const std::uint32_t c = kRoundBoxes[2][(i >> 8) & 0xff];
  const std::uint32_t e = kRoundBoxes[3][i & 0xff];
  if (kType == 1) return ((a ^ b) - c) + e;
  if (kType == 2) return ((a - b) + c) ^ e;
  return ((a + b) ^ c) - e;
}

// One round over all blocks of a group: target ^= f(source). The halves swap
// roles from round to round instead of being moved.
template <int kType, int kWidth>
inline void GroupRound(std::uint32_t (&target)[kWidth], const std::uint32_t (&source)[kWidth],
                       const std::uint32_t* k) {
  const std::uint32_t km = k[0];
  const std::uint32_t kr = k[1];
  for (int j = 0; j < kWidth; ++j) target[j] ^= Round<kType>(source[j], km, kr);
}

template <int kWidth>
inline void EncryptGroup(const std::uint32_t* k, const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t l[kWidth];
  std::uint32_t r[kWidth];
  for (int j = 0; j < kWidth; ++j) {
    l[j] = LoadBe32(in + 8 * j);
    r[j] = LoadBe32(in + 8 * j + 4);
  }
  GroupRound<1>(l, r, k + 0);
  GroupRound<2>(r, l, k + 2);
  GroupRound<3>(l, r, k + 4);
  GroupRound<1>(r, l, k + 6);
  GroupRound<2>(l, r, k + 8);
  GroupRound<3>(r, l, k + 10);
  GroupRound<1>(l, r, k + 12);
  GroupRound<2>(r, l, k + 14);
  GroupRound<3>(l, r, k + 16);
  GroupRound<1>(r, l, k + 18);
  GroupRound<2>(l, r, k + 20);
  GroupRound<3>(r, l, k + 22);
  GroupRound<1>(l, r, k + 24);
  GroupRound<2>(r, l, k + 26);
  GroupRound<3>(l, r, k + 28);
  GroupRound<1>(r, l, k + 30);
  // After the even number of rounds r holds R16 and l holds L16.
  for (int j = 0; j < kWidth; ++j) {
    StoreBe32(out + 8 * j, r[j]);
    StoreBe32(out + 8 * j + 4, l[j]);
  }
}

// Enciphers whole groups of kWidth blocks; returns how many blocks are left.
// Eight blocks measured fastest on x86-64 (four run about 15% slower, wider
// groups only spill more); the rest of a run goes through 4, 2 and 1.
template <int kWidth>
inline std::size_t EncryptGroups(const std::uint32_t* k, const std::uint8_t*& in,
                                 std::uint8_t*& out, std::size_t count) {
  for (; count >= kWidth; count -= kWidth) {
    EncryptGroup<kWidth>(k, in, out);
    in += 8 * kWidth;
    out += 8 * kWidth;
  }
  return count;
}

}  // namespace

void Cast5EncryptBlocks(const Cast5KeySchedule* ks, const std::uint8_t* in,
                        std::uint8_t* out, std::size_t count) {
  const std::uint32_t* k = ks->words;
  count = EncryptGroups<8>(k, in, out, count);
  count = EncryptGroups<4>(k, in, out, count);
  count = EncryptGroups<2>(k, in, out, count);
  EncryptGroups<1>(k, in, out, count);
}

}  // namespace krv
