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
  reading_ = reading;
}

// Takes the ring (a small one inline) and starts the worker; false when not
// even the small ring can be had.
bool SectorPrefetcher::Begin() {
  begun_ = true;
  const bool threaded = reading_ == SectorReading::Threaded ||
                        (reading_ == SectorReading::Auto && std::thread::hardware_concurrency() > 1);
  ringBlocks_ = threaded ? kPrefetchRingBlocks : 1;
  memoryBytes_ = (ringBlocks_ + 1) * kBlockBytes;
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
      // Same ring, read on this thread block by block.
      ringBlocks_ = 1;
    }
  }
  return true;
}

std::uint8_t* SectorPrefetcher::Next() {
  if (!begun_ && !Begin()) return nullptr;
  if (!memory_.get()) return nullptr;
  const std::uint32_t block = next_ / kPrefetchBlockSectors;
  const std::uint32_t at = next_ % kPrefetchBlockSectors;
  if (at == 0) {
    if (worker_.joinable()) {
      std::unique_lock<std::mutex> lock(mutex_);
      released_ = block;  // the blocks before this one are used up
      changed_.notify_all();
      changed_.wait(lock, [&] { return filled_ > block; });
    } else {
      FillBlock(block);
    }
  }
  ++next_;
  std::uint8_t* slot = static_cast<std::uint8_t*>(memory_.get()) + (block % ringBlocks_) * kBlockBytes;
  return slot + std::size_t{at} * kSectorSize;
}

void SectorPrefetcher::FillBlock(std::uint32_t block) {
  const std::uint32_t first = block * kPrefetchBlockSectors;
  std::uint32_t count = sectorCount_ - first;
  if (count > kPrefetchBlockSectors) count = kPrefetchBlockSectors;
  std::uint8_t* base = static_cast<std::uint8_t*>(memory_.get());
  std::uint8_t* plain = base + (block % ringBlocks_) * kBlockBytes;
  std::uint8_t* cipher = base + ringBlocks_ * kBlockBytes;
  // A short read at the end of the file leaves the rest zero.
  const std::size_t bytes = std::size_t{count} * kSectorSize;
  const std::size_t got = FileRead(*archive_, cipher, bytes);
  std::memset(cipher + got, 0, bytes - got);
  for (std::uint32_t i = 0; i < count; ++i)
    DecryptSector(trailer_->salt(), key_, first + i, cipher + std::size_t{i} * kSectorSize,
                  plain + std::size_t{i} * kSectorSize);
}

// Runs ahead of the main thread by at most the ring; never reads past
// sectorCount_ sectors.
void SectorPrefetcher::Work() {
  const std::uint64_t blocks =
      (std::uint64_t{sectorCount_} + kPrefetchBlockSectors - 1) / kPrefetchBlockSectors;
  for (std::uint32_t block = 0; block < blocks; ++block) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || block < released_ + ringBlocks_; });
      if (stop_) return;
    }
    FillBlock(block);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      filled_ = block + 1;
    }
    changed_.notify_all();
  }
}

void SectorPrefetcher::Stop() {
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  if (memory_.get()) {
    SecureWipe(memory_.get(), memoryBytes_);
    memory_.reset();
  }
}

}  // namespace krv
