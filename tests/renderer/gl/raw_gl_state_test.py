#!/usr/bin/python3
"""Every drawing pass sets its GL state through zorvGLStateGuard, which puts
it back when the pass ends, and binds textures, buffers, vertex arrays and
programs through the classes that own them: outside those classes, the
renderer, viewer and benchmark sources call none of the state setters the
guard wraps and none of the binders. The setters are those the guard's own
source calls (its queries aside), so that a setter the guard learns is
forbidden elsewhere at once."""
import re
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(sys.argv.pop(1))
FOLDERS = ("renderer", "gui", "bench")
GUARD = "zorvGLStateGuard.cpp"
# The binders, each called only by the classes that own what it binds.
BINDERS = ("glActiveTexture", "glBindTexture", "glBindBuffer", "glBindVertexArray", "glUseProgram")
# What an owning class calls itself, besides the guard, which calls every
# setter: a texture binds itself and picks its unit; a buffer binds itself,
# an index buffer with no vertex array bound; a vertex array binds itself
# and its buffers; a program makes itself current; a framebuffer binds
# itself to be built and read.
OWNERS = {
    "zorvTexture.cpp": {"glActiveTexture", "glBindTexture"},
    "zorvBufferObject.cpp": {"glBindBuffer", "glBindVertexArray"},
    "zorvVertexArray.cpp": {"glBindBuffer", "glBindVertexArray"},
    "zorvManagementShader.cpp": {"glUseProgram"},
    "zorvFrameBufferObject.cpp": {"glBindFramebuffer"},
}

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
    """(path, line, call) of every setter or binder called below the folders
    outside the classes that own it."""
    setters = guarded_setters(root)
    call = re.compile(r"\b(" + "|".join(setters + list(BINDERS)) + r")\s*\(")
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or path.name == GUARD:
                continue
            owned = OWNERS.get(path.name, set())
            for number, line in enumerate(code_of(path).splitlines(), 1):
                found += [(path.relative_to(root), number, m.group(1)) for m in call.finditer(line)
                          if m.group(1) not in owned]
    return found


class RawGLState(unittest.TestCase):
    def test_the_sources_set_state_through_the_guard_and_bind_through_the_owners(self):
        found = raw_calls(SOURCE_DIR)
        self.assertEqual(found, [], "\n".join(f"{p}:{n}: {name} outside the guard and the owning classes"
                                             for p, n, name in found))

    def test_the_setters_are_those_the_guard_puts_back(self):
        setters = guarded_setters(SOURCE_DIR)
        for name in ("glEnable", "glDisable", "glBlendFuncSeparate", "glViewport", "glBindFramebuffer",
                     "glClearColor", "glClearDepth", "glPixelStorei"):
            self.assertIn(name, setters)
        self.assertNotIn("glGetIntegerv", setters)
        self.assertNotIn("glIsEnabled", setters)

    def test_a_raw_call_is_found_but_not_in_comments_strings_longer_names_or_its_owner(self):
        with tempfile.TemporaryDirectory() as tree:
            root = Path(tree)
            for folder in FOLDERS:
                (root / folder).mkdir()
            (root / "renderer" / "pass.cpp").write_text(
                "// glViewport(0, 0, 1, 1) in a comment\n"
                "/* glDisable(GL_BLEND);\n   glCullFace(GL_BACK); */\n"
                "const char* text = \"glBindFramebuffer(\";\n"
                "glEnableVertexAttribArray(0);\n"
                "    glEnable (GL_BLEND);\n"
                "glGetIntegerv(GL_VIEWPORT, v); glDrawArrays(GL_POINTS, 0, 1);\n"
                "glBindTexture(GL_TEXTURE_2D, 0);\n")
            (root / "renderer" / "zorvTexture.cpp").write_text(
                "void bind() { glActiveTexture(u); glBindTexture(t, n); glEnable(GL_BLEND); }\n")
            (root / "bench" / "run.cpp").write_text("glUseProgram(0);\nglViewport(0, 0, 1, 1);\n")
            (root / "renderer" / GUARD).write_text(
                "void f() { glIsEnabled(c); glGetIntegerv(GL_VIEWPORT, v); glViewport(0, 0, 1, 1);\n"
                "  glEnable(c); glDepthFunc(f); } // glDrawArrays(\n")
            (root / "gui" / "view.h").write_text("inline void f() { glDepthFunc(GL_LEQUAL); glViewport(0, 0, 1, 1); }\n")
            self.assertEqual(guarded_setters(root), ["glDepthFunc", "glEnable", "glViewport"])
            self.assertEqual(raw_calls(root), [(Path("renderer/pass.cpp"), 6, "glEnable"),
                                               (Path("renderer/pass.cpp"), 8, "glBindTexture"),
                                               (Path("renderer/zorvTexture.cpp"), 1, "glEnable"),
                                               (Path("gui/view.h"), 1, "glDepthFunc"),
                                               (Path("gui/view.h"), 1, "glViewport"),
                                               (Path("bench/run.cpp"), 1, "glUseProgram"),
                                               (Path("bench/run.cpp"), 2, "glViewport")])


if __name__ == "__main__":
    unittest.main()
