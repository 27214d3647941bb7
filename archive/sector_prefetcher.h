// The read-and-decipher stage of an extraction: the payload's sectors are
// read in large blocks and deciphered ahead of the inflate loop into a
// bounded ring, on a second thread when the machine has a second core.
// Reading ahead is invisible to the extraction: no event, no callback and no
// result comes from this stage, and it never reads past the sectors that the
// reader would read one by one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <thread>

#include "archive/trailer.h"
#include "crypto/cast5.h"
#include "platform/file_system.h"
#include "platform/heap.h"
#include "platform/sync_lock.h"

namespace krv {

enum class SectorReading {
  Auto,      // a worker thread when there is more than one core
  Inline,    // everything on the calling thread
  Threaded,  // a worker thread whatever the core count
};

// Sectors per block (256 KiB) read from the archive, and blocks in the ring.
constexpr std::uint32_t kPrefetchBlockSectors = 512;
constexpr std::uint32_t kPrefetchRingBlocks = 4;

// Threaded, blocks are claimed in order by whichever thread is free: the
// worker, and the calling thread too when the block it needs is not ready
// yet (sectors decipher independently, so on data that inflates quickly
// both cores decipher). A claim reads the block's ciphertext under the
// lock, so the archive is read in order; deciphering runs outside it.
// Either side sleeps only when it has nothing to do and is woken only when
// it sleeps, after the lock is let go; the worker, once the ring is full,
// only when half of it is free again.
class SectorPrefetcher {
 public:
  SectorPrefetcher() = default;
  ~SectorPrefetcher() { Stop(); }
  SectorPrefetcher(const SectorPrefetcher&) = delete;
  SectorPrefetcher& operator=(const SectorPrefetcher&) = delete;

  // archive stands at sector 0 and is read by this stage alone until Stop.
  // Exactly sectorCount sectors are asked for at most; the missing bytes of
  // a file cut short read as zeros. Nothing starts before the first Next.
  void Prepare(File& archive, const ArchiveTrailer& trailer, const Cast5KeySchedule* key,
               std::uint32_t sectorCount, SectorReading reading);
  // The plaintext of the next sector (512 bytes), valid until the next call
  // or Stop; null (on every call) when the first call found no memory for
  // the ring; the archive is then untouched.
  std::uint8_t* Next();
  // Stops and joins the worker and wipes every buffer. Idempotent.
  void Stop();

 private:
  bool Begin();
  std::uint8_t* Slot(std::uint32_t block) const;
  // Reads block `block`'s ciphertext into cipher (a short read at the end of
  // the file leaves the rest zero); returns its sector count.
  std::uint32_t ReadBlock(std::uint32_t block, std::uint8_t* cipher);
  void DecipherBlock(std::uint32_t block, std::uint32_t count, const std::uint8_t* cipher);
  // With the lock held: claims the next block, reads it, deciphers it with
  // the lock let go, and marks it ready. False when no block may be claimed.
  bool FillNextBlock(SyncGuard& guard, std::uint8_t* cipher);
  // Waits until block `block` is ready, helping to fill the ring meanwhile.
  void AwaitBlock(std::uint32_t block);
  void Work();

  File* archive_ = nullptr;
  const ArchiveTrailer* trailer_ = nullptr;
  const Cast5KeySchedule* key_ = nullptr;
  std::uint32_t sectorCount_ = 0;
  std::uint32_t blockCount_ = 0;
  SectorReading reading_ = SectorReading::Inline;

  HeapBlock memory_;  // the ring, then a ciphertext block per thread
  std::size_t memoryBytes_ = 0;
  std::uint32_t ringBlocks_ = 0;  // 1 when reading on the calling thread
  bool begun_ = false;
  std::uint32_t next_ = 0;  // the next sector handed out

  std::thread worker_;
  SyncLock lock_;
  SyncCondition workerWake_;
  SyncCondition mainWake_;
  // Under lock_:
  std::uint32_t claimed_ = 0;   // blocks claimed so far (read in this order)
  std::uint32_t released_ = 0;  // blocks used up by the calling thread
  std::uint32_t ready_[kPrefetchRingBlocks] = {};  // per slot: its block + 1 once deciphered
  bool workerAsleep_ = false;
  bool mainAsleep_ = false;
  bool stop_ = false;
};

}  // namespace krv
