#!/usr/bin/python3
"""Every C and C++ source of the project keeps the format that the root's
.clang-format describes: clang-format finds nothing to change in any of
them. To mend a source, run `clang-format-14 -i FILE`."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from cpp_sources import project_sources, write_sources  # noqa: E402

SOURCE_DIR = Path(sys.argv.pop(1))
CLANG_FORMAT = sys.argv.pop(1)
# Sources handed to one clang-format process.
BATCH = 64


def misformatted(root):
    """The sources below root, by their path from it, that clang-format would
    change, with the first line of each that it would."""
    found = {}
    sources = [str(relative) for relative, _ in project_sources(root)]
    for start in range(0, len(sources), BATCH):
        result = subprocess.run([CLANG_FORMAT, "--dry-run", "--Werror", "--style=file", *sources[start:start + BATCH]],
                                cwd=root, capture_output=True, text=True)
        for line in result.stderr.splitlines():
            parts = line.split(":")
            if len(parts) > 3 and parts[3].strip() == "error" and parts[0] not in found:
                found[parts[0]] = int(parts[1])
        if result.returncode != 0 and not found:
            raise RuntimeError(result.stderr)
    return found


class SourceFormat(unittest.TestCase):
    def test_every_source_keeps_the_format(self):
        found = misformatted(SOURCE_DIR)
        self.assertEqual(found, {}, "\n".join(f"{path}:{line}: not as clang-format lays it out; run "
                                              f"{CLANG_FORMAT} -i {path}" for path, line in found.items()))

    def test_a_source_laid_out_otherwise_is_found_with_its_first_line(self):
        with tempfile.TemporaryDirectory() as tree:
            root = Path(tree)
            shutil.copy(SOURCE_DIR / ".clang-format", root / ".clang-format")
            write_sources(root, {"mesh/kept.cpp": "int f()\n{\n    return 1;\n}\n",
                                 "mesh/other.h": "#pragma once\n\nint g() {  return 2; }\n"})
            self.assertEqual(misformatted(root), {"mesh/other.h": 3})


if __name__ == "__main__":
    unittest.main()
