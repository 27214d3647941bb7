"""Golden archives: our programs against an independent writer and reader.

The fixtures in fixtures/ were written by golden_archive.py, which shares no
code with the project; expected.json says what extracting each must leave
and with which code. krvreader must extract every fixture exactly so, and
what krvpack writes must read back through golden_archive.py.

    golden_test.py --reader R --pack P [--launcher L] [--wine-pack]

With --launcher, R is krvreader.exe and runs under Wine through the launcher
(full 32-bit exit codes); otherwise only the low 8 bits arrive. --wine-pack
runs P (krvpack.exe) under Wine.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
sys.path.insert(0, HERE)
import golden_archive  # noqa: E402

ARGS = None


def snapshot(root):
    """Relative path ('/') -> None for a directory, else the file's bytes."""
    tree = {}
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(base, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            if os.path.isdir(full):
                tree[rel] = None
            else:
                with open(full, "rb") as fh:
                    tree[rel] = fh.read()
    return tree


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Reader:
    def __init__(self, program, launcher):
        self.program = program
        self.launcher = launcher

    def path(self, p):
        return windows_path(p) if self.launcher else p

    def run(self, program, args, cwd):
        """The exit code, reduced as the platform reports it."""
        if self.launcher:
            done = subprocess.run(["wine", self.launcher, "--timeout", "120000",
                                   windows_path(program)] + args, cwd=cwd,
                                  capture_output=True, text=True, timeout=300)
            lines = [l.strip() for l in done.stdout.splitlines() if l.strip()]
            if not lines or not lines[-1].startswith("0x"):
                raise RuntimeError("launcher failed: %r %r" % (done.stdout, done.stderr))
            code = int(lines[-1], 16)
            return code - (1 << 32) if code >= 1 << 31 else code
        return subprocess.run([program] + args, cwd=cwd, capture_output=True,
                              timeout=300).returncode

    def expected(self, code):
        return code if self.launcher else code & 0xFF


class GoldenFixtures(unittest.TestCase):
    def setUp(self):
        self.reader = Reader(os.path.abspath(ARGS.reader), ARGS.launcher)
        self.work = tempfile.mkdtemp(prefix="krv_golden_")
        with open(os.path.join(FIXTURES, "expected.json")) as fh:
            self.expected = json.load(fh)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def fresh(self, name):
        out = os.path.join(self.work, name)
        os.mkdir(out)
        return out

    def test_reader_extracts_every_fixture_as_expected(self):
        for name, cases in sorted(self.expected.items()):
            for n, case in enumerate(cases):
                with self.subTest(fixture=name, passphrase=case["passphrase"]):
                    out = self.fresh("%s-%d" % (name, n))
                    code = self.reader.run(self.reader.program, [
                        "--no-gui", "--passphrase", case["passphrase"],
                        self.reader.path(os.path.join(FIXTURES, name)),
                        self.reader.path(out)], cwd=self.work)
                    self.assertEqual(code, self.reader.expected(case["code"]))
                    self.assertEqual(golden_archive.describe(snapshot(out)), case["tree"])

    def test_reader_with_the_golden_payload_appended_opens_itself(self):
        # A self-decrypting archive made of our reader and the independent
        # payload: started without an archive operand it extracts into the
        # current directory; naming itself as the operand lets the output
        # directory follow.
        case = self.expected["tree.vxa"][0]
        with open(self.reader.program, "rb") as fh:
            program = fh.read()
        with open(os.path.join(FIXTURES, "tree.vxa"), "rb") as fh:
            sda = golden_archive.move_behind(program, fh.read())
        exe = os.path.join(self.work, "setup" + os.path.splitext(self.reader.program)[1])
        with open(exe, "wb") as fh:
            fh.write(sda)
        os.chmod(exe, 0o755)
        here = self.fresh("current")
        code = self.reader.run(exe, ["--no-gui", "--passphrase", case["passphrase"]], cwd=here)
        self.assertEqual(code, 0)
        self.assertEqual(golden_archive.describe(snapshot(here)), case["tree"])
        named = self.fresh("named")
        code = self.reader.run(exe, ["--no-gui", "--passphrase", case["passphrase"],
                                     self.reader.path(exe), self.reader.path(named)],
                               cwd=self.work)
        self.assertEqual(code, 0)
        self.assertEqual(golden_archive.describe(snapshot(named)), case["tree"])


class GoldenScript(unittest.TestCase):
    """The independent script still is what made the fixtures."""

    def test_remade_fixtures_are_byte_identical(self):
        work = tempfile.mkdtemp(prefix="krv_golden_remake_")
        try:
            golden_archive.remake(work)
            for name in sorted(os.listdir(FIXTURES)):
                with self.subTest(fixture=name):
                    with open(os.path.join(FIXTURES, name), "rb") as a, \
                            open(os.path.join(work, name), "rb") as b:
                        self.assertEqual(a.read(), b.read())
            self.assertEqual(sorted(os.listdir(work)), sorted(os.listdir(FIXTURES)))
        finally:
            shutil.rmtree(work)

    def test_script_reads_the_fixtures_it_made(self):
        with open(os.path.join(FIXTURES, "expected.json")) as fh:
            expected = json.load(fh)
        for name, cases in sorted(expected.items()):
            for case in cases:
                if case["code"] != 0:
                    continue
                with self.subTest(fixture=name):
                    with open(os.path.join(FIXTURES, name), "rb") as fh:
                        entries = golden_archive.read_archive(
                            fh.read(), case["passphrase"].encode("cp1252"))
                    self.assertEqual(golden_archive.describe(golden_archive.tree_of(entries)),
                                     case["tree"])


class KrvpackReadBack(unittest.TestCase):
    """What krvpack writes, read by the independent script."""

    PASS = "pack & read back"

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="krv_golden_pack_")
        self.src = os.path.join(self.work, "src", "tree")
        files = {
            "readme.txt": b"packed by krvpack\n" * 40,
            "empty.txt": b"",
            "a/b/deep.bin": bytes(range(256)) * 5,
            "caf\u00e9 cr\u00e8me/\u00dcber \u20ac.txt": b"cp1252 names",
            "noise.bin": os.urandom(3000),
        }
        for rel, data in files.items():
            path = os.path.join(self.src, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as fh:
                fh.write(data)
        os.makedirs(os.path.join(self.src, "empty dir"))

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def pack(self, archive, options):
        program = os.path.abspath(ARGS.pack)
        if ARGS.wine_pack:
            command = ["wine", program] + options + [windows_path(archive),
                                                     windows_path(self.src)]
        else:
            command = [program] + options + [archive, self.src]
        done = subprocess.run(command, capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(archive, "rb") as fh:
            return fh.read()

    def test_archives_read_back_with_every_option(self):
        stub = golden_archive.tiny_executable(0)
        stub_path = os.path.join(self.work, "stub.exe")
        with open(stub_path, "wb") as fh:
            fh.write(stub)
        expected = {"tree/" + rel: data for rel, data in snapshot(self.src).items()}
        expected["tree"] = None
        for options, count, prefix in (
                ([], 65535, b""),
                (["--iterations", "300", "--level", "0"], 300, b""),
                (["--iterations", "1", "--level", "9", "--stub", stub_path], 1, stub)):
            with self.subTest(options=options):
                data = self.pack(os.path.join(self.work, "a.vxa"),
                                 ["--passphrase", self.PASS] + options)
                offset, count_field = struct.unpack_from("<i", data, len(data) - 38)[0], \
                    struct.unpack_from("<H", data, len(data) - 10)[0]
                self.assertEqual((offset, count_field), (len(prefix), count))
                self.assertEqual(data[:len(prefix)], prefix)
                entries = golden_archive.read_archive(data, self.PASS.encode())
                self.assertEqual(golden_archive.tree_of(entries), expected)
                with self.assertRaises(golden_archive.FormatError):
                    golden_archive.read_archive(data, b"Pack & read back")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--launcher")
    parser.add_argument("--pack", required=True)
    parser.add_argument("--wine-pack", action="store_true")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
