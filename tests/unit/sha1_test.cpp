// SHA-1 against the published FIPS 180-1 digests and messages around the
// padding boundaries, each fed whole, byte by byte and split in two.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crypto/sha1.h"

namespace krv {
namespace {

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char buf[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    s += buf;
  }
  return s;
}

// Feeds msg in pieces ending at the given cut positions.
std::string DigestInPieces(const std::vector<std::uint8_t>& msg,
                           const std::vector<std::size_t>& cuts) {
  Sha1Context ctx;
  Sha1Init(&ctx);
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    Sha1Update(&ctx, msg.data() + from, cut - from);
    from = cut;
  }
  Sha1Update(&ctx, msg.data() + from, msg.size() - from);
  return Hex(Sha1Final(&ctx), 20);
}

std::vector<std::uint8_t> Bytes(const std::string& s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 7 + 1);
  return v;
}

struct Vector {
  const char* name;
  std::vector<std::uint8_t> message;
  const char* digest;
};

std::vector<Vector> Vectors() {
  return {
      {"empty", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", Bytes("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448-bit", Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      // Lengths around the padding: 55 fits its length in one block, 56 on
      // need a second block.
      {"55 bytes", Pattern(55), "04bb34aef4880b625e6b1564a014abd25fc02bfe"},
      {"56 bytes", Pattern(56), "83b9fcb6d3e3b20f376ab989a1b6353bcc6c0f44"},
      {"63 bytes", Pattern(63), "ab15090e8dbe512f3733350f9623ab11f9b5165b"},
      {"64 bytes", Pattern(64), "54305ee7e4c7bc5a96afc6d1994fc52d9bcb665f"},
  };
}

TEST(Sha1, PublishedAndBoundaryDigestsWholeBytewiseAndSplit) {
  for (const Vector& v : Vectors()) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(DigestInPieces(v.message, {}), v.digest);
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < v.message.size(); ++i) every.push_back(i);
    EXPECT_EQ(DigestInPieces(v.message, every), v.digest);
    for (std::size_t cut = 0; cut <= v.message.size(); ++cut)
      EXPECT_EQ(DigestInPieces(v.message, {cut}), v.digest) << "split at " << cut;
  }
}

TEST(Sha1, MillionA) {
  const std::vector<std::uint8_t> msg(1000000, 'a');
  const char* expected = "34aa973cd4c4daa4f61eeb2bdbad27316534016f";
  EXPECT_EQ(DigestInPieces(msg, {}), expected);
  std::vector<std::size_t> every;
  for (std::size_t i = 1; i < msg.size(); ++i) every.push_back(i);
  EXPECT_EQ(DigestInPieces(msg, every), expected);
  for (std::size_t cut : {1u, 55u, 63u, 64u, 65u, 999936u, 999999u})
    EXPECT_EQ(DigestInPieces(msg, {cut}), expected) << "split at " << cut;
}

TEST(Sha1, ZeroLengthUpdatesChangeNothing) {
  Sha1Context ctx;
  Sha1Init(&ctx);
  Sha1Update(&ctx, "ab", 2);
  Sha1Update(&ctx, nullptr, 0);
  Sha1Update(&ctx, "c", 1);
  Sha1Update(&ctx, nullptr, 0);
  EXPECT_EQ(Hex(Sha1Final(&ctx), 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, DigestLivesInTheStateField) {
  Sha1Context ctx;
  Sha1Init(&ctx);
  Sha1Update(&ctx, "abc", 3);
  const std::uint8_t* digest = Sha1Final(&ctx);
  EXPECT_EQ(static_cast<const void*>(digest), static_cast<const void*>(ctx.state));
  EXPECT_EQ(ctx.lengthLow, 3u);
  EXPECT_EQ(ctx.lengthHigh, 0u);
}

// A low length word about to wrap carries into the high word, and the bit
// length in the padding is taken from both.
TEST(Sha1, LengthCarriesIntoHighWord) {
  Sha1Context ctx;
  Sha1Init(&ctx);
  ctx.lengthLow = 0xFFFFFFC0u;  // block-aligned, so no buffered bytes
  Sha1Update(&ctx, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
                   "xy", 66);
  EXPECT_EQ(ctx.lengthHigh, 1u);
  EXPECT_EQ(ctx.lengthLow, 2u);
}

}  // namespace
}  // namespace krv
