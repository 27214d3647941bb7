// The archive writer against the reader's own primitives: what it writes
// must come back through DecryptSector, VerifyPassphrase and LoadTrailer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/trailer.h"
#include "crypto/cast5.h"
#include "crypto/key_derivation.h"
#include "crypto/sector_cipher.h"
#include "tools/archive_writer.h"
#include "tools/entry_stream_builder.h"
#include "tools/file_bytes.h"
#include "tools/krvpack_command.h"
#include "tools/payload_encryptor.h"
#include "tools/trailer_builder.h"
#include "tools/zlib_stream.h"

namespace fs = std::filesystem;

namespace krv {
namespace {

// Seeded and deterministic: the same seed always gives the same bytes. That is what lets
// ExpectedStream rebuild x.dat and the stub check match the files SetUp wrote. Each byte is the
// low 8 bits of one generator output.
Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(gen());
  return b;
}

// A zero-filled trailer with only its 8 salt bytes set, which is all the sector functions read
// from it; salt must hold at least 8 bytes.
ArchiveTrailer TrailerWithSalt(const Bytes& salt) {
  ArchiveTrailer t{};
  std::memcpy(t.bytes + ArchiveTrailer::kSalt, salt.data(), 8);
  return t;
}

// A CAST5 key schedule set straight from 16 seeded random bytes, with no passphrase derivation
// involved.
struct TestKey {
  Cast5KeySchedule ks{};
  explicit TestKey(std::uint32_t seed) { Cast5SetKey(&ks, RandomBytes(16, seed).data()); }
};

// Packs 16 bytes into four little-endian 32-bit words: bytes 01 02 03 04 give word 0x04030201.
void LoadRegister(const std::uint8_t* bytes, std::uint32_t reg[4]) {
  for (int w = 0; w < 4; ++w)
    reg[w] = static_cast<std::uint32_t>(bytes[4 * w]) |
             static_cast<std::uint32_t>(bytes[4 * w + 1]) << 8 |
             static_cast<std::uint32_t>(bytes[4 * w + 2]) << 16 |
             static_cast<std::uint32_t>(bytes[4 * w + 3]) << 24;
}

// Deciphers every sector of an archive image and returns its first
// payloadLength plaintext bytes.
Bytes DecryptPayload(const Bytes& archive, const ArchiveTrailer& trailer,
                     const Cast5KeySchedule* key) {
  Bytes plain;
  const std::size_t begin = static_cast<std::size_t>(trailer.dataOffset());
  const std::size_t end = archive.size() - TrailerSize();
  std::uint8_t sector[kSectorSize];
  // Sector indexes count from 0 at the first payload sector, not from the start of the file, so a
  // stub in front does not shift them.
  std::uint32_t index = 0;
  // Runs from dataOffset up to the trailer in whole sectors; the archive-size check in the krvpack
  // test establishes that this span is a whole number of sectors.
  for (std::size_t at = begin; at < end; at += kSectorSize, ++index) {
    DecryptSector(trailer.salt(), key, index, archive.data() + at, sector);
    plain.insert(plain.end(), sector, sector + kSectorSize);
  }
  // Cuts the random padding of the last sector, e.g. a 1300-byte payload decrypts to 1536 bytes
  // and keeps 1300.
  plain.resize(static_cast<std::size_t>(trailer.payloadLength()));
  return plain;
}

// The expected bytes give the layout. A directory is size -1 as 8 little-endian bytes followed by
// its NUL-terminated path. A file is its size, its path and then its contents. The empty file "e"
// is size 0 with no content bytes, and "d/f" keeps the slash it was given.
TEST(EntryStreamBuilder, WritesEntriesAndRawPieces) {
  EntryStreamBuilder s;
  s.AddDirectory("d");
  s.AddFile("d/f", std::string("abc"));
  s.AddFile("e", std::string());
  const Bytes entries = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'd', 0,
                         3,    0,    0,    0,    0,    0,    0,    0,    'd', '/',
                         'f',  0,    'a',  'b',  'c',  0,    0,    0,    0,   0,
                         0,    0,    0,    'e',  0};
  EXPECT_EQ(s.bytes(), entries);

  // The raw appenders write exactly what they get. -2 becomes FE FF..FF, and 0x0102030405060708
  // becomes 08 07 .. 01. The path keeps "..", the drive colon and the 0xE9 byte, followed by a
  // NUL. The raw piece keeps its embedded NUL.
  EntryStreamBuilder raw;
  raw.AppendSize(-2);
  raw.AppendSize(0x0102030405060708);
  raw.AppendPath("..\\C:\xE9");
  raw.AppendRaw(std::string("x\0y", 3));
  const Bytes pieces = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8,   7,   6,
                        5,    4,    3,    2,    1,    '.',  '.',  '\\', 'C', ':', 0xE9,
                        0,    'x',  0,    'y'};
  EXPECT_EQ(raw.bytes(), pieces);
}

TEST(ZlibStream, RoundTripsAtEveryLevelAndRejectsDamage) {
  Bytes text;
  // 20000 bytes of a repeating 13-character phrase, which compress well, followed by 5000 random
  // bytes, which barely compress.
  for (int i = 0; i < 20000; ++i) text.push_back(static_cast<std::uint8_t>("entry stream "[i % 13]));
  const Bytes noise = RandomBytes(5000, 7);
  text.insert(text.end(), noise.begin(), noise.end());

  for (int level = 0; level <= 9; ++level) {
    // Each level is also run on empty input, which must still give a valid, decodable zlib stream.
    for (const Bytes& in : {text, Bytes()}) {
      Bytes packed, unpacked;
      ASSERT_TRUE(DeflateBytes(in, level, packed)) << level;
      ASSERT_GE(packed.size(), 2u);
      // The zlib header rules: the low nibble of the first byte names deflate (8), and the first
      // two bytes read as a big-endian number must be a multiple of 31.
      EXPECT_EQ(packed[0] & 0x0F, 8) << "deflate method, zlib header";
      EXPECT_EQ((packed[0] * 256 + packed[1]) % 31, 0) << "zlib header check";
      ASSERT_TRUE(InflateBytes(packed, unpacked)) << level;
      EXPECT_EQ(unpacked, in) << level;
      if (!in.empty()) {
        // Level 0 stores the data, so the header, block headers and Adler-32 make the output
        // larger than the 25000 input bytes.
        if (level == 0) {
          EXPECT_GT(packed.size(), in.size());
        }
        // At level 9 the repeated text shrinks to almost nothing and the 5000 random bytes stay
        // near 5000, well under half of 25000.
        if (level == 9) {
          EXPECT_LT(packed.size(), in.size() / 2);
        }
      }
    }
  }

  Bytes out;
  // Levels outside 0 to 9 are refused.
  EXPECT_FALSE(DeflateBytes(text, -1, out));
  EXPECT_FALSE(DeflateBytes(text, 10, out));
  Bytes packed;
  ASSERT_TRUE(DeflateBytes(text, 6, packed));
  // The last byte of the stream belongs to the trailing Adler-32, so dropping it leaves the stream
  // incomplete.
  Bytes cut(packed.begin(), packed.end() - 1);
  EXPECT_FALSE(InflateBytes(cut, out)) << "missing Adler-32 byte";
  Bytes extra = packed;
  extra.push_back(0);
  EXPECT_FALSE(InflateBytes(extra, out)) << "bytes after the stream";
}

TEST(SectorEncryptor, DecryptSectorGivesBackThePlaintext) {
  const TestKey key(1);
  const ArchiveTrailer trailer = TrailerWithSalt(RandomBytes(8, 2));
  const Bytes plain = RandomBytes(kSectorSize, 3);
  // The index must change the ciphertext. The largest index is included because index + 1 then
  // wraps to 0 in 32 bits, which still has to decrypt to something different.
  const std::uint32_t indexes[] = {0, 1, 2, 1000, 4294967280u, 4294967295u};
  std::vector<Bytes> ciphers;
  for (std::uint32_t index : indexes) {
    Bytes cipher(kSectorSize), back(kSectorSize);
    EncryptSector(trailer.salt(), &key.ks, index, plain.data(), cipher.data());
    DecryptSector(trailer.salt(), &key.ks, index, cipher.data(), back.data());
    EXPECT_EQ(back, plain) << "index " << index;
    DecryptSector(trailer.salt(), &key.ks, index + 1, cipher.data(), back.data());
    EXPECT_NE(back, plain) << "index " << index << " decrypted as the next sector";
    // The plaintext, key and salt stay the same, so all six ciphertexts differ only because of the
    // index.
    for (const Bytes& other : ciphers) EXPECT_NE(other, cipher) << "index " << index;
    ciphers.push_back(cipher);
  }
}

// The stored form step by step, checked with the half-sector primitive alone:
// bytes 504-511 are whitened with the checksum, the first half starts from
// them and their complements, the second half from ciphertext bytes 240-255.
TEST(SectorEncryptor, StoredFormOfAZeroSector) {
  const TestKey key(4);
  // Zero salt and zero plaintext, so the expected whitened bytes for indexes 0 and 1 are the only
  // inputs that vary.
  const ArchiveTrailer trailer = TrailerWithSalt(Bytes(8, 0));
  const Bytes zero(kSectorSize, 0);
  const struct {
    std::uint32_t index;
    std::uint8_t whitened[8];
  } cases[] = {{0, {0, 0, 0, 0, 0, 0, 0, 0}}, {1, {0x7F, 0, 0, 0, 1, 0, 0, 0}}};
  for (const auto& c : cases) {
    // plain is prefilled with 0xAA, so any byte the half-sector decryption fails to write shows up
    // as a mismatch.
    Bytes cipher(kSectorSize), plain(kSectorSize, 0xAA);
    EncryptSector(trailer.salt(), &key.ks, c.index, zero.data(), cipher.data());

    std::uint32_t reg[4];
    // The second half starts from the last 16 ciphertext bytes of the first half.
    LoadRegister(cipher.data() + 240, reg);
    DecryptHalfSector(&key.ks, reg, cipher.data() + 256, plain.data() + 256, 16);
    EXPECT_EQ(0, std::memcmp(plain.data() + 504, c.whitened, 8)) << "index " << c.index;
    // Once the checksum whitening is set aside, the rest of the second half must decrypt to zeros.
    EXPECT_EQ(Bytes(plain.begin() + 256, plain.begin() + 504), Bytes(248, 0));

    std::uint8_t first[16];
    // The first half's starting register is the 8 whitened bytes followed by their bitwise
    // complements, e.g. 0x7F is paired with 0x80.
    for (int i = 0; i < 8; ++i) {
      first[i] = c.whitened[i];
      first[8 + i] = static_cast<std::uint8_t>(~c.whitened[i]);
    }
    LoadRegister(first, reg);
    DecryptHalfSector(&key.ks, reg, cipher.data(), plain.data(), 16);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 256), Bytes(256, 0)) << "index " << c.index;
  }
}

TEST(SectorEncryptor, PayloadDecryptsSectorBySectorWithRandomPadding) {
  const TestKey key(5);
  const ArchiveTrailer trailer = TrailerWithSalt(RandomBytes(8, 6));
  const struct {
    std::size_t size;
    std::size_t sectors;
  } cases[] = {{0, 0}, {1, 1}, {511, 1}, {512, 1}, {1024, 2}, {1300, 3}};
  for (const auto& c : cases) {
    const Bytes payload = RandomBytes(c.size, 8);
    Bytes first, second;
    // Encrypting the same payload twice shows whether the padding is freshly random each time.
    ASSERT_TRUE(EncryptPayload(trailer, &key.ks, payload, first));
    ASSERT_TRUE(EncryptPayload(trailer, &key.ks, payload, second));
    ASSERT_EQ(first.size(), c.sectors * kSectorSize) << c.size;
    ASSERT_EQ(second.size(), first.size());

    Bytes plainA, plainB;
    for (std::size_t s = 0; s < c.sectors; ++s) {
      std::uint8_t a[kSectorSize], b[kSectorSize];
      DecryptSector(trailer.salt(), &key.ks, static_cast<std::uint32_t>(s), first.data() + s * kSectorSize, a);
      DecryptSector(trailer.salt(), &key.ks, static_cast<std::uint32_t>(s), second.data() + s * kSectorSize, b);
      plainA.insert(plainA.end(), a, a + kSectorSize);
      plainB.insert(plainB.end(), b, b + kSectorSize);
    }
    EXPECT_EQ(Bytes(plainA.begin(), plainA.begin() + c.size), payload) << c.size;
    EXPECT_EQ(Bytes(plainB.begin(), plainB.begin() + c.size), payload) << c.size;
    const std::size_t padding = first.size() - c.size;
    // The 511-byte case has only one padding byte, so it takes neither branch.
    if (padding >= 8) {
      // Two random fills of a single byte agree one time in 256; eight bytes
      // make a false alarm practically impossible.
      EXPECT_NE(Bytes(plainA.begin() + c.size, plainA.end()),
                Bytes(plainB.begin() + c.size, plainB.end()))
          << "padding of " << c.size << " repeats";
      // Random padding in the last sector also makes the whole ciphertext differ between the two
      // runs.
      EXPECT_NE(first, second);
    } else if (padding == 0) {
      // With no padding, nothing random enters, so the two encryptions must match byte for byte.
      EXPECT_EQ(first, second) << "full sectors are deterministic";
    }
  }
}

TEST(TrailerBuilder, CheckValueVerifiesOnlyTheRightPassphrase) {
  const struct {
    std::uint16_t count;
    const char* passphrase;
  } cases[] = {{0, "Secret"}, {1, "Secret"}, {255, "Secret"}, {256, "Secret"},
               {257, "Secret"}, {300, ""},   {65535, "Secret"}};
  const char* const others[] = {"secret", "Secret ", "", "Secret\xE9"};
  for (const auto& c : cases) {
    TrailerSettings settings;
    settings.iterationCount = c.count;
    settings.useGivenSalt = true;
    std::memcpy(settings.salt, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    std::memcpy(settings.reserved, "RESERVED", 8);
    settings.dataOffset = 4096;
    settings.payloadLength = 0x123456789;
    ArchiveTrailer trailer;
    WriterKey writerKey;
    // Every trailer field must come back unchanged through the reader's accessors, and the key the
    // writer encrypts with must equal the key the reader derives.
    ASSERT_TRUE(BuildTrailer(c.passphrase, settings, trailer, writerKey));

    EXPECT_EQ(0, std::memcmp(trailer.bytes, "QELSDA", 6));
    EXPECT_EQ(trailer.dataOffset(), 4096);
    EXPECT_EQ(trailer.payloadLength(), 0x123456789);
    EXPECT_EQ(0, std::memcmp(trailer.bytes + ArchiveTrailer::kReserved, "RESERVED", 8));
    EXPECT_EQ(0, std::memcmp(trailer.salt(), settings.salt, 8));
    EXPECT_EQ(trailer.iterationCount(), c.count);

    Cast5KeySchedule* key = nullptr;
    ASSERT_EQ(VerifyPassphrase(c.passphrase, &key, trailer.keyDerivation()), PassphraseVerdict::Right) << c.count;
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(0, std::memcmp(key, writerKey.get(), sizeof *key)) << "payload key differs";
    FreeArchiveKey(key);
    for (const char* other : others) {
      // Skips a near-miss that is this case's own passphrase, such as "" for the count-300 case.
      if (std::string(other) == c.passphrase) continue;
      key = nullptr;
      // With no iterations the digest covers the salt alone.
      EXPECT_EQ(VerifyPassphrase(other, &key, trailer.keyDerivation()) == PassphraseVerdict::Right,
                c.count == 0)
          << c.count << " '" << other << "'";
      FreeArchiveKey(key);
    }
  }
}

// Without useGivenSalt each build draws a new salt, so the check value differs too even for the
// same passphrase.
TEST(TrailerBuilder, RandomSaltIsFreshEachTime) {
  TrailerSettings settings;
  settings.iterationCount = 10;
  ArchiveTrailer a, b;
  WriterKey ka, kb;
  ASSERT_TRUE(BuildTrailer("pw", settings, a, ka));
  ASSERT_TRUE(BuildTrailer("pw", settings, b, kb));
  EXPECT_NE(0, std::memcmp(a.salt(), b.salt(), 8));
  EXPECT_NE(0, std::memcmp(a.checkValue(), b.checkValue(), 8));
  Cast5KeySchedule* key = nullptr;
  EXPECT_EQ(VerifyPassphrase("pw", &key, b.keyDerivation()), PassphraseVerdict::Right);
  FreeArchiveKey(key);
}

// A small tree on disk, packed by the krvpack command in-process.
class KrvpackTest : public ::testing::Test {
 protected:
  // A root unique to each test, built from the test name and a random number. It holds a tree with
  // a UTF-8-named file, an empty file, an empty directory and a nested file, plus top.txt and
  // stub.exe outside the tree.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("krvpack_" + std::string(info->name()) + "_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "in" / "tree" / "sub" / "deep");
    fs::create_directories(root_ / "in" / "tree" / "emptydir");
    fs::create_directories(root_ / "other");
    Put(root_ / "in" / "tree" / "a.txt", Text("hello\n"));
    Put(root_ / "in" / "tree" / fs::u8path("caf\xC3\xA9.txt"), Text("accent"));
    Put(root_ / "in" / "tree" / "empty.bin", Bytes());
    Put(root_ / "in" / "tree" / "sub" / "deep" / "x.dat", RandomBytes(3000, 9));
    Put(root_ / "other" / "top.txt", Text("top"));
    Put(root_ / "stub.exe", RandomBytes(3000, 10));
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(root_, ec);
  }

  static Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
  static void Put(const fs::path& p, const Bytes& b) { ASSERT_TRUE(WriteFileBytes(p, b)); }
  std::string P(const char* rel) const { return (root_ / rel).string(); }

  // The entry stream the tree and top.txt must give.
  static Bytes ExpectedStream() {
    EntryStreamBuilder s;
    s.AddDirectory("tree");
    s.AddFile("tree\\a.txt", std::string("hello\n"));
    s.AddFile("tree\\caf\xE9.txt", std::string("accent"));
    s.AddFile("tree\\empty.bin", std::string());
    s.AddDirectory("tree\\emptydir");
    s.AddDirectory("tree\\sub");
    s.AddDirectory("tree\\sub\\deep");
    s.AddFile("tree\\sub\\deep\\x.dat", RandomBytes(3000, 9));
    s.AddFile("top.txt", std::string("top"));
    return s.bytes();
  }

  // Clears err_ first so each check sees only this run's messages; by default the asker reports
  // that there is no terminal.
  int Run(const std::vector<std::string>& args, PassphraseAsker ask = NoTerminal) {
    err_.str("");
    return KrvpackMain(args, ask, err_);
  }
  static bool NoTerminal(const char*, std::string&) { return false; }

  fs::path root_;
  std::ostringstream err_;
};

// What a POSIX terminal hands over for "pässword", and its archive form.
#ifdef _WIN32
const char kTypedPassphrase[] = "p\xE4ssword";
#else
// On POSIX the terminal gives UTF-8; the archive must hash the single-byte 0xE4 form instead.
const char kTypedPassphrase[] = "p\xC3\xA4ssword";
#endif
const char kArchivePassphrase[] = "p\xE4ssword";

TEST_F(KrvpackTest, PacksATreeIntoDetachedAndStubbedArchives) {
  const Bytes stub = RandomBytes(3000, 10);
  const struct {
    const char* archive;
    std::vector<std::string> extra;
    std::size_t stubSize;
    std::uint16_t iterations;
  } cases[] = {
      {"plain.vxa", {}, 0, 65535},
      {"sda.exe", {"--stub", P("stub.exe"), "--iterations", "300", "--level", "0"}, stub.size(), 300},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--passphrase", kTypedPassphrase};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), {P(c.archive), P("in/tree/"), P("other/top.txt")});
    ASSERT_EQ(Run(args), kKrvpackOk) << err_.str();

    ArchiveTrailer trailer;
    ASSERT_EQ(LoadTrailer(P(c.archive), trailer), TrailerLoad::Loaded) << c.archive;
    EXPECT_EQ(trailer.dataOffset(), static_cast<std::int32_t>(c.stubSize));
    EXPECT_EQ(trailer.iterationCount(), c.iterations);

    Bytes archive;
    ASSERT_TRUE(ReadFileBytes(root_ / c.archive, archive));
    // The file must be stub, whole sectors, trailer, e.g. a 1300-byte payload takes 3 sectors of
    // 512.
    const std::size_t sectors = (static_cast<std::size_t>(trailer.payloadLength()) + 511) / 512;
    ASSERT_EQ(archive.size(), c.stubSize + sectors * 512 + TrailerSize());
    if (c.stubSize) {
      EXPECT_TRUE(std::equal(stub.begin(), stub.end(), archive.begin()));
    }

    Cast5KeySchedule* key = nullptr;
    // The UTF-8 bytes as typed must not open the archive, which shows the passphrase was converted
    // before hashing; a case change must fail too.
    EXPECT_EQ(VerifyPassphrase("p\xC3\xA4ssword", &key, trailer.keyDerivation()), PassphraseVerdict::Wrong) << "UTF-8 bytes hashed";
    EXPECT_EQ(VerifyPassphrase("P\xE4ssword", &key, trailer.keyDerivation()), PassphraseVerdict::Wrong);
    // Wrong verdicts leave key null.
    EXPECT_EQ(key, nullptr);
    ASSERT_EQ(VerifyPassphrase(kArchivePassphrase, &key, trailer.keyDerivation()), PassphraseVerdict::Right);
    const Bytes compressed = DecryptPayload(archive, trailer, key);
    FreeArchiveKey(key);
    Bytes stream;
    ASSERT_TRUE(InflateBytes(compressed, stream)) << c.archive;
    EXPECT_EQ(stream, ExpectedStream()) << c.archive;
  }
}

TEST_F(KrvpackTest, AsksTwiceWhenNoPassphraseIsGiven) {
  // calls is static so the captureless lambdas can reach it.
  static int calls;
  calls = 0;
  const PassphraseAsker same = [](const char*, std::string& line) {
    ++calls;
    line = "typed";
    return true;
  };
  const PassphraseAsker differ = [](const char*, std::string& line) {
    line = ++calls == 1 ? "typed" : "typo";
    return true;
  };
  // With no --passphrase the asker is called twice, and the two answers must match.
  ASSERT_EQ(Run({P("asked.vxa"), P("other")}, same), kKrvpackOk) << err_.str();
  EXPECT_EQ(calls, 2);
  ArchiveTrailer trailer;
  ASSERT_EQ(LoadTrailer(P("asked.vxa"), trailer), TrailerLoad::Loaded);
  Cast5KeySchedule* key = nullptr;
  EXPECT_EQ(VerifyPassphrase("typed", &key, trailer.keyDerivation()), PassphraseVerdict::Right);
  FreeArchiveKey(key);

  calls = 0;
  EXPECT_EQ(Run({P("typo.vxa"), P("other")}, differ), kKrvpackFailed);
  EXPECT_NE(err_.str().find("do not match"), std::string::npos);
  // No passphrase given and no terminal: the run fails, and neither failed run leaves an archive
  // behind.
  EXPECT_EQ(Run({P("none.vxa"), P("other")}), kKrvpackFailed);
  EXPECT_FALSE(fs::exists(root_ / "typo.vxa"));
  EXPECT_FALSE(fs::exists(root_ / "none.vxa"));
}

TEST_F(KrvpackTest, RejectsBadArgumentsAndMissingInputs) {
  const std::string out = P("out.vxa"), in = P("other");
  // Each is a usage error: no arguments, no input, a missing value, a level or iteration count out
  // of range, empty or with trailing junk, or an unknown option.
  const std::vector<std::string> usage[] = {
      {},
      {"--passphrase", "x", out},
      {"--passphrase"},
      {"--passphrase", "x", "--level", "10", out, in},
      {"--passphrase", "x", "--level", "", out, in},
      {"--passphrase", "x", "--iterations", "65536", out, in},
      {"--passphrase", "x", "--iterations", "-1", out, in},
      {"--passphrase", "x", "--iterations", "12a", out, in},
      {"--passphrase", "x", "--verbose", out, in},
  };
  for (const auto& args : usage) {
    EXPECT_EQ(Run(args), kKrvpackUsage) << args.size();
    EXPECT_NE(err_.str().find("Usage: krvpack"), std::string::npos);
  }
  // No iterations: any passphrase would open the archive.
  EXPECT_EQ(Run({"--passphrase", "x", "--iterations", "0", out, in}), kKrvpackUsage);
  EXPECT_NE(err_.str().find("--iterations 0 would let any passphrase open the archive"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(out));
  // Failures after parsing, namely a missing input, a missing stub, or a missing file after a good
  // input, must not leave a partial archive.
  const std::vector<std::string> failing[] = {
      {"--passphrase", "x", out, P("missing")},
      {"--passphrase", "x", "--stub", P("missing.exe"), out, in},
      {"--passphrase", "x", out, in, P("other/missing.txt")},
  };
  for (const auto& args : failing) {
    EXPECT_EQ(Run(args), kKrvpackFailed) << err_.str();
    EXPECT_FALSE(fs::exists(out)) << err_.str();
  }
}

TEST_F(KrvpackTest, PassphraseLengthLimits) {
  // Bytes counted in the archive's code page: 259 "\xE4" typed as UTF-8 are
  // 518 command-line bytes but 259 archive bytes.
#ifdef _WIN32
  const std::string umlaut = "\xE4";
#else
  const std::string umlaut = "\xC3\xA4";
#endif
  std::string umlauts;
  for (int i = 0; i < 259; ++i) umlauts += umlaut;
  const struct {
    std::string passphrase;
    int status;
    bool warned;
  } cases[] = {
      {std::string(255, 'p'), kKrvpackOk, false},
      {std::string(256, 'p'), kKrvpackOk, true},
      {umlauts, kKrvpackOk, true},
      {std::string(260, 'p'), kKrvpackUsage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passphrase.size());
    fs::remove(root_ / "long.vxa");
    EXPECT_EQ(Run({"--passphrase", c.passphrase, P("long.vxa"), P("other")}), c.status);
    EXPECT_EQ(err_.str().find("warning: the passphrase has") != std::string::npos, c.warned)
        << err_.str();
    EXPECT_EQ(fs::exists(root_ / "long.vxa"), c.status == kKrvpackOk);
  }
  // err_ still holds the output of the last case, the refused 260-byte passphrase.
  EXPECT_NE(err_.str().find("at most 259"), std::string::npos) << err_.str();
  // Typed at the terminal: refused as a failure, not a usage error.
  const PassphraseAsker tooLong = [](const char*, std::string& line) {
    line.assign(260, 'q');
    return true;
  };
  // A passphrase that is too long and was typed at the terminal is a failure, not a usage error,
  // and no archive is written.
  EXPECT_EQ(Run({P("typed.vxa"), P("other")}, tooLong), kKrvpackFailed);
  EXPECT_FALSE(fs::exists(root_ / "typed.vxa"));
}

#ifndef _WIN32
TEST_F(KrvpackTest, StubbedArchiveGetsTheStubsPermissions) {
  for (const fs::perms mode : {fs::perms(0755), fs::perms(0700), fs::perms(0640)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(root_ / "stub.exe", mode);
    fs::remove(root_ / "sda.exe");
    ASSERT_EQ(Run({"--passphrase", "x", "--stub", P("stub.exe"), P("sda.exe"), P("other")}),
              kKrvpackOk)
        << err_.str();
    // The stub's mode bits carry over to the archive, compared through perms::all.
    EXPECT_EQ(fs::status(root_ / "sda.exe").permissions() & fs::perms::all, mode);
  }
}

TEST_F(KrvpackTest, RefusesNamesWithoutAWindows1252Form) {
  // A file name whose bytes have no Windows-1252 form makes the whole run fail without writing the
  // archive.
  Put(root_ / "other" / "\xE6\x97\xA5.txt", Text("x"));
  EXPECT_EQ(Run({"--passphrase", "x", P("out.vxa"), P("other")}), kKrvpackFailed);
  EXPECT_NE(err_.str().find("Windows-1252"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "out.vxa"));
}
#endif

}  // namespace
}  // namespace krv
