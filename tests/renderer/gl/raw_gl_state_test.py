#!/usr/bin/python3
"""Every drawing pass sets its GL state through zorvGLStateGuard, which puts
it back when the pass ends: outside the guard and the classes that own GL
objects, the renderer and viewer sources call none of the state setters the
guard wraps. The setters are those the guard's own source calls (its queries
aside), so that a setter the guard learns is forbidden elsewhere at once."""
import re
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(sys.argv.pop(1))
FOLDERS = ("renderer", "gui")
GUARD = "zorvGLStateGuard.cpp"
# The guard sets and restores the state; a framebuffer binds itself to be
# built and read.
ALLOWED = {GUARD, "zorvFrameBufferObject.cpp"}

GL_CALL = re.compile(r"\b(gl[A-Z]\w*)\s*\(")
# What the guard reads to put things back.
QUERY = re.compile(r"gl(Get|Is)[A-Z]")
# Comments and string literals, in the order they start.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)


def blank(match):
    # Keeps the line count, so that findings give the right line.
    return re.sub(r"[^\n]", " ", match.group(0))


def code_of(path):
    return NOT_CODE.sub(blank, path.read_text(errors="replace"))


def guarded_setters(root):
    """The GL functions the guard calls to set state."""
    guard = next((root / "renderer").rglob(GUARD))
    return sorted({name for name in GL_CALL.findall(code_of(guard)) if not QUERY.match(name)})


def raw_calls(root):
    """(path, line, setter) of every raw call below the folders."""
    call = re.compile(r"\b(" + "|".join(guarded_setters(root)) + r")\s*\(")
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or path.name in ALLOWED:
                continue
            for number, line in enumerate(code_of(path).splitlines(), 1):
                found += [(path.relative_to(root), number, m.group(1)) for m in call.finditer(line)]
    return found


class RawGLState(unittest.TestCase):
    def test_the_sources_set_state_only_through_the_guard(self):
        found = raw_calls(SOURCE_DIR)
        self.assertEqual(found, [], "\n".join(f"{p}:{n}: {setter} outside zorvGLStateGuard" for p, n, setter in found))

    def test_the_setters_are_those_the_guard_puts_back(self):
        setters = guarded_setters(SOURCE_DIR)
        for name in ("glEnable", "glDisable", "glBlendFuncSeparate", "glViewport", "glBindFramebuffer",
                     "glClearColor", "glClearDepth", "glPixelStorei"):
            self.assertIn(name, setters)
        self.assertNotIn("glGetIntegerv", setters)
        self.assertNotIn("glIsEnabled", setters)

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
                "    glEnable (GL_BLEND);\n"
                "glGetIntegerv(GL_VIEWPORT, v); glDrawArrays(GL_POINTS, 0, 1);\n")
            (root / "renderer" / GUARD).write_text(
                "void f() { glIsEnabled(c); glGetIntegerv(GL_VIEWPORT, v); glViewport(0, 0, 1, 1);\n"
                "  glEnable(c); glDepthFunc(f); } // glDrawArrays(\n")
            (root / "gui" / "view.h").write_text("inline void f() { glDepthFunc(GL_LEQUAL); glViewport(0, 0, 1, 1); }\n")
            self.assertEqual(guarded_setters(root), ["glDepthFunc", "glEnable", "glViewport"])
            self.assertEqual(raw_calls(root), [(Path("renderer/pass.cpp"), 6, "glEnable"),
                                               (Path("gui/view.h"), 1, "glDepthFunc"),
                                               (Path("gui/view.h"), 1, "glViewport")])


if __name__ == "__main__":
    unittest.main()
