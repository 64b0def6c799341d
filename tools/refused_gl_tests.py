#!/usr/bin/python3
"""Of the tests the last ctest run failed, name those whose program the X
server refused before any test ran: their numbers, comma-separated, for
ctest -I 0,0,0,<numbers>. Exit status 1 when any failed test failed in
another way, so that a test that fails only sometimes is seen, not retried.
"""
import re
import sys
from pathlib import Path

# What the test harness and Qt's xcb platform print when no connection to
# the display could be made.
REFUSALS = ("refused every connection", "could not connect to display")
# Printed by the test program once it runs its tests.
STARTED = "[==========] Running"


def outputs(log):
    """Each test's output in the log, by test number."""
    sections = {}
    number = None
    lines = []
    for line in log.splitlines():
        heading = re.match(r"^(\d+)/\d+ Testing: ", line)
        if heading:
            if number is not None:
                sections[number] = "\n".join(lines)
            number = int(heading.group(1))
            lines = []
        elif number is not None:
            lines.append(line)
    if number is not None:
        sections[number] = "\n".join(lines)
    return sections


def refused(output):
    return STARTED not in output and any(refusal in output for refusal in REFUSALS)


def main(build_dir):
    temporary = Path(build_dir) / "Testing" / "Temporary"
    failed_log = temporary / "LastTestsFailed.log"
    if not failed_log.exists():
        return 1
    failed = [int(line.split(":", 1)[0]) for line in failed_log.read_text().splitlines() if ":" in line]
    sections = outputs((temporary / "LastTest.log").read_text(errors="replace"))
    retry = [number for number in failed if refused(sections.get(number, ""))]
    print(",".join(str(number) for number in retry))
    return 0 if failed and len(retry) == len(failed) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
