"""Runs Windows programs of the build under Wine for tests.

Wine hands only the low 8 bits of an exit code to Linux, and message boxes
can only be seen from the Windows side, so two small helpers built with the
Windows tree do that work (see the comments at the top of krvlaunch.cpp and
krvprobe.cpp). Use from a test script:

    sys.path.insert(0, "<source>/tests/wine")
    import winetools
    wine = winetools.Wine(launcher_exe, probe_exe)
    code = wine.run(reader_exe, ["--no-gui", "-x"])        # "0xFFFFD120"
    proc = wine.start(reader_exe, ["-x"])                   # a box will appear
    box = wine.probe("Orvane Server Archive Reader Error")  # dict, or None
    code = wine.finish(proc)

Paths handed to the program should be Windows paths: win_path() turns a
Linux path into one on drive Z:. WINEPREFIX, WINEDEBUG and DISPLAY come from
the environment (scripts/test.sh sets them).
"""
import json
import os
import subprocess

SERVICE_TIMEOUT_S = 120


def win_path(path):
    """A Linux path as seen from Wine's drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Wine:
    def __init__(self, launcher, probe):
        self.launcher = launcher
        self.probe_exe = probe

    def start(self, program, args, timeout_ms=60000, cwd=None):
        """Starts program through the launcher; finish() gives its exit code."""
        command = ["wine", self.launcher, "--timeout", str(timeout_ms),
                   win_path(program)] + list(args)
        return subprocess.Popen(command, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, cwd=cwd)

    def finish(self, proc):
        """The program's exit code as "0xXXXXXXXX", or "timeout"."""
        out, err = proc.communicate(timeout=SERVICE_TIMEOUT_S)
        lines = [l.strip() for l in out.splitlines() if l.strip()]
        if proc.returncode not in (0, 3) or not lines:
            raise RuntimeError("launcher failed (%s): %s" % (proc.returncode, err))
        return lines[-1]

    def run(self, program, args, timeout_ms=60000, cwd=None):
        """Runs program to its end; its exit code as "0xXXXXXXXX" or "timeout"."""
        return self.finish(self.start(program, args, timeout_ms, cwd))

    def probe(self, caption, timeout_ms=20000, action=("--press", "1"), sets=()):
        """Finds the top-level window titled caption and answers it.

        Returns the probe's report (title, class, ownerClass, text, controls)
        or None when no such window appeared in time. sets holds (id, text)
        pairs put into child controls before the answer.
        """
        command = ["wine", self.probe_exe, "--timeout", str(timeout_ms)] + list(action)
        for control, text in sets:
            command += ["--set", str(control), text]
        command.append(caption)
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=SERVICE_TIMEOUT_S)
        line = done.stdout.strip().splitlines()[-1] if done.stdout.strip() else "null"
        return json.loads(line)
