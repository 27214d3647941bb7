// Passphrase check. Expected check values are made here from the explicit
// hashed message (salt, then passphrase + counter byte per iteration), so the
// derivation is tested against its definition rather than against itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/trailer.h"
#include "crypto/key_derivation.h"
#include "crypto/sha1.h"
#include "platform/fault_injection.h"

namespace krv {
namespace {

// Fixed salt shared by Message and TrailerWith, so that each trailer built here and the expected
// check value it carries always start from the same salt.
const std::uint8_t kSalt[8] = {0x9E, 0x01, 0x7F, 0x80, 0x00, 0xFF, 0x42, 0x13};

// Builds the message that the derivation is defined to hash: the salt, then count copies of the
// passphrase, each followed by the counter byte i % 256. For "ab" with count 2 that is salt, 'a',
// 'b', 0x00, 'a', 'b', 0x01. At count 257 the last counter byte wraps back to 0x00.
std::vector<std::uint8_t> Message(const std::string& passphrase, unsigned count) {
  std::vector<std::uint8_t> m(kSalt, kSalt + 8);
  for (unsigned i = 0; i < count; ++i) {
    m.insert(m.end(), passphrase.begin(), passphrase.end());
    m.push_back(static_cast<std::uint8_t>(i % 256));
  }
  return m;
}

// The key schedule and check value that a correct derivation must reproduce for one message.
struct Expected {
  Cast5KeySchedule schedule;
  std::uint8_t check[8];
};

// Hashes the whole message once with SHA-1, keys CAST5 from the digest, then enciphers the digest
// with that key to get the check value. This builds the expected result independently of
// VerifyPassphrase.
Expected ExpectedFor(const std::vector<std::uint8_t>& message) {
  Sha1Context ctx;
  Sha1Init(&ctx);
  Sha1Update(&ctx, message.data(), message.size());
  const std::uint8_t* digest = Sha1Final(&ctx);
  Expected e;
  Cast5SetKey(&e.schedule, digest);
  Cast5Encrypt(&e.schedule, digest, e.check);
  return e;
}

// Every trailer byte not set here stays zero. The count is narrowed to 16 bits, which makes 65535
// the largest count these tests can store.
ArchiveTrailer TrailerWith(unsigned count, const std::uint8_t check[8]) {
  ArchiveTrailer t;
  std::memset(t.bytes, 0, sizeof t.bytes);
  std::memcpy(t.bytes, "QELSDA", 6);
  std::memcpy(t.bytes + ArchiveTrailer::kSalt, kSalt, 8);
  t.setIterationCount(static_cast<std::uint16_t>(count));
  std::memcpy(t.bytes + ArchiveTrailer::kCheckValue, check, 8);
  return t;
}

// Runs VerifyPassphrase with a slot that holds garbage beforehand; checks
// the slot on both outcomes and frees the key.
bool Verify(const char* passphrase, const ArchiveTrailer& t,
            const Cast5KeySchedule* expectedSchedule = nullptr) {
  // The slot starts out pointing at itself, a non-null garbage value. This proves that
  // VerifyPassphrase writes null on failure instead of leaving the slot alone.
  Cast5KeySchedule* slot = reinterpret_cast<Cast5KeySchedule*>(&slot);
  const bool ok =
      VerifyPassphrase(passphrase, &slot, t.keyDerivation()) == PassphraseVerdict::Right;
  if (!ok) {
    EXPECT_EQ(slot, nullptr);
  } else {
    EXPECT_NE(slot, nullptr);
    // On success the installed key must match the expected schedule byte for byte, not just the
    // verdict.
    if (slot != nullptr && expectedSchedule != nullptr) {
      EXPECT_EQ(0, std::memcmp(slot, expectedSchedule, sizeof *slot));
    }
    // Freed here so that each Verify call leaves no key allocated.
    FreeArchiveKey(slot);
  }
  return ok;
}

// Counts 255, 256 and 257 straddle the wrap of the one-byte counter. 65535 is the largest count
// the trailer holds.
TEST(VerifyPassphrase, IterationCountsAroundTheCounterWrap) {
  for (unsigned count : {1u, 255u, 256u, 257u, 65535u}) {
    SCOPED_TRACE(count);
    const Expected e = ExpectedFor(Message("pass word", count));
    const ArchiveTrailer t = TrailerWith(count, e.check);
    EXPECT_TRUE(Verify("pass word", t, &e.schedule));
    EXPECT_FALSE(Verify("pass wore", t));
  }
}

// With zero iterations the message is only the salt, so every passphrase, the empty one included,
// gives the same key.
TEST(VerifyPassphrase, ZeroIterationsHashTheSaltAlone) {
  const Expected e = ExpectedFor(Message("ignored", 0));
  const ArchiveTrailer t = TrailerWith(0, e.check);
  for (const char* p : {"", "anything", "pass word"}) EXPECT_TRUE(Verify(p, t, &e.schedule)) << p;

  // One flipped bit in the check value must make every passphrase fail, even when the passphrase
  // has no effect on the hash.
  std::uint8_t other[8];
  std::memcpy(other, e.check, 8);
  other[3] ^= 0x10;
  const ArchiveTrailer wrong = TrailerWith(0, other);
  for (const char* p : {"", "anything"}) EXPECT_FALSE(Verify(p, wrong)) << p;
}

// Spelled out by hand: three iterations of an empty passphrase add only the counter bytes 0, 1 and
// 2. A single space instead adds three more bytes and must fail.
TEST(VerifyPassphrase, EmptyPassphraseHashesTheCounterBytes) {
  const std::uint8_t message[] = {kSalt[0], kSalt[1], kSalt[2], kSalt[3], kSalt[4],
                                  kSalt[5], kSalt[6], kSalt[7], 0x00, 0x01, 0x02};
  const Expected e = ExpectedFor(std::vector<std::uint8_t>(message, message + sizeof message));
  const ArchiveTrailer t = TrailerWith(3, e.check);
  EXPECT_TRUE(Verify("", t, &e.schedule));
  EXPECT_FALSE(Verify(" ", t));
}

// The passphrase bytes are hashed as given, with no case folding and no trimming of blanks or
// tabs.
TEST(VerifyPassphrase, CaseAndTrailingBlanksMatter) {
  const Expected e = ExpectedFor(Message("Secret", 1000));
  const ArchiveTrailer t = TrailerWith(1000, e.check);
  EXPECT_TRUE(Verify("Secret", t, &e.schedule));
  for (const char* p : {"secret", "SECRET", "Secret ", " Secret", "Secret\t", "Secre"})
    EXPECT_FALSE(Verify(p, t)) << '"' << p << '"';
}

// Flips the lowest and highest bit of the first and last check byte, four cases in all.
TEST(VerifyPassphrase, EveryCheckBitCounts) {
  const Expected e = ExpectedFor(Message("pw", 10));
  for (int byte : {0, 7}) {
    for (int bit : {0, 7}) {
      std::uint8_t flipped[8];
      std::memcpy(flipped, e.check, 8);
      flipped[byte] ^= std::uint8_t(1u << bit);
      EXPECT_FALSE(Verify("pw", TrailerWith(10, flipped))) << byte << ":" << bit;
    }
  }
}

// Running out of memory is its own verdict, never a wrong passphrase.
TEST(VerifyPassphrase, NoMemoryForTheKeyIsReportedAsSuchWithAnEmptySlot) {
  const Expected e = ExpectedFor(Message("pw", 10));
  const ArchiveTrailer t = TrailerWith(10, e.check);
  Cast5KeySchedule* slot = reinterpret_cast<Cast5KeySchedule*>(&slot);
  // The first allocation seen by the fault hooks fails. The verdict must be OutOfMemory, not
  // Wrong, and the garbage slot must end up null.
  FaultArm(FaultOp::Alloc, 1);
  EXPECT_EQ(VerifyPassphrase("pw", &slot, t.keyDerivation()), PassphraseVerdict::OutOfMemory);
  EXPECT_EQ(slot, nullptr);
  FaultReset();
  // Once the fault is cleared, the same trailer verifies, so the failed call left nothing behind
  // that spoils the next one.
  EXPECT_TRUE(Verify("pw", t, &e.schedule));
}

// Passing null must simply return.
TEST(VerifyPassphrase, FreeingNoKeyIsAllowed) { FreeArchiveKey(nullptr); }

}  // namespace
}  // namespace krv
