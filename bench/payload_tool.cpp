// The stages of an extraction taken apart, for the benchmark:
//
//   krv_payload_tool stream  <archive> <passphrase> <out.zlib>
//       deciphers the payload and writes the zlib stream it holds
//   krv_payload_tool decrypt <archive> <passphrase>
//       sector decryption alone over the whole payload (output discarded)
//   krv_payload_tool inflate <in.zlib> <out>
//       zlib inflate alone, large buffers, output written to a file
//
// Exit status 0 on success, 1 on any failure (with a line on stderr).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/trailer.h"
#include "crypto/key_derivation.h"
#include "crypto/sector_cipher.h"

namespace {

constexpr std::size_t kChunk = 1 << 20;  // a multiple of the sector size

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct KeyFreer {
  void operator()(krv::Cast5KeySchedule* key) const { krv::FreeArchiveKey(key); }
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "krv_payload_tool: %s\n", what.c_str());
  return 1;
}

bool CloseChecked(FilePtr& f) { return std::fclose(f.release()) == 0; }

// Reads the payload in large chunks and deciphers it sector by sector; `out`
// (may be null) receives exactly payloadLength plaintext bytes.
int DecipherPayload(const char* archivePath, const char* passphrase, std::FILE* out) {
  krv::ArchiveTrailer trailer;
  if (krv::LoadTrailer(archivePath, trailer) != krv::TrailerLoad::Loaded) {
    return Fail(std::string("not an archive: ") + archivePath);
  }
  krv::Cast5KeySchedule* rawKey = nullptr;
  if (krv::VerifyPassphrase(passphrase, &rawKey, trailer.keyDerivation()) !=
      krv::PassphraseVerdict::Right)
    return Fail("wrong passphrase");
  const std::unique_ptr<krv::Cast5KeySchedule, KeyFreer> key(rawKey);
  FilePtr in(std::fopen(archivePath, "rb"));
  if (!in || trailer.dataOffset() < 0 || trailer.payloadLength() < 0 ||
      std::fseek(in.get(), trailer.dataOffset(), SEEK_SET) != 0) {
    return Fail(std::string("cannot read the payload of ") + archivePath);
  }
  std::vector<std::uint8_t> cipher(kChunk), plain(kChunk);
  std::uint64_t left = static_cast<std::uint64_t>(trailer.payloadLength());
  std::uint32_t sector = 0;
  while (left > 0) {
    const std::size_t want = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
    const std::size_t sectors = (want + krv::kSectorSize - 1) / krv::kSectorSize;
    // Whole sectors as stored; as in the reader, a short final sector is
    // completed with zeros.
    const std::size_t got = std::fread(cipher.data(), 1, sectors * krv::kSectorSize, in.get());
    if (got < want) return Fail("archive ends early");
    std::memset(cipher.data() + got, 0, sectors * krv::kSectorSize - got);
    for (std::size_t s = 0; s < sectors; ++s, ++sector) {
      krv::DecryptSector(trailer.salt(), key.get(), sector, &cipher[s * krv::kSectorSize],
                         &plain[s * krv::kSectorSize]);
    }
    if (out && std::fwrite(plain.data(), 1, want, out) != want) return Fail("write failed");
    left -= want;
  }
  return 0;
}

int Stream(const char* archivePath, const char* passphrase, const char* outPath) {
  FilePtr out(std::fopen(outPath, "wb"));
  if (!out) return Fail(std::string("cannot create ") + outPath);
  const int rc = DecipherPayload(archivePath, passphrase, out.get());
  if (rc != 0) return rc;
  return CloseChecked(out) ? 0 : Fail("write failed");
}

int Inflate(const char* inPath, const char* outPath) {
  FilePtr in(std::fopen(inPath, "rb"));
  FilePtr out(std::fopen(outPath, "wb"));
  if (!in || !out) return Fail("cannot open the input or create the output");
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Fail("inflateInit failed");
  std::vector<unsigned char> inBuf(kChunk), outBuf(4 * kChunk);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0) {
      zs.avail_in = static_cast<uInt>(std::fread(inBuf.data(), 1, inBuf.size(), in.get()));
      zs.next_in = inBuf.data();
      if (zs.avail_in == 0) break;  // input ended inside the stream
    }
    zs.next_out = outBuf.data();
    zs.avail_out = static_cast<uInt>(outBuf.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    const std::size_t have = outBuf.size() - zs.avail_out;
    if (std::fwrite(outBuf.data(), 1, have, out.get()) != have) {
      inflateEnd(&zs);
      return Fail("write failed");
    }
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return Fail("damaged or truncated zlib stream");
  return CloseChecked(out) ? 0 : Fail("write failed");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "stream" && argc == 5) return Stream(argv[2], argv[3], argv[4]);
  if (command == "decrypt" && argc == 4) return DecipherPayload(argv[2], argv[3], nullptr);
  if (command == "inflate" && argc == 4) return Inflate(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: krv_payload_tool stream <archive> <passphrase> <out.zlib>\n"
               "       krv_payload_tool decrypt <archive> <passphrase>\n"
               "       krv_payload_tool inflate <in.zlib> <out>\n");
  return 2;
}
