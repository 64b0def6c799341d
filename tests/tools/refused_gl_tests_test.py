#!/usr/bin/python3
"""Only tests whose program the X server refused before any test ran are
named for another try; any other failure makes the script fail."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(sys.argv.pop(1))


def section(number, name, output):
    return (f"{number}/9 Testing: {name}\n{number}/9 Test: {name}\nOutput:\n"
            f"----------------------------------------------------------\n{output}\n"
            f"\"{name}\" end time: now\n")


REFUSED = "The X display :99 refused every connection."
QT_REFUSED = "qt.qpa.xcb: could not connect to display :99\nAborted"
FLAKY = "[==========] Running 1 test from 1 test suite.\n[ RUN      ] A.B\nFailure\n[  FAILED  ] A.B"
# A test that started and then lost the display is a failure of its own.
LOST = "[==========] Running 1 test from 1 test suite.\nqt.qpa.xcb: could not connect to display :99"


class RefusedTests(unittest.TestCase):
    def run_on(self, sections, failed):
        with tempfile.TemporaryDirectory() as build:
            temporary = Path(build) / "Testing" / "Temporary"
            temporary.mkdir(parents=True)
            (temporary / "LastTest.log").write_text("".join(section(*s) for s in sections))
            (temporary / "LastTestsFailed.log").write_text("".join(f"{n}:{name}\n" for n, name in failed))
            done = subprocess.run(["/usr/bin/python3", str(SCRIPT), build], capture_output=True, text=True)
            return done.returncode, done.stdout.strip()

    def test_refused_programs_are_named_for_another_try(self):
        sections = [(3, "A.One", REFUSED), (4, "A.Two", "[==========] Running 1 test\nok"), (7, "A.Three", QT_REFUSED)]
        self.assertEqual(self.run_on(sections, [(3, "A.One"), (7, "A.Three")]), (0, "3,7"))

    def test_any_other_failure_is_not_retried(self):
        for other in (FLAKY, LOST):
            sections = [(3, "A.One", REFUSED), (5, "A.B", other)]
            self.assertEqual(self.run_on(sections, [(3, "A.One"), (5, "A.B")])[0], 1)

    def test_no_failure_list_gives_nothing_to_retry(self):
        with tempfile.TemporaryDirectory() as build:
            done = subprocess.run(["/usr/bin/python3", str(SCRIPT), build], capture_output=True, text=True)
            self.assertEqual(done.returncode, 1)


if __name__ == "__main__":
    unittest.main()
