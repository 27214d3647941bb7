/*
 * Implements the memory context: a record of five caller-supplied callbacks marked by a magic
 * word, and blocks taken through it, each led by a 32-byte header holding the owning context, the
 * usable size shifted left by two with the secure and locked bits below it, and a block magic.
 * MemCreate or MemCreateDefault comes first; MemAlloc and MemAllocSecure ask the callbacks for
 * size plus header and stamp the header; MemRealloc and MemFree recover header and context from
 * the block address alone.
 */
#include "app/memory_context.h"

#include <cstring>

#include "platform/heap.h"
#include "platform/memory_lock.h"

namespace krv {
namespace {

// Every block request adds this to the size: MemAlloc of 100 bytes asks the callback for 132 and
// hands back an address 32 bytes past the start.
constexpr std::size_t kHeaderSize = sizeof(BlockHeader);

bool IsValidContext(const MemoryContext* context) {
  return context != nullptr && context->magic == kMemoryContextMagic;
}

// Steps back over the header, so it is meaningful only for addresses that MemAlloc, MemAllocSecure
// or MemRealloc returned.
BlockHeader* HeaderOf(void* address) {
  return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(address) - kHeaderSize);
}

void* UsableOf(BlockHeader* header) {
  return reinterpret_cast<unsigned char*>(header) + kHeaderSize;
}

// Both magics must match, the block's own and that of the context its header points to, before any
// callback is reached through it.
bool IsValidBlock(const BlockHeader* header) {
  return IsValidContext(header->context) && header->magic == kBlockMagic;
}

// The upper 30 bits hold the size: sizeAndFlags 403 is a usable size of 100 with kBlockSecure and
// kBlockLocked both set.
std::size_t UsableSize(const BlockHeader* header) { return header->sizeAndFlags >> 2; }

void SetUsableSize(BlockHeader* header, std::size_t size) {
  header->sizeAndFlags = static_cast<std::uint32_t>(size << 2) | (header->sizeAndFlags & 3u);
}

// Default callbacks: the process heap through the platform layer (so that
// tests can make any allocation fail). Flags are ignored.
void* DefaultAllocate(MemoryContext*, std::uintptr_t, std::size_t size, std::uint32_t) {
  return HeapAllocZeroed(size);
}

Result DefaultReallocate(MemoryContext*, std::uintptr_t, void** slot, std::size_t newSize,
                         std::uint32_t, std::size_t) {
  void* moved = HeapResize(*slot, newSize);
  if (!moved) return kResultOutOfMemory;
  *slot = moved;
  return kResultOk;
}

Result DefaultRelease(MemoryContext*, std::uintptr_t, void* address, std::size_t) {
  HeapFree(address);
  return kResultOk;
}

// Page locks are per page, not per block: unlocking one block would unlock
// every other block on its pages. A secure block therefore gets whole pages
// of its own, so each lock and unlock concerns that block alone and no count
// of locks per page is needed.
void* DefaultSecureAllocate(MemoryContext*, std::uintptr_t, std::size_t size, std::uint32_t,
                            std::uint8_t* locked) {
  // locked becomes 1 only when the lock succeeded, so a failed lock still yields a usable,
  // unlocked block.
  void* block = PageAlloc(size);
  if (block) *locked = LockPages(block, size) ? 1 : 0;
  return block;
}

Result DefaultSecureRelease(MemoryContext*, std::uintptr_t, void* address, std::size_t size,
                            std::uint8_t locked) {
  if (locked) UnlockPages(address, size);
  PageFree(address, size);
  return kResultOk;
}

// The common part of MemAlloc and MemAllocSecure once the bytes exist.
void* FinishBlock(MemoryContext* context, void* raw, std::size_t size, std::uint32_t flags,
                  std::uint32_t blockFlags) {
  if (flags & kMemZeroFill) std::memset(raw, 0, size + kHeaderSize);
  BlockHeader* header = static_cast<BlockHeader*>(raw);
  header->context = context;
  header->sizeAndFlags = static_cast<std::uint32_t>(size << 2) | blockFlags;
  header->magic = kBlockMagic;
  return UsableOf(header);
}

}  // namespace

Result MemCreate(const MemoryParams* params, MemoryContext** slot) {
  if (!slot) return kResultBadParams;
  *slot = nullptr;
  // The slot was nulled before this check, so every later failure leaves the caller holding null.
  if (!params) return kResultBadParams;
  if (!params->allocate || !params->reallocate || !params->release ||
      !params->secureAllocate || !params->secureRelease)
    return kResultBadParams;
  // Any nonzero reserved word, a non-null reserved pointer or a declared size below the minimum
  // refuses the whole parameter block.
  if (params->size < kMemParamsMinSize || params->reserved != nullptr) return kResultBadParams;
  for (std::uintptr_t word : params->reservedWords)
    if (word != 0) return kResultBadParams;

  // The record comes from the caller's own allocate callback, called with a null context because
  // none exists yet.
  void* raw = params->allocate(nullptr, params->userData, sizeof(MemoryContext), 0);
  if (!raw) return kResultOutOfMemory;
  std::memset(raw, 0, sizeof(MemoryContext));
  MemoryContext* context = static_cast<MemoryContext*>(raw);
  context->magic = kMemoryContextMagic;
  context->userData = params->userData;
  context->isDefault = 0;
  context->allocate = params->allocate;
  context->reallocate = params->reallocate;
  context->release = params->release;
  context->secureAllocate = params->secureAllocate;
  context->secureRelease = params->secureRelease;
  *slot = context;
  return kResultOk;
}

Result MemCreateDefault(std::uint32_t flags, MemoryContext** slot) {
  if (!slot) return kResultBadParams;
  *slot = nullptr;
  if (flags != 0) return kResultBadParams;
  MemoryParams params = {};
  params.size = kMemParamsMinSize;
  params.allocate = DefaultAllocate;
  params.reallocate = DefaultReallocate;
  params.release = DefaultRelease;
  params.secureAllocate = DefaultSecureAllocate;
  params.secureRelease = DefaultSecureRelease;
  const Result r = MemCreate(&params, slot);
  // MemCreate clears isDefault, so the flag is set only once it has succeeded.
  if (r == kResultOk) (*slot)->isDefault = 1;
  return r;
}

Result MemDestroy(MemoryContext* context) {
  if (!IsValidContext(context)) return kResultBadParams;
  // The record goes back through its own release callback with a null context, as MemCreate
  // obtained it; outstanding blocks are not touched.
  context->release(nullptr, context->userData, context, sizeof(MemoryContext));
  return kResultOk;
}

void* MemAlloc(MemoryContext* context, std::size_t size, std::uint32_t flags) {
  if (!IsValidContext(context) || size > kMemMaxBlockSize) return nullptr;
  void* raw = context->allocate(context, context->userData, size + kHeaderSize, flags);
  if (!raw) return nullptr;
  return FinishBlock(context, raw, size, flags, 0);
}

void* MemAllocSecure(MemoryContext* context, std::size_t size, std::uint32_t flags) {
  if (!IsValidContext(context) || size > kMemMaxBlockSize) return nullptr;
  std::uint8_t locked = 0;
  void* raw =
      context->secureAllocate(context, context->userData, size + kHeaderSize, flags, &locked);
  if (!raw) return nullptr;
  // Secure is always recorded, locked only when the callback reported a lock, so MemFree and
  // MemRealloc can hand the lock state back.
  return FinishBlock(context, raw, size, flags, kBlockSecure | (locked ? kBlockLocked : 0));
}

Result MemRealloc(MemoryContext* context, void** slot, std::size_t size, std::uint32_t flags) {
  if (!slot || !IsValidContext(context)) return kResultBadParams;
  // A null slot makes this a plain MemAlloc, never a secure one.
  if (!*slot) {
    *slot = MemAlloc(context, size, flags);
    return *slot ? kResultOk : kResultOutOfMemory;
  }
  BlockHeader* old = HeaderOf(*slot);
  // A foreign or damaged block must not reach the callbacks.
  if (!IsValidBlock(old) || old->context != context) return kResultBadParams;
  if (size > kMemMaxBlockSize) return kResultOutOfMemory;
  const std::size_t oldSize = UsableSize(old);
  BlockHeader* header;
  // A secure block is not resized in place: a fresh secure block is taken and the header plus the
  // shorter payload copied, so growing 100 bytes to 200 copies 132.
  if (old->sizeAndFlags & kBlockSecure) {
    std::uint8_t locked = 0;
    void* raw =
        context->secureAllocate(context, context->userData, size + kHeaderSize, flags, &locked);
    if (!raw) return kResultOutOfMemory;
    std::memcpy(raw, old, (oldSize < size ? oldSize : size) + kHeaderSize);
    header = static_cast<BlockHeader*>(raw);
    // The copied header keeps context, magic and the secure bit; only the locked bit must describe
    // the new pages.
    header->sizeAndFlags = (header->sizeAndFlags & ~kBlockLocked) | (locked ? kBlockLocked : 0);
    // The old copy of the secret is wiped like any freed secure block.
    SecureWipe(UsableOf(old), oldSize);
    context->secureRelease(context, context->userData, old, oldSize + kHeaderSize,
                           (old->sizeAndFlags & kBlockLocked) ? 1 : 0);
  } else {
    void* raw = old;
    const Result r = context->reallocate(context, context->userData, &raw, size + kHeaderSize,
                                         flags, oldSize + kHeaderSize);
    // On failure the slot is returned untouched.
    if (r != kResultOk) return r;
    header = static_cast<BlockHeader*>(raw);
  }
  *slot = UsableOf(header);
  SetUsableSize(header, size);
  // Only the grown tail is zeroed: growing 100 to 200 with kMemZeroFill clears bytes 100 through
  // 199 and keeps the copied content.
  if (size > oldSize && (flags & kMemZeroFill))
    std::memset(static_cast<unsigned char*>(*slot) + oldSize, 0, size - oldSize);
  return kResultOk;
}

Result MemFree(void* address) {
  if (!address) return kResultBadParams;
  BlockHeader* header = HeaderOf(address);
  if (!IsValidBlock(header)) return kResultBadParams;
  MemoryContext* context = header->context;
  const std::size_t size = UsableSize(header);
  if (header->sizeAndFlags & kBlockSecure) {
    // The payload is wiped before the pages are unlocked and freed, and the callback's result
    // becomes MemFree's result.
    SecureWipe(address, size);
    return context->secureRelease(context, context->userData, header, size + kHeaderSize,
                                  (header->sizeAndFlags & kBlockLocked) ? 1 : 0);
  }
  return context->release(context, context->userData, header, size + kHeaderSize);
}

}  // namespace krv
