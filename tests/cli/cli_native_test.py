"""The native krvreader: exit status is the low byte of the result code;
warnings go to standard error and the version banner to standard output,
nothing at all in console mode except the banner.

Usage: cli_native_test.py KRVREADER
"""
import os
import subprocess
import sys
import tempfile
import unittest

READER = None
USAGE_TEXT = ('Usage: krvreader [--version] [--overwrite] [--passphrase "passphrase"]\n'
              " [--no-gui] [<archive_file> [output_dir]]\n"
              " [--list | --test] [--include PATTERN]... [--verbose]\n")
BANNER = "Orvane Server Archive Reader version 9.0.0\n"
MISSING = "no/such/krv/directory"
HELP_START = USAGE_TEXT + "\n  --passphrase-file FILE"


def run(*args):
    # No controlling terminal, as in CI: nothing is asked.
    return subprocess.run([READER] + list(args), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=60,
                          start_new_session=True)


class NativeProgram(unittest.TestCase):
    def test_results(self):
        cases = [
            # args, exit status, stdout, stderr
            (["--no-gui", "-x"], 32, "", ""),
            (["-x"], 32, "", USAGE_TEXT),
            (["--bogus"], 32, "", USAGE_TEXT),
            (["a.vxa", MISSING], 32, "",
             "Error: Specified output directory does not exist.\n"),
            (["--no-gui", "a.vxa", MISSING], 32, "", ""),
            (["--version"], 0, BANNER, ""),
            (["--no-gui", "--version", "-x"], 0, BANNER, ""),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                done = run(*args)
                self.assertEqual(done.returncode, status)
                self.assertEqual(done.stdout, out)
                self.assertEqual(done.stderr, err)

    def test_help_goes_to_standard_output_and_succeeds(self):
        for args in (["--help"], ["--no-gui", "--help", "-x"]):
            with self.subTest(args=args):
                done = run(*args)
                self.assertEqual(done.returncode, 0)
                self.assertTrue(done.stdout.startswith(HELP_START), done.stdout)
                self.assertIn("--passphrase-file", done.stdout)
                self.assertEqual(done.stderr, "")

    def test_backslash_paths_reach_the_file_system(self):
        with tempfile.TemporaryDirectory() as d:
            os.mkdir(os.path.join(d, "out"))
            # The directory exists, so the run goes on past the check.
            done = run("--no-gui", "a.vxa", d.replace("/", "\\") + "\\out")
            self.assertNotIn("does not exist", done.stderr)
            done = run("a.vxa", d.replace("/", "\\") + "\\missing")
            self.assertIn("does not exist", done.stderr)


if __name__ == "__main__":
    READER = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])
