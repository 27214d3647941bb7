"""Entry paths that Windows resolves in surprising ways, extracted by the
real krvreader into an output directory nested inside a sentinel folder.
After every run nothing outside the output directory may have changed (nor
appeared on the C: drive or in the working directory); refused archives
leave the output directory as it was; the exit code is the documented one.

    hostile_archive_test.py --reader R --seal S [--launcher L]

With --launcher, R is krvreader.exe under Wine (full 32-bit codes).
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from extraction_e2e_test import Reader, entry, snapshot, write  # noqa: E402

OK = 0
BAD_PARAMS = -12000
BUFFER_TOO_SMALL = -11998
PASS = "hostile"
ARGS = None
MARK = "krv_hostile_%d" % os.getpid()

# (what, entry stream after a good file, expected code)
CASES = [
    ("parent, backslash", entry(3, "..\\" + MARK, b"bad"), BAD_PARAMS),
    ("parent, slash", entry(3, "../" + MARK, b"bad"), BAD_PARAMS),
    ("down and up twice", entry(3, "a\\..\\..\\" + MARK, b"bad"), BAD_PARAMS),
    ("three dots", entry(-1, "..."), BAD_PARAMS),
    ("dot dot blank", entry(3, ".. \\" + MARK, b"bad"), BAD_PARAMS),
    ("drive relative", entry(3, "C:" + MARK, b"bad"), BAD_PARAMS),
    ("drive absolute", entry(3, "C:\\" + MARK, b"bad"), BAD_PARAMS),
    ("device path", entry(3, "\\\\?\\C:\\" + MARK, b"bad"), BAD_PARAMS),
    ("alternate stream", entry(3, "x:stream", b"bad"), BAD_PARAMS),
    ("console device", entry(3, "CON", b"bad"), BAD_PARAMS),
    ("device with extension", entry(3, "con.txt", b"bad"), BAD_PARAMS),
    ("device as a directory", entry(3, "NUL\\x", b"bad"), BAD_PARAMS),
    ("serial port", entry(-1, "COM1"), BAD_PARAMS),
    ("console input", entry(3, "CONIN$", b"bad"), BAD_PARAMS),
    ("console output with extension", entry(3, "conout$.txt", b"bad"), BAD_PARAMS),
    ("device with trailing dots and blanks", entry(3, "nul. .", b"bad"), BAD_PARAMS),
    ("superscript one port", entry(3, "COM\u00b9", b"bad"), BAD_PARAMS),
    ("superscript two port with extension", entry(3, "com\u00b2.log", b"bad"), BAD_PARAMS),
    ("superscript three printer as a directory", entry(3, "LPT\u00b3\\x", b"bad"), BAD_PARAMS),
    ("path of 260 bytes without its end", struct.pack("<q", 3) + b"p" * 300, BUFFER_TOO_SMALL),
    ("size field cut after a NUL", struct.pack("<q", 256)[:3], BAD_PARAMS),
    # Contained, however odd: they land below the output directory.
    ("UNC lookalike", entry(3, "\\\\server\\share\\x", b"unc"), OK),
    ("trailing dot", entry(3, "dot.", b"dot"), OK),
    ("trailing blank", entry(3, "blank ", b"blk"), OK),
    ("NUL inside the size field", entry(256, "sized", bytes(range(256))), OK),
]


class HostileArchives(unittest.TestCase):
    def setUp(self):
        self.reader = Reader(ARGS.reader, ARGS.launcher)
        self.work = tempfile.mkdtemp(prefix="krv_hostile_")
        self.sentinel = os.path.join(self.work, "sentinel")
        self.out = os.path.join(self.sentinel, "nest", "out")
        write(os.path.join(self.sentinel, "outer.txt"), "outer")
        write(os.path.join(self.sentinel, "nest", "inner.txt"), "inner")
        write(os.path.join(self.out, "keep.txt"), "keep")
        self.elsewhere = [os.path.join(os.getcwd(), MARK)]
        prefix = os.environ.get("WINEPREFIX")
        if prefix:
            self.elsewhere.append(os.path.join(prefix, "drive_c", MARK))

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def seal(self, stream):
        src = os.path.join(self.work, "stream.bin")
        write(src, stream)
        archive = os.path.join(self.work, "h.vxa")
        subprocess.run([ARGS.seal, PASS, "0", src, archive], check=True)
        os.remove(src)
        return archive

    def outside(self):
        items = snapshot(self.work)
        return {k: v for k, v in items.items()
                if not os.path.join(self.work, k).startswith(self.out + os.sep)}

    def test_hostile_entry_paths(self):
        for what, stream, code in CASES:
            with self.subTest(what):
                archive = self.seal(entry(3, "good", b"abc") + stream)
                outside = self.outside()
                inside = snapshot(self.out)
                got, _ = self.reader.run(["--no-gui", "--passphrase", PASS,
                                          self.reader.path(archive), self.reader.path(self.out)])
                self.reader.expect(self, got, code)
                self.assertEqual(self.outside(), outside)
                for path in self.elsewhere:
                    self.assertFalse(os.path.exists(path), path)
                after = snapshot(self.out)
                if code != OK:
                    self.assertEqual(after, inside)
                else:
                    self.assertEqual(after.get("good"), b"abc")
                    self.assertGreater(len(after), len(inside) + 1)
                shutil.rmtree(self.out)
                write(os.path.join(self.out, "keep.txt"), "keep")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--seal", required=True)
    parser.add_argument("--launcher")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
