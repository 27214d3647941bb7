"""An archive writer and reader written apart from the project's code.

It shares nothing with krvpack or krvreader: SHA-1 and deflate come from
Python's hashlib and zlib, the CAST5 block cipher from OpenSSL through the
python3-cryptography package. It exists so that a fault made the same way in
our writer and our reader (a byte order, a cipher table, the iteration count,
a detail of the sector checksum) cannot pass unseen.

The format, as this script understands it:

* The file ends in a 44-byte trailer, little-endian numbers: the six ASCII
  bytes QELSDA, the signed 32-bit offset of the first enciphered sector, the
  signed 64-bit length of the compressed payload, 8 bytes nobody reads, an
  8-byte salt, the unsigned 16-bit iteration count and an 8-byte check value.
* Key: SHA-1 over the salt followed, count times, by the passphrase bytes and
  one counter byte that starts at 0 and wraps after 255. The first 16 digest
  bytes are the CAST5 key; the check value is the first 8 digest bytes
  enciphered with that key.
* Payload: a zlib stream (header and Adler-32) cut into 512-byte sectors,
  numbered from 0, the last one padded. Before a sector is enciphered its
  last 8 bytes are whitened: bytes 0-503 are read as 126 little-endian 32-bit
  words and summed, three words a step, into a running value that starts at
  the upper salt word plus the sector number, and two more sums; the final
  running value and the sum of the three totals are XORed into the last two
  words. Each half of the sector is then enciphered 16 bytes at a time: the
  two 8-byte halves of a 16-byte register are each enciphered, XORed into the
  next 16 bytes, and the ciphertext becomes the register. The first half
  starts from the whitened last 8 bytes and their complement, the second
  half from the first half's last 16 ciphertext bytes.
* The decompressed stream is a run of entries: a signed 64-bit little-endian
  size (-1 a directory, 0 an empty file, n a file of n bytes), the path in
  Windows-1252 ended by a NUL ('/' or '\\' between components), then the n
  data bytes. A size below -1 takes every byte to the end of the stream.

Run as a program it remakes the fixtures of this directory:

    python3 tests/golden/golden_archive.py remake tests/golden/fixtures
"""
import hashlib
import json
import os
import random
import struct
import sys
import warnings
import zlib

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import CAST5
except ImportError:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        from cryptography.hazmat.primitives.ciphers.algorithms import CAST5
from cryptography.hazmat.primitives.ciphers import Cipher, modes

MAGIC = b"QELSDA"
TRAILER = struct.Struct("<6siq8s8sH8s")
SECTOR = 512
DEFAULT_ITERATIONS = 65535


class FormatError(Exception):
    pass


class BlockCipher:
    def __init__(self, key):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            self._ecb = Cipher(CAST5(key), modes.ECB()).encryptor()

    def encrypt(self, block):
        return self._ecb.update(block)


def derive(passphrase, salt, iterations):
    """(cipher, check value) for a passphrase given as bytes."""
    message = bytearray(salt)
    for i in range(iterations):
        message += passphrase
        message.append(i % 256)
    digest = hashlib.sha1(bytes(message)).digest()
    cipher = BlockCipher(digest[:16])
    return cipher, cipher.encrypt(digest[:8])


def whitening(plain, salt, index):
    """The 8 bytes XORed into bytes 504-511 of a plaintext sector."""
    lo, hi = struct.unpack("<II", salt)
    words = struct.unpack("<126I", plain[:504])
    mask = 0xFFFFFFFF
    run, second, t1, t2 = (hi + index) & mask, (lo + index) & mask, 0, 0
    for k in range(0, 126, 3):
        run = (run + words[k]) & mask
        second = (second + run) & mask
        run = (run + words[k + 1]) & mask
        t1 = (t1 + run) & mask
        run = (run + words[k + 2]) & mask
        t2 = (t2 + run) & mask
    return struct.pack("<II", (second + t1 + t2) & mask, run)


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def feedback(cipher, register, data, decrypt):
    """One half sector through the 16-byte feedback mode."""
    out = bytearray()
    for at in range(0, len(data), 16):
        stream = cipher.encrypt(register[:8]) + cipher.encrypt(register[8:])
        chunk = data[at:at + 16]
        result = xor(chunk, stream)
        out += result
        register = chunk if decrypt else result
    return bytes(out)


def complement(block):
    return bytes(b ^ 0xFF for b in block)


def encrypt_sector(cipher, salt, index, plain):
    plain = plain[:504] + xor(plain[504:], whitening(plain, salt, index))
    tail = plain[504:]
    first = feedback(cipher, tail + complement(tail), plain[:256], False)
    return first + feedback(cipher, first[240:], plain[256:], False)


def decrypt_sector(cipher, salt, index, data):
    second = feedback(cipher, data[240:256], data[256:], True)
    tail = second[248:]
    plain = feedback(cipher, tail + complement(tail), data[:256], True) + second
    return plain[:504] + xor(plain[504:], whitening(plain, salt, index))


def entry(size, path, data=b""):
    if isinstance(path, str):
        path = path.encode("cp1252")
    return struct.pack("<q", size) + path + b"\0" + data


def write_archive(stream, passphrase, salt, iterations=DEFAULT_ITERATIONS,
                  stub=b"", padding=b"\0"):
    """The bytes of an archive holding the entry stream (already made of
    entry() pieces), behind stub."""
    payload = zlib.compress(stream, 9)
    cipher, check = derive(passphrase, salt, iterations)
    sectors = bytearray()
    for index, at in enumerate(range(0, len(payload), SECTOR)):
        plain = payload[at:at + SECTOR]
        plain += (padding * SECTOR)[:SECTOR - len(plain)]
        sectors += encrypt_sector(cipher, salt, index, plain)
    trailer = TRAILER.pack(MAGIC, len(stub), len(payload), b"golden!\0", salt,
                           iterations, check)
    return stub + bytes(sectors) + trailer


def move_behind(stub, archive):
    """The archive's sectors and trailer behind another stub."""
    magic, offset, length, reserved, salt, count, check = TRAILER.unpack(archive[-44:])
    body = archive[offset:-44]
    return stub + body + TRAILER.pack(magic, len(stub), length, reserved, salt, count, check)


def read_archive(data, passphrase):
    """The entries of an archive: a list of (size field, path bytes, data)."""
    if len(data) < 44:
        raise FormatError("shorter than a trailer")
    magic, offset, length, _, salt, count, check = TRAILER.unpack(data[-44:])
    if magic != MAGIC:
        raise FormatError("no trailer")
    cipher, expected = derive(passphrase, salt, count)
    if expected != check:
        raise FormatError("wrong passphrase")
    payload = bytearray()
    index = 0
    while len(payload) < length:
        sector = data[offset + index * SECTOR:offset + (index + 1) * SECTOR]
        payload += decrypt_sector(cipher, salt, index, sector.ljust(SECTOR, b"\0"))
        index += 1
    stream = zlib.decompress(bytes(payload[:length]))
    entries, at = [], 0
    while at < len(stream):
        if at + 8 > len(stream):
            raise FormatError("stream ends inside a size")
        size = struct.unpack_from("<q", stream, at)[0]
        end = stream.index(b"\0", at + 8)
        path = stream[at + 8:end]
        at = end + 1
        take = len(stream) - at if size < -1 else max(size, 0)
        entries.append((size, path, stream[at:at + take]))
        at += take
    return entries


def tree_of(entries):
    """What extracting the entries leaves on disk: relative path (UTF-8,
    '/') -> None for a directory, else the file's bytes."""
    tree = {}
    for size, path, data in entries:
        parts = [p.decode("cp1252") for p in path.replace(b"\\", b"/").split(b"/") if p]
        for depth in range(1, len(parts)):
            tree["/".join(parts[:depth])] = None
        tree["/".join(parts)] = None if size == -1 else data
    return tree


def describe(tree):
    """A tree in the JSON form of expected.json."""
    return {path: ("dir" if data is None else hashlib.sha256(data).hexdigest())
            for path, data in sorted(tree.items())}


def tiny_executable(exit_code):
    """A minimal x86-64 Windows console program (no imports) whose entry
    point returns exit_code."""
    code = b"\xb8" + struct.pack("<I", exit_code) + b"\xc3"
    dos = b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40)
    coff = struct.pack("<HHIIIHH", 0x8664, 1, 0, 0, 0, 240, 0x0022)
    optional = struct.pack("<HBBIIIII", 0x20B, 0, 0, 0x200, 0, 0, 0x1000, 0x1000)
    optional += struct.pack("<QIIHHHHHHIIIIHHQQQQII", 0x140000000, 0x1000, 0x200,
                            6, 0, 0, 0, 6, 0, 0, 0x2000, 0x200, 0, 3, 0x8100,
                            0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += bytes(16 * 8)
    section = struct.pack("<8sIIIIIIHHI", b".text", len(code), 0x1000, 0x200, 0x200,
                          0, 0, 0, 0, 0x60000020)
    headers = (dos + b"PE\0\0" + coff + optional + section).ljust(0x200, b"\0")
    return headers + code.ljust(0x200, b"\0")


def fixture_streams():
    """The entry streams of the fixtures."""
    rnd = random.Random(15)
    noise = bytes(rnd.getrandbits(8) for _ in range(2600))
    text = "".join("line %d of the golden text\r\n" % i for i in range(120)).encode()
    tree = b"".join([
        entry(len(text), "readme.txt", text),
        entry(0, "empty.txt"),
        entry(-1, "empty folder"),
        entry(len(noise), "data/noise.bin", noise),
        entry(5, "docs\\caf\u00e9.txt", b"cr\xe8me"),
        entry(-1, "\u00dcbersicht"),
        entry(3, "\u00dcbersicht/\u20acuro \u00df\\na\u00efve.txt", b"\x80\x9f\xff"),
    ])
    tail = bytes(rnd.getrandbits(8) for _ in range(700))
    endless = entry(4, "first.txt", b"head") + entry(-2, "rest.bin") + tail
    wrap = entry(11, "wrapped.txt", b"counter 256")
    return tree, endless, tail, wrap


def fixtures():
    """name -> (archive bytes, [cases]); a case is the passphrase, the code
    the reader must end with and the tree it must leave."""
    tree, endless, tail, wrap = fixture_streams()
    salt = bytes.fromhex("5a17c0de0f15a11e")
    key = b"Golden Key 15"
    vxa = write_archive(tree, key, salt, padding=b"\xa5")
    sda = move_behind(tiny_executable(7), vxa)
    damaged = bytearray(vxa)
    damaged[5 * SECTOR + 100] ^= 0x20
    whole = tree_of(read_archive(vxa, key))
    return {
        "tree.vxa": (vxa, [(key, 0, whole), (b"golden key 15", -11500, {})]),
        "tree-sda.exe": (sda, [(key, 0, whole)]),
        "damaged.vxa": (bytes(damaged), [(key, -12000, {})]),
        "size-below-minus-one.vxa": (
            write_archive(endless, b"endless", salt[::-1]),
            [(b"endless", 0, {"first.txt": b"head", "rest.bin": tail})]),
        "iterations-300.vxa": (
            write_archive(wrap, b"wrap at 256", salt, iterations=300),
            [(b"wrap at 256", 0, tree_of([(11, b"wrapped.txt", b"counter 256")]))]),
    }


def remake(directory):
    os.makedirs(directory, exist_ok=True)
    expected = {}
    for name, (data, cases) in fixtures().items():
        with open(os.path.join(directory, name), "wb") as fh:
            fh.write(data)
        expected[name] = [{"passphrase": p.decode("ascii"), "code": code, "tree": describe(t)}
                          for p, code, t in cases]
    with open(os.path.join(directory, "expected.json"), "w") as fh:
        json.dump(expected, fh, indent=1, sort_keys=True)
        fh.write("\n")


def main(argv):
    if len(argv) == 3 and argv[1] == "remake":
        remake(argv[2])
        return 0
    if len(argv) == 4 and argv[1] == "list":
        with open(argv[2], "rb") as fh:
            entries = read_archive(fh.read(), argv[3].encode("cp1252"))
        for path, digest in describe(tree_of(entries)).items():
            print(digest, path)
        return 0
    sys.stderr.write("usage: golden_archive.py remake DIR | list ARCHIVE PASSPHRASE\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
