#!/usr/bin/python3
"""Every drawing pass sets its GL state through zorvGLStateGuard, which puts
it back when the pass ends: outside the guard and the classes that own GL
objects, the renderer and viewer sources call none of the state setters the
guard wraps."""
import re
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(sys.argv.pop(1))
FOLDERS = ("renderer", "gui")
SETTERS = ("glEnable", "glDisable", "glBlendFunc", "glBlendFuncSeparate", "glViewport", "glBindFramebuffer",
           "glCullFace", "glDepthFunc", "glDepthMask", "glPolygonMode", "glPointSize")
# The guard sets and restores the state; a framebuffer binds itself to be
# built and read.
ALLOWED = {"zorvGLStateGuard.cpp", "zorvFrameBufferObject.cpp"}

CALL = re.compile(r"\b(" + "|".join(SETTERS) + r")\s*\(")
# Comments and string literals, in the order they start.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)


def blank(match):
    # Keeps the line count, so that findings give the right line.
    return re.sub(r"[^\n]", " ", match.group(0))


def raw_calls(root):
    """(path, line, setter) of every raw call below the folders."""
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or path.name in ALLOWED:
                continue
            code = NOT_CODE.sub(blank, path.read_text(errors="replace"))
            for number, line in enumerate(code.splitlines(), 1):
                found += [(path.relative_to(root), number, m.group(1)) for m in CALL.finditer(line)]
    return found


class RawGLState(unittest.TestCase):
    def test_the_sources_set_state_only_through_the_guard(self):
        found = raw_calls(SOURCE_DIR)
        self.assertEqual(found, [], "\n".join(f"{p}:{n}: {setter} outside zorvGLStateGuard" for p, n, setter in found))

    def test_a_raw_call_is_found_but_not_in_comments_strings_or_longer_names(self):
        with tempfile.TemporaryDirectory() as tree:
            root = Path(tree)
            (root / "renderer").mkdir()
            (root / "gui").mkdir()
            (root / "renderer" / "pass.cpp").write_text(
                "// glViewport(0, 0, 1, 1) in a comment\n"
                "/* glDisable(GL_BLEND);\n   glCullFace(GL_BACK); */\n"
                "const char* text = \"glBindFramebuffer(\";\n"
                "glEnableVertexAttribArray(0);\n"
                "    glEnable (GL_BLEND);\n")
            (root / "renderer" / "zorvGLStateGuard.cpp").write_text("glViewport(0, 0, 1, 1);\n")
            (root / "gui" / "view.h").write_text("inline void f() { glDepthFunc(GL_LEQUAL); }\n")
            self.assertEqual(raw_calls(root), [(Path("renderer/pass.cpp"), 6, "glEnable"),
                                               (Path("gui/view.h"), 1, "glDepthFunc")])


if __name__ == "__main__":
    unittest.main()
