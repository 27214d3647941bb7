"""krvreader.exe under Wine: exit codes in their 32-bit form, the boxes of
the command-line stage with their exact texts and owners, and their absence
in console mode.

Usage: command_line_wine_test.py KRVREADER_EXE KRVLAUNCH_EXE KRVPROBE_EXE
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetools  # noqa: E402

READER = LAUNCHER = PROBE = None
wine = None

ERROR_TITLE = "Orvane Server Archive Reader Error"
VERSION_TITLE = "Orvane Server Archive Reader"
VERSION_TEXT = "Orvane Server Archive Reader version 9.0.0"
USAGE_TEXT = ('Usage: krvreader [--version] [--overwrite] [--passphrase "passphrase"]\n'
              " [--no-gui] [<archive_file> [output_dir]]\n"
              " [--list | --test] [--include PATTERN]... [--verbose]\n")
HELP_TEXT = (USAGE_TEXT + "\n"
             "  --passphrase-file FILE  read the passphrase from the first line of FILE\n"
             "                          (- for standard input)\n"
             "  --overwrite             replace existing files without asking\n"
             "  --no-gui                ask nothing, show nothing; the exit status reports\n"
             "  --list                  list the entries and write nothing (no output_dir)\n"
             "  --test                  check the whole archive and write nothing\n"
             "  --include PATTERN       only entries matching PATTERN (* ? wildcards,\n"
             "                          case-blind; a directory takes all below it);\n"
             "                          may be given many times\n"
             "  --verbose               print each path as it is written\n"
             "  --version               show the version\n"
             "  --help                  show this text\n"
             "Without --passphrase or --passphrase-file the passphrase is asked for.\n")
MISSING_DIR_TEXT = "Error: Specified output directory does not exist.\n"
BAD_PARAMS = "0xFFFFD120"
MISSING_DIR = "Z:\\no\\such\\krv\\directory"
# A box nobody answers keeps the program running into this timeout.
CONSOLE_TIMEOUT_MS = 20000


class ConsoleMode(unittest.TestCase):
    def test_refused_command_lines_exit_with_bad_params_and_show_nothing(self):
        cases = [
            ["--no-gui", "-x"],
            ["--no-gui", "-v"],
            ["--no-gui", "--bogus", "archive.vxa"],
            ["--no-gui", "--"],
            ["--no-gui", "archive.vxa", "--pass"],
            ["--no-gui", "archive.vxa", "C:\\windows", "third"],
            ["--no-gui", "archive.vxa", MISSING_DIR],
            ["--no-gui"],
        ]
        for args in cases:
            with self.subTest(args=args):
                self.assertEqual(wine.run(READER, args, CONSOLE_TIMEOUT_MS), BAD_PARAMS)

    def test_exit_status_reaches_linux_as_its_low_byte(self):
        done = subprocess.run(["wine", READER, "--no-gui", "-x"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(done.returncode, 0x20)


class Boxes(unittest.TestCase):
    def expect_box(self, args, title, text, owner_class, code):
        proc = wine.start(READER, args)
        box = wine.probe(title)
        result = wine.finish(proc)
        self.assertIsNotNone(box, "no box titled %r" % title)
        self.assertEqual(box["text"], text)
        self.assertEqual(box["ownerClass"], owner_class)
        self.assertEqual(result, code)

    def test_usage_box(self):
        self.expect_box(["-x"], ERROR_TITLE, USAGE_TEXT, "ZOVEvirid_Window", BAD_PARAMS)

    def test_version_box_also_in_console_mode(self):
        for args in (["--version"], ["--no-gui", "--version"],
                     ["archive.vxa", "--version", "-x"]):
            with self.subTest(args=args):
                self.expect_box(args, VERSION_TITLE, VERSION_TEXT, "", "0x00000000")

    def test_help_box_also_in_console_mode(self):
        for args in (["--help"], ["--no-gui", "--help"]):
            with self.subTest(args=args):
                self.expect_box(args, VERSION_TITLE, HELP_TEXT, "", "0x00000000")

    def test_missing_output_directory_before_no_gui_is_shown(self):
        self.expect_box(["archive.vxa", MISSING_DIR, "--no-gui"], ERROR_TITLE,
                        MISSING_DIR_TEXT, "ZOVEvirid_Window", BAD_PARAMS)


if __name__ == "__main__":
    READER, LAUNCHER, PROBE = sys.argv[1:4]
    wine = winetools.Wine(LAUNCHER, PROBE)
    unittest.main(argv=[sys.argv[0], "-v"])
