// The read-and-decipher stage of an extraction: the payload's sectors are
// read in large blocks and deciphered ahead of the inflate loop into a
// bounded ring, on a second thread when the machine has a second core.
// Reading ahead is invisible to the extraction: no event, no callback and no
// result comes from this stage, and it never reads past the sectors that the
// reader would read one by one.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "archive/trailer.h"
#include "crypto/cast5.h"
#include "platform/file_system.h"
#include "platform/heap.h"

namespace krv {

enum class SectorReading {
  Auto,      // a worker thread when there is more than one core
  Inline,    // everything on the calling thread
  Threaded,  // a worker thread whatever the core count
};

// Sectors per block read from the archive, and blocks in the ring.
constexpr std::uint32_t kPrefetchBlockSectors = 64;
constexpr std::uint32_t kPrefetchRingBlocks = 8;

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
  // Reads and deciphers block `block` into its ring slot.
  void FillBlock(std::uint32_t block);
  void Work();

  File* archive_ = nullptr;
  const ArchiveTrailer* trailer_ = nullptr;
  const Cast5KeySchedule* key_ = nullptr;
  std::uint32_t sectorCount_ = 0;
  SectorReading reading_ = SectorReading::Inline;

  HeapBlock memory_;  // the ring, then one block of ciphertext
  std::size_t memoryBytes_ = 0;
  std::uint32_t ringBlocks_ = 0;  // 1 when reading on the calling thread
  bool begun_ = false;
  std::uint32_t next_ = 0;  // the next sector handed out

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint32_t filled_ = 0;    // blocks deciphered
  std::uint32_t released_ = 0;  // blocks used up
  bool stop_ = false;
};

}  // namespace krv
