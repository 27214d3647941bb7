"""Extraction onto a file system that runs out of room, and into a
read-only one, for real: small tmpfs mounts (needs root and the right to
mount; skipped with the reason otherwise). Every run must fail with "cannot
create" and leave the mount exactly as it was, a file that --overwrite was
replacing included; on the read-only mount a lone directory entry too.

    disk_limits_test.py --reader R --pack P
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from extraction_e2e_test import snapshot, write  # noqa: E402

CANT_CREATE_FILE = -11991 & 0xFF
PASS = "disk"
ARGS = None


def can_mount():
    if os.geteuid() != 0:
        return "not root"
    probe = tempfile.mkdtemp(prefix="krv_mount_probe_")
    try:
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", probe],
                              capture_output=True, text=True)
        if done.returncode != 0:
            return "mount refused: " + done.stderr.strip()
        subprocess.run(["umount", probe], check=True)
        return None
    finally:
        os.rmdir(probe)


class DiskLimits(unittest.TestCase):
    def setUp(self):
        reason = can_mount()
        if reason:
            self.skipTest(reason)
        self.work = tempfile.mkdtemp(prefix="krv_disk_")
        self.mount = os.path.join(self.work, "mnt")
        os.mkdir(self.mount)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128k", "tmpfs", self.mount],
                       check=True)

    def tearDown(self):
        subprocess.run(["umount", self.mount])
        shutil.rmtree(self.work, ignore_errors=True)

    def archive(self):
        """A tree that needs far more than the mount's 128 KiB."""
        src = os.path.join(self.work, "src", "tree")
        rnd = random.Random(11)
        write(os.path.join(src, "small.txt"), "fits")
        write(os.path.join(src, "old.bin"), bytes(rnd.getrandbits(8) for _ in range(60000)))
        write(os.path.join(src, "sub", "big.bin"), bytes(rnd.getrandbits(8) for _ in range(300000)))
        archive = os.path.join(self.work, "a.vxa")
        subprocess.run([ARGS.pack, "--passphrase", PASS, "--iterations", "1", archive, src],
                       check=True)
        return archive

    def extract(self, archive, out, overwrite=False):
        args = [ARGS.reader, "--no-gui", "--passphrase", PASS] + \
               (["--overwrite"] if overwrite else []) + [archive, out]
        return subprocess.run(args, capture_output=True, timeout=300).returncode

    def test_file_system_runs_full(self):
        archive = self.archive()
        out = os.path.join(self.mount, "out")
        # A file that the run replaces; it must come back.
        write(os.path.join(out, "tree", "old.bin"), b"previous " * 1000)
        write(os.path.join(out, "keep.txt"), "keep")
        before = snapshot(self.mount)
        self.assertEqual(self.extract(archive, out, overwrite=True), CANT_CREATE_FILE)
        self.assertEqual(snapshot(self.mount), before)

    def test_read_only_directory(self):
        archive = self.archive()
        write(os.path.join(self.mount, "keep.txt"), "keep")
        subprocess.run(["mount", "-o", "remount,ro", self.mount], check=True)
        before = snapshot(self.mount)
        self.assertEqual(self.extract(archive, self.mount), CANT_CREATE_FILE)
        self.assertEqual(snapshot(self.mount), before)


    def test_directory_entry_on_read_only_mount(self):
        # Root is not stopped by a read-only directory, but a read-only
        # mount stops everyone: the directory entry itself must fail the run.
        src = os.path.join(self.work, "src", "only-a-directory")
        os.makedirs(src)
        archive = os.path.join(self.work, "d.vxa")
        subprocess.run([ARGS.pack, "--passphrase", PASS, "--iterations", "1", archive, src],
                       check=True)
        os.makedirs(os.path.join(self.mount, "there"))
        subprocess.run(["mount", "-o", "remount,ro", self.mount], check=True)
        before = snapshot(self.mount)
        self.assertEqual(self.extract(archive, self.mount), CANT_CREATE_FILE)
        self.assertEqual(snapshot(self.mount), before)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--pack", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
