"""End-to-end extraction through the real programs.

Archives come from krvpack (file trees) and krvseal (hand-made entry
streams); krvreader extracts them. After every failing case the disk must be
exactly as before, including what must not exist.

    extraction_e2e_test.py --reader R --pack P --seal S [--launcher L]

With --launcher, R is krvreader.exe and runs under Wine through the launcher,
which reports the full 32-bit exit code; otherwise only its low 8 bits reach
us.
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

OK = 0
BAD_PARAMS = -12000
BUFFER_TOO_SMALL = -11998
FILE_EXISTS = -11992
CANT_CREATE_FILE = -11991
BAD_PASSPHRASE = -11500

PASS = "open sesame"
ARGS = None


def entry(size, path, data=b""):
    if isinstance(path, str):
        path = path.encode("cp1252")
    return struct.pack("<q", size) + path + b"\0" + data


def snapshot(root):
    """Every directory and file (with its content) below root."""
    items = {}
    for base, dirs, files in os.walk(root):
        for d in dirs:
            items[os.path.relpath(os.path.join(base, d), root)] = None
        for f in files:
            with open(os.path.join(base, f), "rb") as fh:
                items[os.path.relpath(os.path.join(base, f), root)] = fh.read()
    return items


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(data if isinstance(data, bytes) else data.encode())


class Reader:
    """krvreader, native or under Wine; results are compared as the
    platform reports them."""

    def __init__(self, reader, launcher):
        self.reader = reader
        self.launcher = launcher

    @property
    def wine(self):
        return self.launcher is not None

    def path(self, p):
        if not self.wine:
            return p
        return "Z:" + os.path.abspath(p).replace("/", "\\")

    def run(self, args, cwd=None):
        """Exit code (32-bit signed under Wine, low byte natively), stderr."""
        if self.wine:
            out = subprocess.run(["wine", self.launcher, "--timeout", "120000",
                                  self.path(self.reader)] + args, cwd=cwd,
                                 capture_output=True, text=True, timeout=300)
            lines = [l.strip() for l in out.stdout.splitlines() if l.strip()]
            if not lines or not lines[-1].startswith("0x"):
                raise RuntimeError("launcher failed: %r %r" % (out.stdout, out.stderr))
            code = int(lines[-1], 16)
            return (code - (1 << 32) if code >= 1 << 31 else code), out.stderr
        # No controlling terminal, as in CI: nothing is asked.
        out = subprocess.run([self.reader] + args, cwd=cwd, capture_output=True,
                             timeout=300, start_new_session=True)
        return out.returncode, out.stderr.decode("utf-8", "replace")

    def expect(self, test, got, want):
        if self.wine:
            test.assertEqual(got, want)
        else:
            test.assertEqual(got, want & 0xFF)


class Extraction(unittest.TestCase):
    def setUp(self):
        self.reader = Reader(ARGS.reader, ARGS.launcher)
        self.work = tempfile.mkdtemp(prefix="krv_e2e_")
        self.out = os.path.join(self.work, "out")
        os.mkdir(self.out)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def pack(self, inputs, iterations=1, level=None, stub=None, name="a.vxa"):
        archive = os.path.join(self.work, name)
        cmd = [ARGS.pack, "--passphrase", PASS, "--iterations", str(iterations)]
        if level is not None:
            cmd += ["--level", str(level)]
        if stub:
            cmd += ["--stub", stub]
        subprocess.run(cmd + [archive] + inputs, check=True)
        return archive

    def seal(self, stream, raw=False):
        src = os.path.join(self.work, "stream.bin")
        write(src, stream)
        archive = os.path.join(self.work, "s.vxa")
        subprocess.run([ARGS.seal] + (["--raw"] if raw else []) +
                       [PASS, "0", src, archive], check=True)
        os.remove(src)
        return archive

    def extract(self, archive, out=None, extra=(), passphrase=PASS):
        args = ["--no-gui"] + list(extra)
        if passphrase is not None:
            args += ["--passphrase", passphrase]
        args += [self.reader.path(archive), self.reader.path(out or self.out)]
        return self.reader.run(args)[0]

    def sample_tree(self):
        src = os.path.join(self.work, "src", "tree")
        write(os.path.join(src, "readme.txt"), "top level\n" * 50)
        write(os.path.join(src, "empty.txt"), b"")
        write(os.path.join(src, "a", "b", "c", "deep.bin"), bytes(range(256)) * 9)
        write(os.path.join(src, "a", "b", "sibling.txt"), "x")
        os.makedirs(os.path.join(src, "empty dir", "nested empty"))
        write(os.path.join(src, "name with blanks", "café crème.txt"), "accented")
        write(os.path.join(src, "Ünïcödé ñame.txt"), "more accents")
        rnd = random.Random(7)
        write(os.path.join(src, "noise.bin"), bytes(rnd.getrandbits(8) for _ in range(70000)))
        return src

    def assert_fails_untouched(self, archive, code, extra=(), passphrase=PASS):
        """The run fails with code and the work area is exactly as before."""
        before = snapshot(self.work)
        self.reader.expect(self, self.extract(archive, extra=extra, passphrase=passphrase), code)
        self.assertEqual(snapshot(self.work), before)

    # Round trips.

    def test_tree_round_trip_at_every_iteration_count(self):
        src = self.sample_tree()
        for iterations in (1, 256, 65535):
            with self.subTest(iterations=iterations):
                archive = self.pack([src], iterations)
                shutil.rmtree(self.out)
                os.mkdir(self.out)
                self.reader.expect(self, self.extract(archive), OK)
                self.assertEqual(snapshot(os.path.join(self.out, "tree")), snapshot(src))
                self.assertEqual(sorted(os.listdir(self.out)), ["tree"])

    def test_passphrase_file(self):
        archive = self.pack([self.sample_tree()])
        key = os.path.join(self.work, "key")
        for content, code in ((PASS + "\r\nnot this line\n", OK), (PASS, OK),
                              ("not " + PASS + "\n", BAD_PASSPHRASE)):
            with self.subTest(content=content):
                shutil.rmtree(self.out)
                os.mkdir(self.out)
                write(key, content)
                got = self.extract(archive, extra=["--passphrase-file", self.reader.path(key)],
                                   passphrase=None)
                self.reader.expect(self, got, code)
                self.assertEqual(sorted(os.listdir(self.out)), ["tree"] if code == OK else [])
        os.remove(key)
        self.assert_fails_untouched(archive, BAD_PARAMS, passphrase=None,
                                    extra=["--passphrase-file", self.reader.path(key)])

    def test_passphrase_from_standard_input(self):
        if self.reader.wine:
            self.skipTest("the launcher hands the program no standard input")
        archive = self.pack([self.sample_tree()])
        out = subprocess.run([self.reader.reader, "--no-gui", "--passphrase-file", "-",
                              archive, self.out], input=(PASS + "\n").encode(),
                             capture_output=True, timeout=300)
        self.assertEqual(out.returncode, OK)
        self.assertEqual(sorted(os.listdir(self.out)), ["tree"])

    def test_archive_without_iterations_opens_with_any_passphrase(self):
        # krvpack refuses to write one, but the format allows it and the
        # reader opens it: the key then comes from the salt alone.
        archive = self.seal(entry(3, "f", b"abc"))
        self.reader.expect(self, self.extract(archive, passphrase="not the one"), OK)
        self.assertEqual(snapshot(self.out), {"f": b"abc"})

    def test_self_decrypting_archive(self):
        src = self.sample_tree()
        stub = os.path.join(self.work, "stub.exe")
        write(stub, b"MZ" + bytes(random.Random(3).getrandbits(8) for _ in range(40000)))
        archive = self.pack([src], stub=stub, name="sda.exe")
        os.remove(stub)
        self.reader.expect(self, self.extract(archive), OK)
        self.assertEqual(snapshot(os.path.join(self.out, "tree")), snapshot(src))

    def test_payload_ending_on_a_sector_boundary(self):
        # Stored: 10 bytes of header, 5099 of data, 11 of zlib framing = 5120.
        data = bytes(random.Random(5).getrandbits(8) for _ in range(5099))
        write(os.path.join(self.work, "src", "f"), data)
        archive = self.pack([os.path.join(self.work, "src", "f")], level=0)
        with open(archive, "rb") as fh:
            trailer = fh.read()[-44:]
        self.assertEqual(struct.unpack("<q", trailer[10:18])[0], 5120)
        self.reader.expect(self, self.extract(archive), OK)
        self.assertEqual(snapshot(self.out), {"f": data})

    def test_highly_compressible_tail(self):
        src = os.path.join(self.work, "src", "t")
        write(os.path.join(src, "a.txt"), "head")
        write(os.path.join(src, "zeros"), bytes(4 << 20))
        archive = self.pack([src], level=9)
        self.reader.expect(self, self.extract(archive), OK)
        self.assertEqual(snapshot(os.path.join(self.out, "t")), snapshot(src))

    def test_empty_payload_extracts_nothing(self):
        archive = self.seal(b"", raw=True)
        self.reader.expect(self, self.extract(archive), OK)
        self.assertEqual(snapshot(self.out), {})

    # Failures: the disk stays as it was.

    def test_wrong_passphrase_creates_nothing(self):
        archive = self.pack([self.sample_tree()], iterations=256)
        self.assert_fails_untouched(archive, BAD_PASSPHRASE, passphrase="wrong")

    def test_existing_file_is_refused_and_everything_rolled_back(self):
        src = self.sample_tree()
        archive = self.pack([src])
        write(os.path.join(self.out, "tree", "readme.txt"), "mine")
        self.assert_fails_untouched(archive, FILE_EXISTS)

    def test_overwrite_replaces_existing_files_only(self):
        src = self.sample_tree()
        archive = self.pack([src])
        write(os.path.join(self.out, "tree", "readme.txt"), "mine")
        write(os.path.join(self.out, "tree", "unrelated"), "stays")
        self.reader.expect(self, self.extract(archive, extra=["--overwrite"]), OK)
        expected = snapshot(src)
        expected["unrelated"] = b"stays"
        self.assertEqual(snapshot(os.path.join(self.out, "tree")), expected)

    def test_overwritten_file_comes_back_when_a_later_entry_fails(self):
        src = os.path.join(self.work, "src", "t")
        write(os.path.join(src, "a.txt"), "new a")
        write(os.path.join(src, "b", "new.txt"), "new b")
        write(os.path.join(src, "zz"), "cannot be written")
        archive = self.pack([src])
        shutil.rmtree(os.path.join(self.work, "src"))
        write(os.path.join(self.out, "t", "a.txt"), "old a")
        os.makedirs(os.path.join(self.out, "t", "zz"))  # a directory where a file goes
        self.assert_fails_untouched(archive, CANT_CREATE_FILE, extra=["--overwrite"])

    def test_damaged_and_truncated_archives_fail(self):
        src = self.sample_tree()
        # The damage falls inside this file's data, far from its end, so the
        # garbage that inflate may still produce before it fails lands in the
        # file and the failure is always the damaged payload's own code (not,
        # by chance, that of a garbage entry header).
        rnd = random.Random(11)
        write(os.path.join(src, "zz big.bin"), rnd.randbytes(1 << 20))
        archive = self.pack([src])
        shutil.rmtree(os.path.dirname(src))
        with open(archive, "rb") as fh:
            data = fh.read()
        damaged = bytearray(data)
        damaged[len(data) // 2] ^= 0x55
        truncated = data[:len(data) // 2] + data[-44:]
        for name, content in (("damaged", bytes(damaged)), ("truncated", truncated)):
            with self.subTest(name):
                write(archive, content)
                self.assert_fails_untouched(archive, BAD_PARAMS)

    def test_unsafe_entry_paths_are_refused(self):
        unsafe = ["..\\escape", "a/../../escape", "...", ". .\\x", "C:\\abs", "c:rel",
                  "file:stream", "ctl\x01name", "CON", "con.txt", "d/Nul", "aux.tar.gz",
                  "COM1", "lpt9.log", "PRN"]
        for path in unsafe:
            for size in (-1, 3):
                with self.subTest(path=path, size=size):
                    archive = self.seal(entry(3, "good", b"abc") + entry(-1, "gooddir") +
                                        entry(size, path, b"bad" if size > 0 else b""))
                    self.assert_fails_untouched(archive, BAD_PARAMS)
                    os.remove(archive)

    def test_joined_path_limit(self):
        out_text = self.reader.path(self.out)
        room = 259 - (len(out_text.encode()) + 1)
        def path_of(n):
            return "p" * 100 + "/" + "q" * (n - 101)
        archive = self.seal(entry(1, path_of(room), b"1"))
        self.reader.expect(self, self.extract(archive), OK)
        self.assertEqual(len(snapshot(self.out)), 2)
        shutil.rmtree(self.out)
        os.mkdir(self.out)
        archive = self.seal(entry(1, "first", b"1") + entry(1, path_of(room + 1), b"2"))
        self.assert_fails_untouched(archive, BUFFER_TOO_SMALL)

    def test_archive_that_cannot_be_opened_is_a_failure(self):
        self.assert_fails_untouched(os.path.join(self.work, "missing.vxa"), BAD_PARAMS)

    def test_console_mode_without_passphrase(self):
        archive = self.pack([self.sample_tree()])
        self.assert_fails_untouched(archive, BAD_PARAMS, passphrase=None)

    # Platform specifics.

    def test_output_directory_with_forward_slashes(self):
        if not self.reader.wine:
            self.skipTest("Windows paths")
        src = self.sample_tree()
        archive = self.pack([src])
        out = self.reader.path(self.out).replace("\\", "/")
        args = ["--no-gui", "--passphrase", PASS, self.reader.path(archive), out]
        self.reader.expect(self, self.reader.run(args)[0], OK)
        self.assertEqual(snapshot(os.path.join(self.out, "tree")), snapshot(src))

    def test_messages_shown_where_there_are_no_dialogs(self):
        if self.reader.wine:
            self.skipTest("the native program writes its messages to stderr")
        src = self.sample_tree()
        archive = self.pack([src])
        code, err = self.reader.run([archive, self.out])
        self.reader.expect(self, code, BAD_PARAMS)
        self.assertIn("Passphrase required to decrypt archive.", err)
        write(os.path.join(self.out, "tree", "readme.txt"), "mine")
        code, err = self.reader.run(["--passphrase", PASS, archive, self.out])
        self.reader.expect(self, code, FILE_EXISTS)
        self.assertIn("already exists.", err)
        self.assertIn("Error decrypting file(s)", err)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--pack", required=True)
    parser.add_argument("--seal", required=True)
    parser.add_argument("--launcher")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
