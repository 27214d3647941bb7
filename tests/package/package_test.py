"""The release bundles, as a person receives them.

Natively: `cmake --install` into a temporary prefix and the Debian package
unpacked with dpkg-deb, each run on the bundled sample archive (the result
must equal examples/sample-tree); the package's control data, contents and
lintian verdict; the manual pages render without warnings and document
every option the usage text lists, and the exit-status table agrees with
README's.

    package_test.py --source DIR --build DIR              (native)
    package_test.py --source DIR --build DIR --wine       (the Windows zip)
"""
import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

ARGS = None
SAMPLE_PASSPHRASE = "krv sample"


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def tree_differences(a, b):
    """Paths that differ between two trees, by name and by content."""
    cmp = filecmp.dircmp(a, b)
    out = [os.path.join(cmp.left, n) for n in cmp.left_only + cmp.right_only + cmp.funny_files]
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    out += [os.path.join(a, n) for n in mismatch + errors]
    for sub in cmp.common_dirs:
        out += tree_differences(os.path.join(a, sub), os.path.join(b, sub))
    return out


class Bundle(unittest.TestCase):
    def sample_tree(self):
        # The sample also holds an empty directory, which git cannot keep.
        expected = os.path.join(self.work, "expected", "sample-tree")
        if not os.path.isdir(expected):
            shutil.copytree(os.path.join(ARGS.source, "examples", "sample-tree"), expected)
            os.mkdir(os.path.join(expected, "empty folder"))
        return expected

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.work = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def sample_archive(self):
        return os.path.join(ARGS.source, "examples", "sample.vxa")

    def extract_sample(self, command, out):
        os.mkdir(out)
        r = run(command + ["--no-gui", "--passphrase", SAMPLE_PASSPHRASE,
                           self.sample_archive(), out])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(tree_differences(self.sample_tree(), os.path.join(out, "sample-tree")),
                         [])
        self.assertEqual(os.listdir(out), ["sample-tree"])


class Native(Bundle):
    def cpack(self, work):
        r = run(["cpack", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
                 "-B", work])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        debs = [f for f in os.listdir(work) if f.endswith(".deb")]
        self.assertEqual(debs, ["krvreader_9.0.0_amd64.deb"])
        return os.path.join(work, debs[0])

    def test_install_tree_works_where_it_is_moved(self):
        with tempfile.TemporaryDirectory() as work:
            prefix = os.path.join(work, "prefix")
            r = run(["cmake", "--install", ARGS.build, "--prefix", prefix])
            self.assertEqual(r.returncode, 0, r.stderr)
            moved = os.path.join(work, "moved")
            os.rename(prefix, moved)
            expected = {"bin/krvreader", "bin/krvpack", "share/man/man1/krvreader.1.gz",
                        "share/man/man1/krvpack.1.gz", "share/doc/krvreader/README.md",
                        "share/doc/krvreader/copyright", "share/doc/krvreader/changelog.gz"}
            found = {os.path.relpath(os.path.join(d, f), moved)
                     for d, _, files in os.walk(moved) for f in files}
            self.assertEqual(found, expected)
            for program in ("krvreader", "krvpack"):
                dynamic = run(["readelf", "-d", os.path.join(moved, "bin", program)]).stdout
                self.assertNotIn("RPATH", dynamic)
                self.assertNotIn("RUNPATH", dynamic)
                self.assertNotIn(ARGS.build, dynamic)
            self.extract_sample([os.path.join(moved, "bin", "krvreader")],
                                os.path.join(work, "out"))

    def test_debian_package(self):
        with tempfile.TemporaryDirectory() as work:
            deb = self.cpack(work)
            info = run(["dpkg-deb", "--info", deb]).stdout
            self.assertRegex(info, r"Package: krvreader\n")
            self.assertRegex(info, r"Version: 9\.0\.0\n")
            self.assertRegex(info, r"Architecture: amd64\n")
            self.assertRegex(info, r"Maintainer: .+ <.+@.+>\n")
            depends = re.search(r"Depends: (.*)\n", info).group(1)
            for library in ("libc6", "libstdc++6", "zlib1g"):
                self.assertIn(library, depends)
            contents = run(["dpkg-deb", "--contents", deb]).stdout
            for path in ("./usr/bin/krvreader", "./usr/bin/krvpack",
                         "./usr/share/man/man1/krvreader.1.gz",
                         "./usr/share/man/man1/krvpack.1.gz",
                         "./usr/share/doc/krvreader/copyright",
                         "./usr/share/doc/krvreader/changelog.gz"):
                self.assertIn(path, contents)
            root = os.path.join(work, "root")
            self.assertEqual(run(["dpkg-deb", "-x", deb, root]).returncode, 0)
            self.extract_sample([os.path.join(root, "usr", "bin", "krvreader")],
                                os.path.join(work, "out"))
            copyright_text = open(os.path.join(root, "usr/share/doc/krvreader/copyright")).read()
            self.assertIn("zlib", copyright_text)
            if "libisal" in depends:
                self.assertIn("ISA-L", copyright_text)
            lint = run(["lintian", "--no-cfg", deb])
            errors = [l for l in lint.stdout.splitlines() if l.startswith("E:")]
            self.assertEqual(errors, [], lint.stdout)


class ManualPages(unittest.TestCase):
    def page(self, name):
        return os.path.join(ARGS.source, "docs", "man", name)

    def test_pages_render_without_warnings(self):
        for name in ("krvreader.1", "krvpack.1"):
            r = run(["groff", "-t", "-ww", "-z", "-man", self.page(name)])
            self.assertEqual((r.returncode, r.stderr), (0, ""), name)
            r = run(["man", "--warnings", "-l", self.page(name)],
                    env=dict(os.environ, MANWIDTH="80"))
            self.assertEqual((r.returncode, r.stderr), (0, ""), name)

    def test_every_option_of_the_usage_text_is_documented(self):
        rendered = run(["man", "-l", self.page("krvreader.1")],
                       env=dict(os.environ, MANWIDTH="200")).stdout
        documented = set(re.findall(r"--[a-z][a-z-]*", re.sub(r"\u2010|\u2011|\u2212", "-", rendered)))
        usage = run([os.path.join(ARGS.build, "krvreader"), "--help"])
        listed = set(re.findall(r"--[a-z][a-z-]*", usage.stdout + usage.stderr))
        self.assertIn("--no-gui", listed)
        self.assertEqual(listed - documented, set())

    def test_exit_status_table_agrees_with_readme(self):
        readme = open(os.path.join(ARGS.source, "README.md")).read()
        table = readme[readme.index("## Exit codes"):]
        in_readme = set(re.findall(r"\| (-?\d+) \| 0x[0-9A-F]{8} \| (\d+) \|", table))
        page = open(self.page("krvreader.1")).read()
        in_page = {(code.replace("\\-", "-"), status)
                   for status, code in re.findall(r"^(\d+)\t(0|\\-\d+)\t", page, re.M)}
        self.assertEqual(len(in_readme), 10)
        self.assertEqual(in_page, in_readme)


class WindowsZip(Bundle):
    def test_zip_extracts_the_sample_under_wine(self):
        with tempfile.TemporaryDirectory() as work:
            r = run(["cpack", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
                     "-B", work])
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            zips = [f for f in os.listdir(work) if f.endswith(".zip")]
            self.assertEqual(zips, ["krvreader-9.0.0-win64.zip"])
            with zipfile.ZipFile(os.path.join(work, zips[0])) as z:
                names = set(z.namelist())
                top = "krvreader-9.0.0-win64/"
                for name in ("krvreader.exe", "krvpack.exe", "README.txt",
                             "licences/zlib.txt", "licences/gcc-runtime-libraries.txt",
                             "licences/mingw-w64-runtime-and-winpthreads.txt"):
                    self.assertIn(top + name, names)
                readme = z.read(top + "README.txt")
                self.assertNotIn(b"\n", readme.replace(b"\r\n", b""))
                z.extractall(work)
            self.extract_sample(["wine", os.path.join(work, top, "krvreader.exe")],
                                os.path.join(work, "out"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--wine", action="store_true")
    ARGS, rest = parser.parse_known_args()
    loader = unittest.TestLoader()
    suite = unittest.TestSuite()
    classes = [WindowsZip] if ARGS.wine else [Native, ManualPages]
    for cls in classes:
        suite.addTests(loader.loadTestsFromTestCase(cls))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
