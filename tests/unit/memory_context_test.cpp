// The memory context: parameter checks, block layout, wiping of secure
// blocks, validation before release, resizing. A recording allocator shows
// what reaches the callbacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/memory_context.h"
#include "platform/fault_injection.h"

namespace krv {
namespace {

// One call to a release callback. The block's bytes are copied before it is freed, so a test can
// see afterwards whether the context wiped it.
struct Released {
  void* address;
  std::size_t size;
  bool secure;
  std::uint8_t locked;
  std::vector<unsigned char> bytes;  // the block as it was handed back
};

// Heap callbacks that record every call; allocations can be made to fail.
struct Recorder {
  int allocations = 0;
  // Compared with the count after increment, so failAt 1 fails the very first call. A failed call
  // still counts, and reallocate calls count too.
  int failAt = 0;  // the n-th allocation (plain or secure) fails; 0: none
  // Reported through the locked out-parameter of each successful secure allocation, so a test can
  // choose whether pages count as locked.
  std::uint8_t lockResult = 1;
  std::vector<std::size_t> allocSizes;
  std::vector<MemoryContext*> allocContexts;
  std::vector<Released> released;

  // userData carries the Recorder's address as an integer; this turns it back into the Recorder.
  static Recorder& Of(std::uintptr_t userData) { return *reinterpret_cast<Recorder*>(userData); }
  // A failing call returns null before recording anything, so allocSizes and allocContexts list
  // only the allocations that succeeded.
  void* Take(MemoryContext* context, std::size_t size) {
    if (++allocations == failAt) return nullptr;
    allocSizes.push_back(size);
    allocContexts.push_back(context);
    void* p = std::malloc(size);
    std::memset(p, 0xAB, size);  // garbage, so that zero-filling shows
    return p;
  }
  // The copy is taken before std::free, because after that the bytes can no longer be inspected.
  void Give(void* address, std::size_t size, bool secure, std::uint8_t locked) {
    const unsigned char* b = static_cast<unsigned char*>(address);
    released.push_back({address, size, secure, locked, std::vector<unsigned char>(b, b + size)});
    std::free(address);
  }
};

void* RecAllocate(MemoryContext* c, std::uintptr_t u, std::size_t size, std::uint32_t) {
  return Recorder::Of(u).Take(c, size);
}
// On failure the slot is left untouched. On success the block goes through std::realloc, so any
// zero-filling of the grown tail seen by a test is the context's work. Sizes are not recorded
// here.
Result RecReallocate(MemoryContext*, std::uintptr_t u, void** slot, std::size_t size,
                     std::uint32_t, std::size_t) {
  Recorder& r = Recorder::Of(u);
  if (++r.allocations == r.failAt) return kResultOutOfMemory;
  *slot = std::realloc(*slot, size);
  return kResultOk;
}
Result RecRelease(MemoryContext*, std::uintptr_t u, void* address, std::size_t size) {
  Recorder::Of(u).Give(address, size, false, 0);
  return kResultOk;
}
// locked is written only when the allocation succeeded.
void* RecSecureAllocate(MemoryContext* c, std::uintptr_t u, std::size_t size, std::uint32_t,
                        std::uint8_t* locked) {
  Recorder& r = Recorder::Of(u);
  void* p = r.Take(c, size);
  if (p) *locked = r.lockResult;
  return p;
}
Result RecSecureRelease(MemoryContext*, std::uintptr_t u, void* address, std::size_t size,
                        std::uint8_t locked) {
  Recorder::Of(u).Give(address, size, true, locked);
  return kResultOk;
}

// Size 128 is the smallest declared size MemCreate accepts: 127 is refused. The
// value-initialisation leaves the reserved pointer and reserved words zero, as MemCreate requires.
MemoryParams RecordingParams(Recorder& rec) {
  MemoryParams p = {};
  p.size = 128;
  p.allocate = RecAllocate;
  p.reallocate = RecReallocate;
  p.release = RecRelease;
  p.secureAllocate = RecSecureAllocate;
  p.secureRelease = RecSecureRelease;
  p.userData = reinterpret_cast<std::uintptr_t>(&rec);
  return p;
}

// The user pointer sits 32 bytes after its block header. A zero-size block is therefore exactly 32
// bytes.
BlockHeader* HeaderOf(void* p) {
  return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(p) - 32);
}

// Each test gets a context whose record is the Recorder's first allocation. TearDown destroys it
// only if the test left it set.
class MemoryContextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MemCreate(&params, &context), kResultOk); }
  void TearDown() override {
    if (context) {
      EXPECT_EQ(MemDestroy(context), kResultOk);
    }
  }
  Recorder rec;
  MemoryParams params = RecordingParams(rec);
  MemoryContext* context = nullptr;
};

TEST(MemoryContextCreate, RefusesBadParameterBlocks) {
  Recorder rec;
  struct Case {
    const char* what;
    void (*spoil)(MemoryParams&);
  };
  const Case cases[] = {
      {"size 127", [](MemoryParams& p) { p.size = 127; }},
      {"size 0", [](MemoryParams& p) { p.size = 0; }},
      {"reserved pointer", [](MemoryParams& p) { p.reserved = &p; }},
      {"reserved word 0", [](MemoryParams& p) { p.reservedWords[0] = 1; }},
      {"reserved word 7", [](MemoryParams& p) { p.reservedWords[7] = 0x100; }},
      {"no allocate", [](MemoryParams& p) { p.allocate = nullptr; }},
      {"no reallocate", [](MemoryParams& p) { p.reallocate = nullptr; }},
      {"no release", [](MemoryParams& p) { p.release = nullptr; }},
      {"no secure allocate", [](MemoryParams& p) { p.secureAllocate = nullptr; }},
      {"no secure release", [](MemoryParams& p) { p.secureRelease = nullptr; }},
  };
  for (const Case& c : cases) {
    MemoryParams p = RecordingParams(rec);
    c.spoil(p);
    // Non-null beforehand, to prove that a refusal writes null into the slot.
    MemoryContext* slot = reinterpret_cast<MemoryContext*>(&rec);  // not null before
    EXPECT_EQ(MemCreate(&p, &slot), kResultBadParams) << c.what;
    EXPECT_EQ(slot, nullptr) << c.what;
  }
  // No case reached allocate: the parameters are checked before the context record is allocated.
  EXPECT_EQ(rec.allocations, 0);

  MemoryContext* slot = reinterpret_cast<MemoryContext*>(&rec);
  EXPECT_EQ(MemCreate(nullptr, &slot), kResultBadParams);
  EXPECT_EQ(slot, nullptr);
  MemoryParams p = RecordingParams(rec);
  EXPECT_EQ(MemCreate(&p, nullptr), kResultBadParams);
}

TEST(MemoryContextCreate, AcceptsDeclaredSizesFrom128AndKeepsUserData) {
  for (std::uint32_t size : {128u, 129u, 4096u}) {
    Recorder rec;
    MemoryParams p = RecordingParams(rec);
    p.size = size;
    MemoryContext* context = nullptr;
    ASSERT_EQ(MemCreate(&p, &context), kResultOk) << size;
    // The record itself comes from allocate with a null context.
    ASSERT_EQ(rec.allocSizes.size(), 1u);
    // The context record is allocated through the user's own callback, with its exact struct size.
    EXPECT_EQ(rec.allocSizes[0], sizeof(MemoryContext));
    EXPECT_EQ(rec.allocContexts[0], nullptr);
    const unsigned char magicBytes[4] = {0x72, 0x67, 0x4D, 0x4D};
    EXPECT_EQ(std::memcmp(context, magicBytes, 4), 0);
    EXPECT_EQ(context->userData, p.userData);
    // Zero marks a context built from caller-supplied callbacks; MemCreateDefault sets it to 1.
    EXPECT_EQ(context->isDefault, 0);
    EXPECT_EQ(MemDestroy(context), kResultOk);
    // Destroying releases exactly the record, at the same address and size.
    ASSERT_EQ(rec.released.size(), 1u);
    EXPECT_EQ(rec.released[0].address, static_cast<void*>(context));
    EXPECT_EQ(rec.released[0].size, sizeof(MemoryContext));
  }
}

// The record is the first allocation; when it fails the result is OutOfMemory and the slot is
// nulled.
TEST(MemoryContextCreate, FailedRecordAllocationIsOutOfMemory) {
  Recorder rec;
  rec.failAt = 1;
  MemoryParams p = RecordingParams(rec);
  MemoryContext* context = reinterpret_cast<MemoryContext*>(&rec);
  EXPECT_EQ(MemCreate(&p, &context), kResultOutOfMemory);
  EXPECT_EQ(context, nullptr);
}

TEST(MemoryContextCreate, DefaultContext) {
  MemoryContext* context = reinterpret_cast<MemoryContext*>(&context);
  // The first argument of MemCreateDefault must be 0; 1 is refused and also nulls the slot.
  EXPECT_EQ(MemCreateDefault(1, &context), kResultBadParams);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(MemCreateDefault(0, nullptr), kResultBadParams);

  FaultReset();
  FaultArm(FaultOp::Alloc, 1);
  EXPECT_EQ(MemCreateDefault(0, &context), kResultOutOfMemory);
  EXPECT_EQ(context, nullptr);
  FaultReset();

  ASSERT_EQ(MemCreateDefault(0, &context), kResultOk);
  EXPECT_EQ(context->isDefault, 1);
  EXPECT_EQ(context->userData, 0u);
  // Every kind of block works on the real heap and on locked pages.
  char* plain = static_cast<char*>(MemAlloc(context, 10, kMemZeroFill));
  ASSERT_NE(plain, nullptr);
  std::strcpy(plain, "plain");
  void* slot = plain;
  // Growing from 10 to 5000 bytes keeps "plain" and zero-fills the tail up to the last byte, index
  // 4999.
  ASSERT_EQ(MemRealloc(context, &slot, 5000, kMemZeroFill), kResultOk);
  EXPECT_STREQ(static_cast<char*>(slot), "plain");
  EXPECT_EQ(static_cast<char*>(slot)[4999], 0);
  EXPECT_EQ(MemFree(slot), kResultOk);

  char* secret = static_cast<char*>(MemAllocSecure(context, 16, kMemZeroFill));
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(HeaderOf(secret)->sizeAndFlags & kBlockSecure, kBlockSecure);
  std::strcpy(secret, "secret");
  slot = secret;
  ASSERT_EQ(MemRealloc(context, &slot, 9000, kMemZeroFill), kResultOk);
  EXPECT_STREQ(static_cast<char*>(slot), "secret");
  // sizeAndFlags holds the payload size shifted left by two, with flags in the low bits. This
  // 9000-byte block stores 36000 plus its flags.
  EXPECT_EQ(HeaderOf(slot)->sizeAndFlags >> 2, 9000u);
  EXPECT_EQ(MemFree(slot), kResultOk);
  EXPECT_EQ(MemDestroy(context), kResultOk);
}

TEST_F(MemoryContextTest, ZeroFilledEmptyBlockIsAHeaderOnly) {
  unsigned char* p = static_cast<unsigned char*>(MemAlloc(context, 0, kMemZeroFill));
  ASSERT_NE(p, nullptr);
  // An empty block is allocated as a bare 32-byte header through this context.
  ASSERT_EQ(rec.allocSizes.back(), 32u);
  EXPECT_EQ(rec.allocContexts.back(), context);
  BlockHeader* h = HeaderOf(p);
  EXPECT_EQ(h->context, context);
  EXPECT_EQ(h->sizeAndFlags, 0u);
  const unsigned char magicBytes[4] = {0x46, 0x47, 0x55, 0x42};
  // The header carries its magic at byte offset 12, and its reserved bytes must be zero.
  EXPECT_EQ(std::memcmp(reinterpret_cast<unsigned char*>(h) + 12, magicBytes, 4), 0);
  for (unsigned char b : h->reserved) EXPECT_EQ(b, 0);
  EXPECT_EQ(MemFree(p), kResultOk);
  ASSERT_EQ(rec.released.size(), 1u);
  // Release receives the header address, not the user pointer, together with the full allocated
  // size.
  EXPECT_EQ(rec.released[0].address, static_cast<void*>(h));
  EXPECT_EQ(rec.released[0].size, 32u);
}

TEST_F(MemoryContextTest, ZeroFillOnlyWhenAsked) {
  unsigned char* zeroed = static_cast<unsigned char*>(MemAlloc(context, 8, kMemZeroFill));
  unsigned char* raw = static_cast<unsigned char*>(MemAlloc(context, 8, 0));
  ASSERT_TRUE(zeroed && raw);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(zeroed[i], 0);
    EXPECT_EQ(raw[i], 0xAB);
  }
  // 8 bytes shifted left by two gives 32, with no flag bits for a plain block.
  EXPECT_EQ(HeaderOf(raw)->sizeAndFlags, 8u * 4);
  MemFree(zeroed);
  MemFree(raw);
}

TEST_F(MemoryContextTest, SecureBlocksAreWipedPlainBlocksAreNot) {
  // Runs once with pages that could not be locked and once with pages that could.
  for (std::uint8_t locked : {0, 1}) {
    rec.lockResult = locked;
    rec.released.clear();
    unsigned char* secret = static_cast<unsigned char*>(MemAllocSecure(context, 24, kMemZeroFill));
    unsigned char* plain = static_cast<unsigned char*>(MemAlloc(context, 24, kMemZeroFill));
    ASSERT_TRUE(secret && plain);
    // For example, with locked 1: 24 * 4 = 96, plus the secure flag, plus the locked flag.
    EXPECT_EQ(HeaderOf(secret)->sizeAndFlags, 24u * 4 | kBlockSecure | (locked ? kBlockLocked : 0));
    std::memset(secret, 0x5A, 24);
    std::memset(plain, 0x5A, 24);
    ASSERT_EQ(MemFree(secret), kResultOk);
    ASSERT_EQ(MemFree(plain), kResultOk);
    ASSERT_EQ(rec.released.size(), 2u);
    const Released& s = rec.released[0];
    EXPECT_TRUE(s.secure);
    EXPECT_EQ(s.locked, locked);
    // The released size includes the header: 24 + 32 = 56 bytes.
    EXPECT_EQ(s.size, 24u + 32);
    // The secure payload is zeroed before it reaches secureRelease, while the plain block arrives
    // still holding 0x5A.
    EXPECT_EQ(std::vector<unsigned char>(s.bytes.begin() + 32, s.bytes.end()),
              std::vector<unsigned char>(24, 0));
    const Released& p = rec.released[1];
    EXPECT_FALSE(p.secure);
    EXPECT_EQ(std::vector<unsigned char>(p.bytes.begin() + 32, p.bytes.end()),
              std::vector<unsigned char>(24, 0x5A));
  }
}

TEST_F(MemoryContextTest, FreeRefusesWhatDoesNotValidate) {
  EXPECT_EQ(MemFree(nullptr), kResultBadParams);

  unsigned char* p = static_cast<unsigned char*>(MemAlloc(context, 4, kMemZeroFill));
  ASSERT_NE(p, nullptr);
  BlockHeader* h = HeaderOf(p);
  // Flipping one bit of the header magic is enough to be refused; the next line restores it.
  h->magic ^= 1;
  EXPECT_EQ(MemFree(p), kResultBadParams);
  h->magic ^= 1;

  // A header whose context has lost its magic.
  MemoryContext fake = *context;
  fake.magic = 0;
  h->context = &fake;
  EXPECT_EQ(MemFree(p), kResultBadParams);
  h->context = nullptr;
  EXPECT_EQ(MemFree(p), kResultBadParams);
  // None of the refused frees reached a release callback.
  EXPECT_TRUE(rec.released.empty());

  h->context = context;
  EXPECT_EQ(MemFree(p), kResultOk);
}

TEST_F(MemoryContextTest, DestroyRefusesAnAlteredContext) {
  EXPECT_EQ(MemDestroy(nullptr), kResultBadParams);
  // Altering the magic makes Destroy refuse, and also Alloc, AllocSecure and Realloc. The magic is
  // restored at the end so that TearDown can destroy normally.
  context->magic += 1;
  EXPECT_EQ(MemDestroy(context), kResultBadParams);
  EXPECT_TRUE(rec.released.empty());
  // Nor does an invalid context hand out blocks or resize them.
  void* slot = nullptr;
  EXPECT_EQ(MemAlloc(context, 4, 0), nullptr);
  EXPECT_EQ(MemAllocSecure(context, 4, 0), nullptr);
  EXPECT_EQ(MemRealloc(context, &slot, 4, 0), kResultBadParams);
  // Only the record was ever allocated, so the invalid context never reached allocate.
  EXPECT_EQ(rec.allocations, 1);  // the record only
  context->magic -= 1;
}

// A size of 2^30 is refused before any callback is called.
TEST_F(MemoryContextTest, SizesOfTwoToTheThirtyAreRefused) {
  EXPECT_EQ(MemAlloc(context, std::size_t{1} << 30, 0), nullptr);
  EXPECT_EQ(MemAllocSecure(context, std::size_t{1} << 30, 0), nullptr);
  void* p = MemAlloc(context, 4, 0);
  void* slot = p;
  EXPECT_EQ(MemRealloc(context, &slot, std::size_t{1} << 30, 0), kResultOutOfMemory);
  // The refused resize leaves the slot holding the original block.
  EXPECT_EQ(slot, p);
  EXPECT_EQ(rec.allocations, 2);  // the record and the 4-byte block
  MemFree(p);
}

TEST_F(MemoryContextTest, ReallocPlainBlock) {
  // A null slot pointer is refused, while a slot holding null behaves like a fresh allocation.
  EXPECT_EQ(MemRealloc(context, nullptr, 4, 0), kResultBadParams);

  void* slot = nullptr;
  ASSERT_EQ(MemRealloc(context, &slot, 4, kMemZeroFill), kResultOk);
  ASSERT_NE(slot, nullptr);
  std::memcpy(slot, "abcd", 4);

  // Growth keeps the content and zero-fills the new part when asked.
  ASSERT_EQ(MemRealloc(context, &slot, 64, kMemZeroFill), kResultOk);
  const unsigned char* b = static_cast<unsigned char*>(slot);
  EXPECT_EQ(std::memcmp(b, "abcd", 4), 0);
  for (int i = 4; i < 64; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(HeaderOf(slot)->sizeAndFlags, 64u * 4);

  // A failing callback leaves the old block in the slot, still valid.
  void* before = slot;
  // Makes the very next callback call, the reallocate, fail.
  rec.failAt = rec.allocations + 1;
  EXPECT_EQ(MemRealloc(context, &slot, 128, 0), kResultOutOfMemory);
  EXPECT_EQ(slot, before);
  // A shrink still works after the failed growth: 2 * 4 = 8 in sizeAndFlags, and 2 + 32 = 34 bytes
  // released.
  ASSERT_EQ(MemRealloc(context, &slot, 2, 0), kResultOk);
  EXPECT_EQ(HeaderOf(slot)->sizeAndFlags, 2u * 4);
  EXPECT_EQ(MemFree(slot), kResultOk);
  EXPECT_EQ(rec.released.back().size, 2u + 32);

  // A block from another context is not resized through this one.
  Recorder other;
  MemoryParams otherParams = RecordingParams(other);
  MemoryContext* otherContext = nullptr;
  // The foreign block's header names otherContext, so resizing it through this context is refused
  // and the slot is kept.
  ASSERT_EQ(MemCreate(&otherParams, &otherContext), kResultOk);
  void* foreign = MemAlloc(otherContext, 8, 0);
  void* foreignSlot = foreign;
  EXPECT_EQ(MemRealloc(context, &foreignSlot, 16, 0), kResultBadParams);
  EXPECT_EQ(foreignSlot, foreign);
  MemFree(foreign);
  MemDestroy(otherContext);
}

// A secure resize moves the content into a new secure block. Only the old block is released, with
// its own lock state and its payload wiped.
TEST_F(MemoryContextTest, ReallocSecureBlockWipesTheOldCopy) {
  rec.lockResult = 1;
  void* slot = MemAllocSecure(context, 8, kMemZeroFill);
  ASSERT_NE(slot, nullptr);
  std::memcpy(slot, "secret!", 8);
  void* old = HeaderOf(slot);
  rec.lockResult = 0;  // the new pages cannot be locked
  ASSERT_EQ(MemRealloc(context, &slot, 32, kMemZeroFill), kResultOk);
  EXPECT_STREQ(static_cast<char*>(slot), "secret!");
  for (int i = 8; i < 32; ++i) ASSERT_EQ(static_cast<unsigned char*>(slot)[i], 0) << i;
  // The new pages could not be locked, so only the secure flag is set: 32 * 4 | kBlockSecure.
  EXPECT_EQ(HeaderOf(slot)->sizeAndFlags, 32u * 4 | kBlockSecure);
  ASSERT_EQ(rec.released.size(), 1u);
  const Released& r = rec.released[0];
  EXPECT_EQ(r.address, old);
  EXPECT_TRUE(r.secure);
  EXPECT_EQ(r.locked, 1);
  EXPECT_EQ(r.size, 8u + 32);
  EXPECT_EQ(std::vector<unsigned char>(r.bytes.begin() + 32, r.bytes.end()),
            std::vector<unsigned char>(8, 0));

  // Out of memory: nothing changes.
  rec.failAt = rec.allocations + 1;
  void* before = slot;
  EXPECT_EQ(MemRealloc(context, &slot, 64, 0), kResultOutOfMemory);
  EXPECT_EQ(slot, before);
  EXPECT_EQ(rec.released.size(), 1u);
  EXPECT_EQ(MemFree(slot), kResultOk);
}

}  // namespace
}  // namespace krv
