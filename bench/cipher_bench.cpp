// Throughput of the cipher paths on the sector hot path: one block at a time
// (the reference), many blocks interleaved, and whole sectors.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "archive/trailer.h"
#include "crypto/cast5.h"
#include "crypto/cast5_multi.h"
#include "crypto/sector_cipher.h"

namespace {

krv::Cast5KeySchedule BenchKey() {
  std::uint8_t key[16];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(0x3b * i + 7);
  krv::Cast5KeySchedule ks;
  krv::Cast5SetKey(&ks, key);
  return ks;
}

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  std::mt19937 gen(12345);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(gen());
  return v;
}

// Blocks of one sector (64), enciphered one call per block.
void BM_Cast5EncryptSingle(benchmark::State& state) {
  const krv::Cast5KeySchedule ks = BenchKey();
  const std::size_t blocks = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> in = RandomBytes(8 * blocks), out(8 * blocks);
  for (auto _ : state) {
    for (std::size_t b = 0; b < blocks; ++b) krv::Cast5Encrypt(&ks, &in[8 * b], &out[8 * b]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 8 * blocks));
}
BENCHMARK(BM_Cast5EncryptSingle)->Arg(64)->Arg(4096);

void BM_Cast5EncryptBlocks(benchmark::State& state) {
  const krv::Cast5KeySchedule ks = BenchKey();
  const std::size_t blocks = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> in = RandomBytes(8 * blocks), out(8 * blocks);
  for (auto _ : state) {
    krv::Cast5EncryptBlocks(&ks, in.data(), out.data(), blocks);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 8 * blocks));
}
// 62: the ciphertext blocks of a sector that feed its keystream; 2: the
// first half's starting register.
BENCHMARK(BM_Cast5EncryptBlocks)->Arg(2)->Arg(62)->Arg(64)->Arg(4096);

void BM_DecryptSector(benchmark::State& state) {
  const krv::Cast5KeySchedule ks = BenchKey();
  krv::ArchiveTrailer trailer{};
  const std::vector<std::uint8_t> salt = RandomBytes(8);
  std::memcpy(trailer.bytes + krv::ArchiveTrailer::kSalt, salt.data(), 8);
  const std::size_t sectors = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> cipher = RandomBytes(krv::kSectorSize * sectors);
  std::vector<std::uint8_t> plain(krv::kSectorSize);
  for (auto _ : state) {
    for (std::size_t s = 0; s < sectors; ++s) {
      krv::DecryptSector(trailer.salt(), &ks, static_cast<std::uint32_t>(s),
                         &cipher[krv::kSectorSize * s], plain.data());
      benchmark::DoNotOptimize(plain.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * krv::kSectorSize * sectors));
}
// One sector in L1, and 2 MiB of sectors as the reader sees them.
BENCHMARK(BM_DecryptSector)->Arg(1)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
