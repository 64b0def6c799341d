#!/usr/bin/python3
"""Every command of tools/zorv.sh configures the main tree with each option
it depends on, so the README's commands work in any order on one build
folder: the viewer alone after `run`, the tests and the benchmark programs
after any other command, with warnings as errors there only, whatever the
folder held before."""
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(sys.argv.pop(1))


class CommandsInAnyOrder(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.build = Path(self.work.name) / "build"

    def tearDown(self):
        self.work.cleanup()

    def configure_as(self, command):
        env = dict(os.environ, ZORV_BUILD_DIR=str(self.build))
        subprocess.run(["bash", str(SCRIPT), "configure", command], env=env, check=True,
                       stdout=subprocess.DEVNULL)

    def count_tests(self):
        listed = subprocess.run(["ctest", "--test-dir", str(self.build), "-N"], capture_output=True, text=True)
        found = re.search(r"^Total Tests: (\d+)$", listed.stdout, re.MULTILINE)
        return int(found.group(1)) if found else 0

    def cached(self, option):
        cache = (self.build / "CMakeCache.txt").read_text()
        return re.search(rf"^{option}:BOOL=(\w+)$", cache, re.MULTILINE).group(1)

    def test_test_after_run_has_the_tests(self):
        self.configure_as("run")
        self.assertEqual(self.count_tests(), 0)
        self.configure_as("test")
        self.assertGreater(self.count_tests(), 0)

    def test_run_after_test_leaves_them_out(self):
        self.configure_as("test")
        self.configure_as("run")
        # ctest still reads the test lists the earlier configure wrote; the
        # build builds no test.
        self.assertEqual(self.cached("ZORV_BUILD_TESTS"), "OFF")
        self.assertEqual(self.cached("ZORV_BUILD_BENCH"), "OFF")
        self.assertEqual(self.cached("ZORV_WARNINGS_AS_ERRORS"), "OFF")

    def test_bench_and_build_after_run_have_the_benchmarks_and_tests(self):
        for command in ("bench", "build"):
            with self.subTest(command=command):
                self.configure_as("run")
                self.configure_as(command)
                self.assertEqual(self.cached("ZORV_BUILD_BENCH"), "ON")
                self.assertEqual(self.cached("ZORV_WARNINGS_AS_ERRORS"), "ON")
                self.assertGreater(self.count_tests(), 0)


if __name__ == "__main__":
    unittest.main()
