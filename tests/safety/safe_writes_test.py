"""Output that stays inside the output folder and survives interruption,
through the real programs. After every run the whole work area is compared
(links as links, FIFOs as FIFOs), including what must not appear outside
the output folder.

    safe_writes_test.py --reader R --seal S [--crash C] [--launcher L]

With --launcher, R is krvreader.exe under Wine; the cases that need POSIX
links or the crash driver C run natively only.
"""
import argparse
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from extraction_e2e_test import Reader, entry, write  # noqa: E402

OK = 0
BAD_PARAMS = -12000
FILE_EXISTS = -11992
CANT_CREATE_FILE = -11991
CRASHED = 86
PASS = "safe"
ARGS = None


def disk(root):
    """Everything below root: files with content, directories, links with
    their target, other kinds by name; modes of files."""
    items = {}
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                items[rel] = "link -> " + os.readlink(path)
            elif stat.S_ISDIR(st.st_mode):
                items[rel] = "dir"
            elif stat.S_ISFIFO(st.st_mode):
                items[rel] = "fifo"
            else:
                with open(path, "rb") as fh:
                    items[rel] = (fh.read(), oct(st.st_mode & 0o7777))
    return items


def side_files(root):
    return sorted(p for p in disk(root) if ".~krv-" in p)


class SafeWrites(unittest.TestCase):
    def setUp(self):
        self.reader = Reader(ARGS.reader, ARGS.launcher)
        self.work = tempfile.mkdtemp(prefix="krv_safe_")
        self.out = os.path.join(self.work, "out")
        self.outside = os.path.join(self.work, "outside")
        write(os.path.join(self.out, "keep.txt"), "keep")
        write(os.path.join(self.outside, "x.txt"), "outside x")
        write(os.path.join(self.outside, "dir", "f.txt"), "outside f")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def seal(self, stream, name="s.vxa"):
        src = os.path.join(self.work, "stream.bin")
        write(src, stream)
        archive = os.path.join(self.work, name)
        subprocess.run([ARGS.seal, PASS, "0", src, archive], check=True)
        os.remove(src)
        return archive

    def extract(self, archive, overwrite=False):
        args = ["--no-gui", "--passphrase", PASS] + (["--overwrite"] if overwrite else [])
        return self.reader.run(args + [self.reader.path(archive), self.reader.path(self.out)])[0]

    def need_native(self, why):
        if self.reader.wine:
            self.skipTest(why)

    # Links and special files below the output folder.

    def test_links_below_the_output_folder_are_never_followed(self):
        # Wine shows a POSIX symbolic link to a directory as a reparse point,
        # as Windows shows a symbolic link or junction, so the directory
        # cases hold there too. A link to a file looks like a plain file to
        # Windows programs under Wine (Windows itself marks it).
        cases = [
            ("file through a directory link, target exists", {"docs": "../outside/dir"},
             entry(3, "docs/f.txt", b"new"), FILE_EXISTS, CANT_CREATE_FILE),
            ("new file through a directory link", {"docs": "../outside/dir"},
             entry(3, "docs/n.txt", b"new"), CANT_CREATE_FILE, CANT_CREATE_FILE),
            ("empty file through a directory link", {"docs": "../outside/dir"},
             entry(0, "docs/e.txt"), CANT_CREATE_FILE, CANT_CREATE_FILE),
            ("directory entry naming a directory link", {"docs": "../outside/dir"},
             entry(-1, "docs"), CANT_CREATE_FILE, CANT_CREATE_FILE),
            ("directory below a directory link", {"docs": "../outside/dir"},
             entry(-1, "docs/sub"), CANT_CREATE_FILE, CANT_CREATE_FILE),
            ("dangling link", {"d.txt": "../outside/missing.txt"},
             entry(3, "d.txt", b"new"), CANT_CREATE_FILE, CANT_CREATE_FILE),
            ("dangling link, empty file", {"d.txt": "../outside/missing.txt"},
             entry(0, "d.txt"), CANT_CREATE_FILE, CANT_CREATE_FILE),
        ]
        if not self.reader.wine:
            cases.append(("file link", {"f.txt": "../outside/x.txt"},
                          entry(3, "f.txt", b"new"), FILE_EXISTS, CANT_CREATE_FILE))
        for what, links, stream, plain, overwrite in cases:
            for flag, code in ((False, plain), (True, overwrite)):
                with self.subTest(what, overwrite=flag):
                    for name, target in links.items():
                        os.symlink(target, os.path.join(self.out, name))
                    try:
                        archive = self.seal(entry(-1, "made") + entry(4, "good", b"good") +
                                            stream)
                        before = disk(self.work)
                        self.reader.expect(self, self.extract(archive, flag), code)
                        self.assertEqual(disk(self.work), before)
                        self.assertFalse(
                            os.path.lexists(os.path.join(self.outside, "missing.txt")))
                    finally:
                        for name in links:
                            os.remove(os.path.join(self.out, name))

    def test_fifo_in_place_of_an_output_file_is_refused_without_opening_it(self):
        # A reader-less FIFO blocks whoever opens it for writing: a hang
        # here is a failure (the run's timeout).
        # Wine's existence test does not see a FIFO, so the overwrite policy
        # lets it pass and the output layer refuses it.
        fifo = os.path.join(self.out, "pipe")
        os.mkfifo(fifo)
        exists = CANT_CREATE_FILE if self.reader.wine else FILE_EXISTS
        for what, stream, plain, overwrite in [
                ("file with data", entry(3, "pipe", b"abc"), exists, CANT_CREATE_FILE),
                ("empty file", entry(0, "pipe"), exists, CANT_CREATE_FILE),
                ("directory", entry(-1, "pipe"), CANT_CREATE_FILE, CANT_CREATE_FILE)]:
            for flag, code in ((False, plain), (True, overwrite)):
                with self.subTest(what, overwrite=flag):
                    archive = self.seal(entry(4, "good", b"good") + stream)
                    before = disk(self.work)
                    self.reader.expect(self, self.extract(archive, flag), code)
                    self.assertEqual(disk(self.work), before)

    # Directory entries count.

    def test_directory_entries(self):
        write(os.path.join(self.out, "plain"), "a file")
        os.makedirs(os.path.join(self.out, "there", "inner"))
        for what, stream, code in [
                ("existing directory", entry(-1, "there") + entry(-1, "there/inner"), OK),
                ("a file of that name", entry(-1, "plain"), CANT_CREATE_FILE),
                ("a file on the way", entry(-1, "plain/sub"), CANT_CREATE_FILE),
                ("a file on the way of a file", entry(3, "plain/f", b"abc"), CANT_CREATE_FILE)]:
            with self.subTest(what):
                archive = self.seal(entry(4, "good", b"good") + stream)
                before = disk(self.work)
                self.reader.expect(self, self.extract(archive), code)
                after = disk(self.work)
                if code == OK:
                    self.assertEqual(after.pop(os.path.join("out", "good"))[0], b"good")
                    os.remove(os.path.join(self.out, "good"))
                self.assertEqual(after, before)

    # Replacing files.

    def test_replaced_files_keep_their_permission_bits_and_no_side_files_remain(self):
        self.need_native("POSIX permission bits")
        write(os.path.join(self.out, "secret"), "old secret")
        write(os.path.join(self.out, "tool"), "old tool")
        os.chmod(os.path.join(self.out, "secret"), 0o600)
        os.chmod(os.path.join(self.out, "tool"), 0o751)
        archive = self.seal(entry(3, "secret", b"new") + entry(0, "tool") + entry(2, "n", b"nn"))
        self.reader.expect(self, self.extract(archive, True), OK)
        after = disk(self.out)
        self.assertEqual(after["secret"], (b"new", "0o600"))
        self.assertEqual(after["tool"], (b"", "0o751"))
        self.assertEqual(after["keep.txt"][0], b"keep")
        self.assertEqual(side_files(self.out), [])

    def test_replaced_file_is_restored_under_its_own_spelling(self):
        # Only Windows matches names case-blind; natively the two names are
        # two files and the failed run removes the new one.
        write(os.path.join(self.out, "README.TXT"), "original readme")
        for stream, code in [(entry(10, "readme.txt", b"new readme"), OK),
                             (entry(10, "readme.txt", b"new readme") + entry(3, "..\\x", b"bad"),
                              BAD_PARAMS)]:
            with self.subTest(code=code):
                archive = self.seal(stream)
                before = disk(self.out)
                self.reader.expect(self, self.extract(archive, True), code)
                after = disk(self.out)
                if code != OK:
                    self.assertEqual(after, before)
                elif self.reader.wine:
                    self.assertEqual(sorted(after), ["README.TXT", "keep.txt"])
                    self.assertEqual(after["README.TXT"][0], b"new readme")
                    write(os.path.join(self.out, "README.TXT"), "original readme")
                else:
                    self.assertEqual(after["readme.txt"][0], b"new readme")
                    os.remove(os.path.join(self.out, "readme.txt"))

    # Interruption.

    def test_killed_at_every_step_no_original_is_lost(self):
        if not ARGS.crash:
            self.skipTest("needs the crash driver")
        originals = {"a.txt": b"original a", os.path.join("sub", "b.txt"): b"original b",
                     "big.bin": bytes(range(256)) * 800, "empty": b"old empty"}
        extracted = {"a.txt": b"new a", os.path.join("sub", "b.txt"): b"new b",
                     "big.bin": b"\x5a" * (1 << 18), "empty": b"", "fresh": b"new"}
        new = b"".join(entry(-1, "sub") if rel == "sub" else entry(len(data), rel, data)
                       for rel, data in [("sub", None)] + list(extracted.items()))
        pristine = os.path.join(self.work, "pristine")
        for rel, content in originals.items():
            write(os.path.join(pristine, rel), content)
        for what, stream, final in [("a run that succeeds", new, OK),
                                    ("a run that fails at its end", new + entry(1, "..\\x", b"x"),
                                     BAD_PARAMS)]:
            with self.subTest(what):
                archive = self.seal(stream)
                outside = {k: v for k, v in disk(self.work).items() if not k.startswith("out")}
                n = 0
                while True:
                    n += 1
                    shutil.rmtree(self.out, ignore_errors=True)
                    shutil.copytree(pristine, self.out)
                    got = subprocess.run([ARGS.crash, str(n), "--no-gui", "--overwrite",
                                          "--passphrase", PASS, archive, self.out],
                                         capture_output=True, timeout=120).returncode
                    on_disk = disk(self.out)
                    content = {p: v[0] for p, v in on_disk.items() if isinstance(v, tuple)}
                    # Once every entry is in place the run has succeeded and
                    # is only dropping the originals it kept aside.
                    done = all(content.get(rel.replace("/", os.sep)) == data
                               for rel, data in extracted.items())
                    for rel, data in originals.items():
                        d, name = os.path.split(rel)
                        aside = re.escape(name) + r"\.~krv-aside-[0-9a-f]{8}"
                        holders = [p for p, v in content.items()
                                   if os.path.dirname(p) == d and v == data and
                                   (p == rel or re.fullmatch(aside, os.path.basename(p)))]
                        self.assertTrue(holders or done,
                                        "%s lost after a crash at step %d" % (rel, n))
                    self.assertEqual({k: v for k, v in disk(self.work).items()
                                      if not k.startswith("out")}, outside)
                    if got != CRASHED:
                        break
                self.assertGreater(n, 10)
                self.assertEqual(got, final & 0xFF)
                self.assertEqual(side_files(self.out), [])
                if final != OK:
                    self.assertEqual(disk(self.out), disk(pristine))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--seal", required=True)
    parser.add_argument("--crash")
    parser.add_argument("--launcher")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
