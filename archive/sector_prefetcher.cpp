/*
 * Deciphers the archive's sectors in blocks of 512 into a ring of slots that Next hands out one
 * sector at a time. Prepare only records its inputs; the first Next allocates the ring plus one
 * ciphertext block per reading thread and, when threaded, starts Work. claimed_ orders the reads,
 * released_ bounds how far claims may run ahead, and ready_ marks a slot's block as deciphered,
 * all under lock_.
 */
#include "archive/sector_prefetcher.h"

#include <cstring>
#include <system_error>

#include "crypto/sector_cipher.h"

namespace krv {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{kPrefetchBlockSectors} * kSectorSize;

}  // namespace

void SectorPrefetcher::Prepare(File& archive, const ArchiveTrailer& trailer,
                               const Cast5KeySchedule* key, std::uint32_t sectorCount,
                               SectorReading reading) {
  archive_ = &archive;
  trailer_ = &trailer;
  key_ = key;
  sectorCount_ = sectorCount;
  // The count is rounded up, so 1300 sectors give 3 blocks, the last holding 276 sectors.
  blockCount_ = static_cast<std::uint32_t>(
      (std::uint64_t{sectorCount} + kPrefetchBlockSectors - 1) / kPrefetchBlockSectors);
  reading_ = reading;
}

// Takes the ring (a one-block one inline) and the ciphertext blocks, and
// starts the worker; false when not even the inline ring can be had.
bool SectorPrefetcher::Begin() {
  begun_ = true;
  const bool threaded = reading_ == SectorReading::Threaded ||
                        (reading_ == SectorReading::Auto && std::thread::hardware_concurrency() > 1);
  ringBlocks_ = threaded ? kPrefetchRingBlocks : 1;
  // Threaded, the ring gets a ciphertext block each for the worker and the calling thread, (4 + 2)
  // * 256 KiB = 1.5 MiB; inline, it gets one ring slot and one ciphertext block.
  memoryBytes_ = (ringBlocks_ + (threaded ? 2 : 1)) * kBlockBytes;
  memory_.reset(HeapAllocZeroed(memoryBytes_));
  if (!memory_.get() && threaded) {
    ringBlocks_ = 1;
    memoryBytes_ = 2 * kBlockBytes;
    memory_.reset(HeapAllocZeroed(memoryBytes_));
  }
  if (!memory_.get()) return false;
  if (ringBlocks_ > 1) {
    try {
      worker_ = std::thread(&SectorPrefetcher::Work, this);
    } catch (const std::system_error&) {
      // Same memory, read on this thread block by block.
      ringBlocks_ = 1;
    }
  }
  return true;
}

std::uint8_t* SectorPrefetcher::Slot(std::uint32_t block) const {
  // Block b lives in slot b % ringBlocks_; inline this is always slot 0, with the ciphertext block
  // right after it.
  return static_cast<std::uint8_t*>(memory_.get()) + (block % ringBlocks_) * kBlockBytes;
}

std::uint8_t* SectorPrefetcher::Next() {
  if (!begun_ && !Begin()) return nullptr;
  if (!memory_.get()) return nullptr;
  const std::uint32_t block = next_ / kPrefetchBlockSectors;
  const std::uint32_t at = next_ % kPrefetchBlockSectors;
  // At the start of a new block, wait for it, or with no worker read and decipher it here into
  // slot 0, over the previous block whose sectors are all handed out.
  if (at == 0) {
    if (worker_.joinable()) {
      AwaitBlock(block);
    } else {
      std::uint8_t* cipher = Slot(0) + kBlockBytes;
      DecipherBlock(block, ReadBlock(block, cipher), cipher);
    }
  }
  ++next_;
  return Slot(block) + std::size_t{at} * kSectorSize;
}

std::uint32_t SectorPrefetcher::ReadBlock(std::uint32_t block, std::uint8_t* cipher) {
  const std::uint32_t first = block * kPrefetchBlockSectors;
  std::uint32_t count = sectorCount_ - first;
  if (count > kPrefetchBlockSectors) count = kPrefetchBlockSectors;
  const std::size_t bytes = std::size_t{count} * kSectorSize;
  const std::size_t got = FileRead(*archive_, cipher, bytes);
  std::memset(cipher + got, 0, bytes - got);
  return count;
}

void SectorPrefetcher::DecipherBlock(std::uint32_t block, std::uint32_t count,
                                     const std::uint8_t* cipher) {
  const std::uint32_t first = block * kPrefetchBlockSectors;
  std::uint8_t* plain = Slot(block);
  for (std::uint32_t i = 0; i < count; ++i)
    DecryptSector(trailer_->salt(), key_, first + i, cipher + std::size_t{i} * kSectorSize,
                  plain + std::size_t{i} * kSectorSize);
}

bool SectorPrefetcher::FillNextBlock(SyncGuard& guard, std::uint8_t* cipher) {
  // The last test keeps claims within the ring: with 4 slots, only blocks released_ to released_ +
  // 3 may be claimed, so the slot the caller is reading is not overwritten.
  if (stop_ || claimed_ >= blockCount_ || claimed_ >= released_ + ringBlocks_) return false;
  const std::uint32_t block = claimed_++;
  const std::uint32_t count = ReadBlock(block, cipher);
  guard.Unlock();
  DecipherBlock(block, count, cipher);
  guard.Lock();
  // Storing block + 1 lets 0 mean never filled, so block 0 is not taken as ready before it is
  // deciphered.
  ready_[block % ringBlocks_] = block + 1;
  return true;
}

void SectorPrefetcher::AwaitBlock(std::uint32_t block) {
  std::uint8_t* cipher = Slot(0) + std::size_t{ringBlocks_ + 1} * kBlockBytes;
  SyncGuard guard(lock_);
  released_ = block;  // the blocks before this one are used up
  // The worker is woken only when half the ring is free: with 4 slots, when claimed_ is at most
  // released_ + 2.
  const bool wakeWorker = workerAsleep_ && claimed_ < blockCount_ &&
                          claimed_ + ringBlocks_ / 2 <= released_ + ringBlocks_;
  if (wakeWorker) workerAsleep_ = false;
  while (ready_[block % ringBlocks_] != block + 1) {
    // While it waits, the calling thread fills blocks itself, and it sleeps only when no block may
    // be claimed.
    if (FillNextBlock(guard, cipher)) continue;
    mainAsleep_ = true;
    while (mainAsleep_) mainWake_.Wait(lock_);
  }
  guard.Unlock();
  if (wakeWorker) workerWake_.WakeOne();
}

// Runs ahead of the calling thread by at most the ring; never reads past
// sectorCount_ sectors.
void SectorPrefetcher::Work() {
  std::uint8_t* cipher = Slot(0) + std::size_t{ringBlocks_} * kBlockBytes;
  SyncGuard guard(lock_);
  while (!stop_ && claimed_ < blockCount_) {
    if (!FillNextBlock(guard, cipher)) {
      workerAsleep_ = true;
      while (workerAsleep_) workerWake_.Wait(lock_);
      continue;
    }
    if (mainAsleep_) {
      mainAsleep_ = false;
      guard.Unlock();
      mainWake_.WakeOne();
      guard.Lock();
    }
  }
}

void SectorPrefetcher::Stop() {
  if (worker_.joinable()) {
    bool wake;
    {
      SyncGuard guard(lock_);
      // Clearing workerAsleep_ ends the worker's wait, and stop_ then ends its loop at the next
      // test.
      stop_ = true;
      wake = workerAsleep_;
      workerAsleep_ = false;
    }
    if (wake) workerWake_.WakeOne();
    worker_.join();
  }
  if (memory_.get()) {
    SecureWipe(memory_.get(), memoryBytes_);
    memory_.reset();
  }
}

}  // namespace krv
