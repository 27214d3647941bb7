"""--list, --test, --include and --verbose through the real programs.

The same arguments as extraction_e2e_test.py. Under Wine, krvreader.exe runs
with its standard output redirected to a file by the shell, as a person
would (`wine krvreader.exe --no-gui --list ... > out.txt`), so only the low 8
bits of the exit code arrive.
"""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import extraction_e2e_test as e2e  # noqa: E402
from extraction_e2e_test import (BAD_PARAMS, BAD_PASSPHRASE, OK, PASS, entry,  # noqa: E402
                                 snapshot, write)


class Listing(unittest.TestCase):
    # The extraction tests' fixture and helpers, without their tests.
    setUp = e2e.Extraction.setUp
    tearDown = e2e.Extraction.tearDown
    pack = e2e.Extraction.pack
    seal = e2e.Extraction.seal
    extract = e2e.Extraction.extract
    sample_tree = e2e.Extraction.sample_tree
    assert_fails_untouched = e2e.Extraction.assert_fails_untouched

    def sep(self):
        return "\\" if self.reader.wine else "/"

    def native(self, path):
        return path.replace("/", self.sep())

    def list_run(self, archive, extra=(), passphrase=PASS):
        """Exit code (low 8 bits), standard output, standard error."""
        args = ["--no-gui"] + list(extra) + ["--passphrase", passphrase,
                                             self.reader.path(archive)]
        out_file = os.path.join(self.work, "stdout.txt")
        if self.reader.wine:
            with open(out_file, "wb") as fh:
                done = subprocess.run(["wine", self.reader.reader] + args, stdout=fh,
                                      stderr=subprocess.PIPE, timeout=300, cwd=self.work)
            with open(out_file, "rb") as fh:
                out = fh.read().decode("cp1252")
            os.remove(out_file)
        else:
            done = subprocess.run([self.reader.reader] + args, capture_output=True,
                                  timeout=300, start_new_session=True, cwd=self.work)
            out = done.stdout.decode("utf-8")
        return done.returncode, out.replace("\r\n", "\n"), done.stderr

    def line(self, size, path):
        return "%15s  %s" % ("<DIR>" if size == -1 else size, self.native(path) +
                             (self.sep() if size == -1 else ""))

    def assert_listing(self, archive, entries, summary, extra=("--list",), code=OK):
        before = snapshot(self.work)
        got, out, _ = self.list_run(archive, extra)
        self.assertEqual(got, code & 0xFF)
        want = [self.line(size, path) for size, path in entries]
        self.assertEqual(out, "\n".join(want + ([summary] if summary else [])) + "\n"
                         if want or summary else "")
        self.assertEqual(snapshot(self.work), before)

    def test_listing_of_hand_made_streams(self):
        cases = [
            # stream, listed (size, path), summary
            (entry(-1, "d") + entry(3, "d/f", b"abc") + entry(0, "d/empty") +
             entry(-1, "d/sub/deep") + entry(4, "Crème brûlée.txt", b"yumm"),
             [(-1, "d"), (3, "d/f"), (0, "d/empty"), (-1, "d/sub/deep"),
              (4, "Crème brûlée.txt")],
             "3 files, 2 directories, 7 bytes"),
            # A size below -1: the file takes the rest of the stream.
            (entry(1, "one", b"1") + entry(-5, "rest", b"x" * 70000),
             [(1, "one"), (70000, "rest")], "2 files, 0 directories, 70001 bytes"),
            (entry(-1, "only"), [(-1, "only")], "0 files, 1 directory, 0 bytes"),
            (entry(2, "f", b"ab"), [(2, "f")], "1 file, 0 directories, 2 bytes"),
        ]
        for stream, listed, summary in cases:
            with self.subTest(summary=summary):
                self.assert_listing(self.seal(stream), listed, summary)

    def test_listing_of_a_packed_tree_matches_extraction(self):
        src = self.sample_tree()
        archive = self.pack([src])
        code, out, _ = self.list_run(archive, ["--list"])
        self.assertEqual(code, OK)
        self.reader.expect(self, self.extract(archive), OK)
        on_disk = snapshot(self.out)
        lines = out.splitlines()
        self.assertEqual(lines[-1], "%d files, %d directories, %d bytes" % (
            sum(v is not None for v in on_disk.values()), sum(v is None for v in on_disk.values()),
            sum(len(v) for v in on_disk.values() if v is not None)))
        listed = {l[17:].rstrip("/\\").replace("\\", "/"): l[:15].strip() for l in lines[:-1]}
        self.assertEqual(listed, {p: "<DIR>" if v is None else str(len(v))
                                  for p, v in on_disk.items()})

    def test_faults_are_reported_with_the_extraction_codes(self):
        src = self.sample_tree()
        write(os.path.join(src, "zz big.bin"), os.urandom(1 << 20))
        archive = self.pack([src])
        with open(archive, "rb") as fh:
            data = fh.read()
        damaged = bytearray(data)
        damaged[len(data) // 2] ^= 0x55
        cases = [
            ("damaged", bytes(damaged), PASS, BAD_PARAMS),
            ("truncated", data[:len(data) // 2] + data[-44:], PASS, BAD_PARAMS),
            ("wrong passphrase", data, "not it", BAD_PASSPHRASE),
        ]
        for name, content, passphrase, code in cases:
            for mode in ("--list", "--test"):
                with self.subTest(name, mode=mode):
                    write(archive, content)
                    before = snapshot(self.work)
                    got, out, _ = self.list_run(archive, [mode], passphrase)
                    self.assertEqual(got, code & 0xFF)
                    self.assertNotIn("OK:", out)
                    self.assertNotIn(" bytes", out.splitlines()[-1] if out else "")
                    self.assertEqual(snapshot(self.work), before)

    def test_unsafe_path_is_listed_then_fails(self):
        archive = self.seal(entry(3, "good", b"abc") + entry(-1, "..") + entry(1, "after", b"x"))
        self.assert_listing(archive, [(3, "good"), (-1, "..")], None, ["--list"], BAD_PARAMS)
        got, out, _ = self.list_run(archive, ["--test"])
        self.assertEqual((got, out), (BAD_PARAMS & 0xFF, ""))

    def test_test_reports_the_totals(self):
        archive = self.seal(entry(-1, "d") + entry(3, "d/f", b"abc") + entry(-2, "tail", b"xy"))
        got, out, _ = self.list_run(archive, ["--test"])
        self.assertEqual((got, out), (OK, "OK: 2 files, 1 directory, 5 bytes\n"))

    def test_an_output_directory_is_a_usage_error(self):
        archive = self.seal(entry(1, "f", b"x"))
        for mode in ("--list", "--test"):
            with self.subTest(mode):
                code = self.reader.run(["--no-gui", mode, "--passphrase", PASS,
                                        self.reader.path(archive),
                                        self.reader.path(self.out)])[0]
                self.reader.expect(self, code, BAD_PARAMS)
                self.assertEqual(os.listdir(self.out), [])

    def include_stream(self):
        return (entry(-1, "Docs") + entry(3, "Docs/Read.TXT", b"abc") +
                entry(2, "docs/sub/note.txt", b"no") + entry(4, "src/main.c", b"main") +
                entry(1, "src/a1.h", b"h") + entry(2, "src/ab.h", b"hh") +
                entry(5, "ÉTÉ.txt", b"summr"))

    def test_include_lists_and_extracts_the_same_entries(self):
        archive = self.seal(self.include_stream())
        cases = [
            (["*.txt"], ["Docs/Read.TXT", "docs/sub/note.txt", "ÉTÉ.txt"]),
            (["src/a?.h"], ["src/a1.h", "src/ab.h"]),
            (["SRC\\MAIN.C"], ["src/main.c"]),
            (["été.TXT"], ["ÉTÉ.txt"]),
            (["docs"], ["Docs", "Docs/Read.TXT", "docs/sub/note.txt"]),
            (["docs/sub/", "*1.h"], ["docs/sub/note.txt", "src/a1.h"]),
        ]
        sizes = {"Docs": -1, "Docs/Read.TXT": 3, "docs/sub/note.txt": 2, "src/main.c": 4,
                 "src/a1.h": 1, "src/ab.h": 2, "ÉTÉ.txt": 5}
        for patterns, taken in cases:
            extra = [x for p in patterns for x in ("--include", p)]
            with self.subTest(patterns=patterns):
                files = [p for p in taken if sizes[p] >= 0]
                summary = "%d file%s, %d director%s, %d bytes" % (
                    len(files), "" if len(files) == 1 else "s",
                    len(taken) - len(files), "y" if len(taken) - len(files) == 1 else "ies",
                    sum(sizes[p] for p in files))
                self.assert_listing(archive, [(sizes[p], p) for p in taken], summary,
                                    ["--list"] + extra)
                shutil.rmtree(self.out)
                os.mkdir(self.out)
                self.reader.expect(self, self.extract(archive, extra=extra), OK)
                # Windows puts docs/sub into the existing Docs.
                fold = str.lower if self.reader.wine else str
                got = {fold(p.replace(os.sep, "/")) for p, v in snapshot(self.out).items()
                       if v is not None}
                self.assertEqual(got, {fold(p) for p in files})

    def test_include_that_matches_nothing_rolls_back(self):
        archive = self.seal(self.include_stream())
        for mode in ([], ["--list"], ["--test"]):
            with self.subTest(mode=mode):
                extra = mode + ["--include", "*.txt", "--include", "nothing*"]
                if mode:
                    got = self.list_run(archive, extra)[0]
                    self.assertEqual(got, BAD_PARAMS & 0xFF)
                else:
                    self.assert_fails_untouched(archive, BAD_PARAMS, extra=extra)

    def test_include_reports_the_pattern_that_matched_nothing(self):
        if self.reader.wine:
            self.skipTest("the native program writes its messages to stderr")
        archive = self.seal(self.include_stream())
        code, err = self.reader.run(["--passphrase", PASS, "--include", "nothing*",
                                     archive, self.out])
        self.reader.expect(self, code, BAD_PARAMS)
        self.assertIn("nothing matched nothing*", err)
        self.assertEqual(os.listdir(self.out), [])

    def test_verbose_names_what_is_on_disk(self):
        src = self.sample_tree()
        archive = self.pack([src])
        out_file = os.path.join(self.work, "verbose.txt")
        args = ["--no-gui", "--verbose", "--passphrase", PASS, self.reader.path(archive),
                self.reader.path(self.out)]
        with open(out_file, "wb") as fh:
            cmd = (["wine", self.reader.reader] if self.reader.wine else [self.reader.reader])
            done = subprocess.run(cmd + args, stdout=fh, timeout=300, start_new_session=True)
        self.assertEqual(done.returncode, OK)
        with open(out_file, "rb") as fh:
            text = fh.read().decode("cp1252" if self.reader.wine else "utf-8")
        os.remove(out_file)
        lines = text.replace("\r\n", "\n").splitlines()
        on_disk = snapshot(self.out)
        self.assertEqual(len(lines), len(set(lines)))
        self.assertEqual({l.rstrip("/\\").replace("\\", "/") for l in lines},
                         {p.replace(os.sep, "/") for p in on_disk})


if __name__ == "__main__":
    e2e.main()
