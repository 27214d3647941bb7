// A memory context: a small allocator object that forwards every request to
// five callbacks and puts a 32-byte header in front of each block, so that a
// block can be validated, released and (when secret) wiped knowing only its
// address. The option parser takes all of its storage from one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/result_codes.h"

namespace krv {

constexpr std::uint32_t kMemoryContextMagic = 0x4D4D6772;  // bytes 72 67 4D 4D
constexpr std::uint32_t kBlockMagic = 0x42554746;          // bytes 46 47 55 42
// Fill the whole block, header included, with zeros before use.
constexpr std::uint32_t kMemZeroFill = 1;
constexpr std::uint32_t kMemParamsMinSize = 128;
// The usable size is stored in 30 bits.
constexpr std::size_t kMemMaxBlockSize = (std::size_t{1} << 30) - 1;

struct MemoryContext;

// `context` is null while the context record itself is made or released.
// Byte counts include the block header.
using MemAllocateFn = void* (*)(MemoryContext* context, std::uintptr_t userData,
                                std::size_t size, std::uint32_t flags);
using MemReallocateFn = Result (*)(MemoryContext* context, std::uintptr_t userData,
                                   void** slot, std::size_t newSize,
                                   std::uint32_t flags, std::size_t oldSize);
using MemReleaseFn = Result (*)(MemoryContext* context, std::uintptr_t userData,
                                void* address, std::size_t size);
using MemSecureAllocateFn = void* (*)(MemoryContext* context, std::uintptr_t userData,
                                      std::size_t size, std::uint32_t flags,
                                      std::uint8_t* locked);
using MemSecureReleaseFn = Result (*)(MemoryContext* context, std::uintptr_t userData,
                                      void* address, std::size_t size,
                                      std::uint8_t locked);

struct MemoryParams {
  std::uint32_t size;  // as the caller declares it; at least kMemParamsMinSize
  MemAllocateFn allocate;
  MemReallocateFn reallocate;
  MemReleaseFn release;
  MemSecureAllocateFn secureAllocate;
  void* reserved;  // must be null
  MemSecureReleaseFn secureRelease;
  std::uintptr_t userData;          // handed to every callback
  std::uintptr_t reservedWords[8];  // must all be 0
};

struct MemoryContext {
  std::uint32_t magic;
  std::uintptr_t userData;
  std::uint8_t isDefault;  // 1 when made by MemCreateDefault
  MemAllocateFn allocate;
  MemReallocateFn reallocate;
  MemReleaseFn release;
  MemSecureAllocateFn secureAllocate;
  MemSecureReleaseFn secureRelease;
};

// Bits of BlockHeader::sizeAndFlags below the usable size (which is × 4).
constexpr std::uint32_t kBlockSecure = 1;
constexpr std::uint32_t kBlockLocked = 2;

struct BlockHeader {
  MemoryContext* context;
  std::uint32_t sizeAndFlags;  // usable size × 4 | kBlockSecure | kBlockLocked
  std::uint32_t magic;         // kBlockMagic
  std::uint8_t reserved[16];
};

static_assert(sizeof(MemoryParams) >= kMemParamsMinSize, "parameter block layout");
static_assert(sizeof(BlockHeader) == 32, "block header layout");

Result MemCreate(const MemoryParams* params, MemoryContext** slot);
// flags must be 0. Callbacks on the process heap; secure blocks get pages of
// their own, locked in memory where the system allows it.
Result MemCreateDefault(std::uint32_t flags, MemoryContext** slot);
// Outstanding blocks are not tracked: their owners release them first.
Result MemDestroy(MemoryContext* context);

// Null for an invalid context, a failed callback or a size of 2^30 or more.
void* MemAlloc(MemoryContext* context, std::size_t size, std::uint32_t flags);
void* MemAllocSecure(MemoryContext* context, std::size_t size, std::uint32_t flags);
// *slot may be null (a fresh block). On failure the old block stays valid
// and the slot unchanged.
Result MemRealloc(MemoryContext* context, void** slot, std::size_t size,
                  std::uint32_t flags);
// Secure blocks are wiped before they are released.
Result MemFree(void* address);

}  // namespace krv
