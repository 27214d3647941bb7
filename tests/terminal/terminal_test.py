"""krvreader on a pseudo-terminal, as a person runs it: the passphrase
prompt without echo, the overwrite question and the disk after each answer,
the progress line, Ctrl-C and signals in the middle of an extraction (the
disk exactly as before), and no controlling terminal at all (console
behaviour).

Usage: terminal_test.py KRVREADER KRVPACK
"""
import os
import pty
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

READER = PACK = None
PASS = "open sesame"
PROMPT = b"Archive is QEL secured.  Enter the passphrase: "
WRONG = b"Wrong passphrase. Please try again: "
QUESTION = b" exists. [o]verwrite, overwrite [a]ll, [r]ename, [k]eep the existing file, [c]ancel? "
# Exit statuses: the low byte of the result code.
CANCEL = -11987 & 0xFF
FILE_EXISTS = -11992 & 0xFF
BAD_PARAMS = -12000 & 0xFF


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(data if isinstance(data, bytes) else data.encode())


def snapshot(root):
    items = {}
    for base, dirs, files in os.walk(root):
        for d in dirs:
            items[os.path.relpath(os.path.join(base, d), root)] = None
        for f in files:
            with open(os.path.join(base, f), "rb") as fh:
                items[os.path.relpath(os.path.join(base, f), root)] = fh.read()
    return items


def pack(archive, inputs, level=6):
    subprocess.run([PACK, "--passphrase", PASS, "--iterations", "1", "--level", str(level),
                    archive] + inputs, check=True, stdout=subprocess.DEVNULL)


class Session:
    """The reader with a pseudo-terminal as its controlling terminal and its
    standard streams (standard error optionally to a file)."""

    def __init__(self, args, stderr_path=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            if stderr_path:
                err = os.open(stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                os.dup2(err, 2)
            os.execv(READER, [READER] + args)
        self.output = b""
        self.status = None

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # the child closed the terminal
            return False
        self.output += chunk
        return bool(chunk)

    def expect(self, text, timeout=20):
        """Waits until text has appeared after what expect() consumed."""
        deadline = time.time() + timeout
        while text not in self.output:
            if time.time() > deadline or not self._read(deadline - time.time()):
                raise AssertionError("no %r in %r" % (text, self.output))
        at = self.output.index(text) + len(text)
        seen, self.output = self.output[:at], self.output[at:]
        self.transcript = getattr(self, "transcript", b"") + seen

    def send(self, text):
        os.write(self.fd, text.encode() if isinstance(text, str) else text)

    def echo_on(self):
        return bool(termios.tcgetattr(self.fd)[3] & termios.ECHO)

    def wait(self, timeout=120):
        deadline = time.time() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            if time.time() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                raise AssertionError("the reader did not end")
            self._read(0.05)
        while self._read(0.05):
            pass
        self.transcript = getattr(self, "transcript", b"") + self.output
        self.status = os.waitstatus_to_exitcode(status)
        return self.status

    def close(self):
        os.close(self.fd)


class Terminal(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="krv_tty_")
        self.src = os.path.join(self.work, "src", "tree")
        write(os.path.join(self.src, "readme.txt"), "from the archive\n")
        write(os.path.join(self.src, "sub", "data.bin"), bytes(range(256)) * 40)
        write(os.path.join(self.src, "empty.txt"), b"")
        self.archive = os.path.join(self.work, "a.vxa")
        pack(self.archive, [self.src])
        self.out = os.path.join(self.work, "out")
        os.mkdir(self.out)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def session(self, args, **kw):
        s = Session(args, **kw)
        self.addCleanup(s.close)
        return s

    # The passphrase prompt.

    def test_wrong_then_right_passphrase_typed_without_echo(self):
        s = self.session([self.archive, self.out])
        s.expect(PROMPT)
        self.assertFalse(s.echo_on())
        s.send("not it\n")
        s.expect(WRONG)
        s.send("still not\n")
        s.expect(WRONG)
        s.send(PASS + "\n")
        self.assertEqual(s.wait(), 0)
        self.assertTrue(s.echo_on())
        self.assertNotIn(b"not it", s.transcript)
        self.assertNotIn(PASS.encode(), s.transcript)
        self.assertEqual(snapshot(os.path.join(self.out, "tree")), snapshot(self.src))

    def test_typed_passphrase_as_the_dialog_field_takes_it(self):
        cases = [
            # passphrase of the archive, what is typed
            ("café", "café"),  # UTF-8 typed, Windows-1252 hashed
            ("x" * 255, "x" * 300),  # characters past 255 are dropped
        ]
        for passphrase, typed in cases:
            with self.subTest(passphrase=passphrase[:8]):
                archive = os.path.join(self.work, "other.vxa")
                subprocess.run([PACK, "--passphrase", passphrase, "--iterations", "1", archive,
                                self.src], check=True, stdout=subprocess.DEVNULL)
                shutil.rmtree(self.out)
                os.mkdir(self.out)
                s = self.session([archive, self.out])
                s.expect(PROMPT)
                s.send(typed + "\n")
                s.send("\x04")  # ends the run at a second prompt instead of waiting
                self.assertEqual(s.wait(), 0)
                self.assertNotIn(WRONG, s.transcript)
                self.assertIn("tree", os.listdir(self.out))

    def test_end_of_input_or_ctrl_c_at_the_prompt_cancels(self):
        for keys in ("\x04", "half typed\x03"):
            with self.subTest(keys=keys):
                s = self.session([self.archive, self.out])
                s.expect(PROMPT)
                s.send(keys)
                self.assertEqual(s.wait(), CANCEL)
                self.assertTrue(s.echo_on())
                self.assertEqual(os.listdir(self.out), [])

    def test_sigterm_at_the_prompt_restores_the_echo(self):
        s = self.session([self.archive, self.out])
        s.expect(PROMPT)
        self.assertFalse(s.echo_on())
        os.kill(s.pid, signal.SIGTERM)
        self.assertEqual(s.wait(), CANCEL)
        self.assertTrue(s.echo_on())

    # The overwrite question.

    def run_question(self, answers, existing, extra=()):
        """Extracts over the existing files (relative path -> content),
        giving one answer per question; returns the exit status."""
        for name, content in existing.items():
            write(os.path.join(self.out, name), content)
        s = self.session(["--passphrase", PASS] + list(extra) + [self.archive, self.out])
        asked = QUESTION
        for answer in answers:
            s.expect(asked)
            s.send(answer + "\n")
            asked = b"New name: " if answer == "r" else QUESTION
        status = s.wait()
        self.assertNotIn(QUESTION, s.output)  # no question left unanswered
        return status, s

    def test_each_answer_of_the_overwrite_question(self):
        readme = os.path.join("tree", "readme.txt")
        data = os.path.join("tree", "sub", "data.bin")
        new = b"from the archive\n"
        cases = [
            # answers, existing files, exit status, expected files
            (["o"], {readme: "mine"}, 0, {readme: new}),
            (["k"], {readme: "mine"}, 0, {readme: b"mine"}),
            (["x", "k"], {readme: "mine"}, 0, {readme: b"mine"}),
            (["a"], {readme: "mine", data: "mine too"}, 0,
             {readme: new, data: bytes(range(256)) * 40}),
            (["r", "other.txt"], {readme: "mine"}, 0,
             {readme: b"mine", os.path.join("tree", "other.txt"): new}),
            (["r", os.path.join(self.work, "elsewhere.txt")], {readme: "mine"}, 0,
             {readme: b"mine"}),
            # A new name that exists too is asked about in turn.
            (["r", "taken.txt", "k"], {readme: "mine", os.path.join("tree", "taken.txt"): "t"}, 0,
             {readme: b"mine", os.path.join("tree", "taken.txt"): b"t"}),
            (["r", "../escape.txt", "c"], {readme: "mine"}, CANCEL, None),
            (["c"], {readme: "mine"}, CANCEL, None),
        ]
        for answers, existing, status, files in cases:
            with self.subTest(answers=answers):
                shutil.rmtree(self.out)
                os.mkdir(self.out)
                for name, content in existing.items():
                    write(os.path.join(self.out, name), content)
                before = snapshot(self.out)
                shutil.rmtree(self.out)
                os.mkdir(self.out)
                got, _ = self.run_question(answers, existing)
                self.assertEqual(got, status)
                if files is None:
                    self.assertEqual(snapshot(self.out), before)
                    continue
                extracted = snapshot(self.out)
                for name, content in files.items():
                    self.assertEqual(extracted[name], content, name)
                self.assertEqual(extracted[os.path.join("tree", "empty.txt")], b"")
                self.assertFalse([n for n in extracted if "~krv-" in n])
        with open(os.path.join(self.work, "elsewhere.txt"), "rb") as fh:
            self.assertEqual(fh.read(), b"from the archive\n")
        self.assertFalse(os.path.exists(os.path.join(self.work, "escape.txt")))

    def test_the_question_names_the_native_path(self):
        _, s = self.run_question(["k"], {os.path.join("tree", "readme.txt"): "mine"})
        self.assertIn((os.path.join(self.out, "tree", "readme.txt")).encode() + QUESTION,
                      s.transcript)

    # No controlling terminal: console behaviour.

    def test_without_a_terminal_nothing_is_asked(self):
        def run(args):
            return subprocess.run([READER] + args, stdin=subprocess.DEVNULL,
                                  capture_output=True, start_new_session=True, timeout=120)
        done = run([self.archive, self.out])
        self.assertEqual(done.returncode, BAD_PARAMS)
        self.assertEqual(done.stderr, b"Passphrase required to decrypt archive.\n")
        target = os.path.join(self.out, "tree", "readme.txt")
        write(target, "mine")
        before = snapshot(self.out)
        for extra, shown in (([], b"Output file " + target.encode() + b" already exists.\n"
                              b"Error decrypting file(s)\n"), (["--no-gui"], b"")):
            with self.subTest(extra=extra):
                done = run(extra + ["--passphrase", PASS, self.archive, self.out])
                self.assertEqual(done.returncode, FILE_EXISTS)
                self.assertEqual(done.stderr, shown)
                self.assertEqual(snapshot(self.out), before)


class LargeExtraction(unittest.TestCase):
    """An archive large enough to be caught in the middle."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="krv_tty_large_")
        cls.src = os.path.join(cls.work, "src", "big")
        rnd = random.Random(11)
        cls.count = 32
        for i in range(cls.count):
            write(os.path.join(cls.src, "f%02d.bin" % i), rnd.randbytes(3 << 20))
        cls.archive = os.path.join(cls.work, "big.vxa")
        pack(cls.archive, [cls.src], level=1)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.out = os.path.join(self.work, "out")
        shutil.rmtree(self.out, ignore_errors=True)
        # Every file exists with content of its own, so that --overwrite
        # replaces each of them.
        for i in range(self.count):
            write(os.path.join(self.out, "big", "f%02d.bin" % i), "original %d" % i)
        self.before = snapshot(self.out)

    def replaced_so_far(self):
        return len([n for n in os.listdir(os.path.join(self.out, "big")) if "~krv-aside-" in n])

    def pause_midway(self, pid):
        """Stops the reader once a few files have been replaced."""
        deadline = time.time() + 120
        while self.replaced_so_far() < 3:
            self.assertLess(time.time(), deadline, "the extraction never got going")
            time.sleep(0.001)
        os.kill(pid, signal.SIGSTOP)
        self.assertLess(self.replaced_so_far(), self.count, "caught too late")

    def test_interrupt_in_the_middle_rolls_everything_back(self):
        args = ["--overwrite", "--passphrase", PASS, self.archive, self.out]
        for how in ("SIGINT twice", "SIGTERM", "SIGHUP", "Ctrl-C on the terminal"):
            with self.subTest(how=how):
                self.setUp()
                if how.startswith("Ctrl-C"):
                    s = Session(args)
                    self.addCleanup(s.close)
                    pid = s.pid
                else:
                    proc = subprocess.Popen([READER, "--no-gui"] + args, start_new_session=True,
                                            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    pid = proc.pid
                self.pause_midway(pid)
                if how.startswith("Ctrl-C"):
                    s.send("\x03")
                    time.sleep(0.2)  # the terminal raises the signal
                else:
                    os.kill(pid, getattr(signal, how.split()[0]))
                os.kill(pid, signal.SIGCONT)
                if how == "SIGINT twice":
                    # A second request while the rollback runs changes nothing.
                    time.sleep(0.002)
                    try:
                        os.kill(pid, signal.SIGINT)
                    except ProcessLookupError:
                        pass
                if how.startswith("Ctrl-C"):
                    status = s.wait()
                else:
                    status = proc.wait(timeout=120)
                    self.assertEqual(proc.stderr.read(), b"")
                    proc.stderr.close()
                self.assertEqual(status, CANCEL)
                self.assertEqual(snapshot(self.out), self.before)

    def test_progress_line_on_a_terminal_only(self):
        log = os.path.join(self.work, "stderr.txt")
        for to_file in (False, True):
            with self.subTest(to_file=to_file):
                shutil.rmtree(self.out)
                os.mkdir(self.out)
                s = Session(["--passphrase", PASS, self.archive, self.out],
                            stderr_path=log if to_file else None)
                self.addCleanup(s.close)
                # The line shows only after about a second: hold the run.
                deadline = time.time() + 120
                while not os.path.exists(os.path.join(self.out, "big", "f01.bin")):
                    self.assertLess(time.time(), deadline)
                    time.sleep(0.001)
                os.kill(s.pid, signal.SIGSTOP)
                time.sleep(1.2)
                os.kill(s.pid, signal.SIGCONT)
                self.assertEqual(s.wait(), 0)
                shown = s.transcript
                if to_file:
                    with open(log, "rb") as fh:
                        shown += fh.read()
                if to_file:
                    self.assertEqual(shown, b"")
                else:
                    self.assertRegex(shown, rb"\r +\d+%  [\d.]+ of [\d.]+ MB  [\d.]+ MB/s  \d+:\d\d left")
                    # Erased at the end: the last thing written.
                    self.assertTrue(shown.endswith(b"\r\x1b[K"), shown[-80:])


if __name__ == "__main__":
    READER, PACK = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0], "-v"])
