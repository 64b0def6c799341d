#!/usr/bin/python3
"""Library code writes through the log (zorvLog, or Qt's categorised logging),
never to the standard streams itself: no source of a library names the
standard streams, the C functions that print to them, or Qt's logging
without a category. Only the log's own sink writes standard error, and only
the programs' own code prints: the viewer's and the helper's main, the
benchmark programs, the tools and the tests.

The sources are read as C++ tokens (cpp_sources), so that a name in a
comment or a string is not taken for a print, and one split over lines or
hidden behind a macro is."""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from cpp_sources import project_sources, tokens, write_sources  # noqa: E402

SOURCE_DIR = Path(sys.argv.pop(1))
# The streams, the C functions that write to standard output or error, and
# Qt's logging without a category (qCDebug and the like name one).
PRINTS = {"cout", "cerr", "clog", "wcout", "wcerr", "wclog", "stdout", "stderr", "printf", "vprintf", "puts",
          "putchar", "perror", "qDebug", "qInfo", "qWarning", "qCritical"}
SINK = "utilities/zorvLog.cpp"
PROGRAMS = {"gui/viewer/main.cpp", "acquisition/dicom_helper/zorvDicomHelperMain.cpp"}
NOT_LIBRARIES = ("tests/", "bench/", "tools/", "cmake/")


def library_sources(root):
    return [(relative, path) for relative, path in project_sources(root)
            if str(relative) != SINK and str(relative) not in PROGRAMS
            and not str(relative).startswith(NOT_LIBRARIES)]


def prints(root):
    """(path, line, name) of every print that a library's source names."""
    found = []
    for relative, path in library_sources(root):
        found += [(Path(relative), token.line, token.text) for token in tokens(path.read_text(errors="replace"))
                  if token.kind == "identifier" and token.text in PRINTS]
    return found


class LibraryPrints(unittest.TestCase):
    def test_no_library_writes_to_the_standard_streams(self):
        found = prints(SOURCE_DIR)
        self.assertEqual(found, [], "\n".join(f"{p}:{n}: {name} in library code; write to the library's log"
                                             for p, n, name in found))

    def test_the_sink_and_the_programs_are_sources_of_the_project(self):
        for path in [SINK, *PROGRAMS]:
            self.assertTrue((SOURCE_DIR / path).is_file(), path)

    def test_a_print_is_found_wherever_a_library_names_it_and_only_there(self):
        with tempfile.TemporaryDirectory() as tree:
            root = write_sources(Path(tree), {
                "mesh/zorvMesh.cpp": "void f()\n{\n    std::\n        cout << 1;\n    qDebug() << 2;\n}\n",
                "renderer/gl/shader.h": "#define SAY(x) std::fprintf(stderr, x)\n"
                                        "inline void g() { auto p = &puts; qCWarning(zorvLog) << 3; }\n",
                "acquisition/dicom/reader.cpp": "// std::cout << in a comment\n"
                                                "const char* s = \"printf(stderr)\"; char c = '\"'; printf(\"x\");\n",
                SINK: "void write() { std::fwrite(p, 1, n, stderr); }\n",
                "gui/viewer/main.cpp": "int main() { std::cout << 1; }\n",
                "bench/zorv-load.cpp": "int main() { std::cout << 1; }\n",
                "tests/mesh/MeshTest.cpp": "TEST(A, B) { std::cerr << 1; }\n",
                "tools/probe.cpp": "int main() { puts(\"\"); }\n",
                "build/CMakeCache.txt": "",
                "build/gui/moc_view.cpp": "void f() { qDebug() << 1; }\n",
            })
            self.assertEqual(prints(root), [(Path("acquisition/dicom/reader.cpp"), 2, "printf"),
                                            (Path("mesh/zorvMesh.cpp"), 4, "cout"),
                                            (Path("mesh/zorvMesh.cpp"), 5, "qDebug"),
                                            (Path("renderer/gl/shader.h"), 1, "stderr"),
                                            (Path("renderer/gl/shader.h"), 2, "puts")])


if __name__ == "__main__":
    unittest.main()
