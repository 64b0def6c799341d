#!/usr/bin/python3
"""Every drawing pass sets its GL state through zorvGLStateGuard, which puts
it back when the pass ends, and makes, fills, binds and deletes its GL
objects through the classes that own them. Outside the guard and those
classes, the sources of the renderer, the viewer, the benchmarks and the
tests' support call only the GL functions named here as free of state:
drawing, reading pixels back, waiting for the GL, and queries. Any other GL
function, one that sets state nobody thought of included, fails wherever it
is called. GL's functions are those GLEW's header declares, so the check
tells them from functions of ours or Qt's whose names start with "gl"."""
import re
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(sys.argv.pop(1))
GLEW_HEADER = Path(sys.argv.pop(1))
FOLDERS = ("renderer", "gui", "bench", "tests")
# Under tests/ only the support is looked at: a test's own source may set
# state raw, to see the guard or an owner put it back.
TEST_SOURCE = re.compile(r"(Test|Fuzzer)\.cpp$")
GUARD = "zorvGLStateGuard.cpp"
# Besides the queries: they set nothing, and what they draw or read follows
# the state the guard and the owners set.
FREE = {"glClear", "glDrawArrays", "glDrawElements", "glBlitFramebuffer", "glReadPixels", "glFinish", "glFlush",
        "glCheckFramebufferStatus"}
QUERY = re.compile(r"gl(Get|Is)[A-Z]")
# What each owning class calls on what it owns: a texture is made, bound to
# its unit, sampled and filled by zorvTexture; a buffer or vertex array
# binds itself (an index buffer with no vertex array bound) and gives its
# data and attributes; a shader stage is compiled by QManagementResource; a
# program is linked, made current and given its uniforms by
# zorvManagementShader; a framebuffer binds itself to be built and read,
# with its attachments and the buffers it draws and reads.
OWNERS = {
    "zorvTexture.cpp": {"glGenTextures", "glDeleteTextures", "glActiveTexture", "glBindTexture", "glTexParameteri",
                        "glTexImage1D", "glTexImage2D", "glTexImage3D"},
    "zorvBufferObject.cpp": {"glGenBuffers", "glDeleteBuffers", "glBindBuffer", "glBindVertexArray", "glBufferData",
                             "glBufferSubData"},
    "zorvVertexArray.cpp": {"glGenVertexArrays", "glDeleteVertexArrays", "glBindBuffer", "glBindVertexArray",
                            "glEnableVertexAttribArray", "glVertexAttribPointer", "glVertexAttribIPointer"},
    "QManagementResource.cpp": {"glCreateShader", "glShaderSource", "glCompileShader"},
    "zorvManagementShader.cpp": {"glCreateProgram", "glAttachShader", "glLinkProgram", "glDeleteShader",
                                 "glDeleteProgram", "glUseProgram", "glUniform1i", "glUniform1fv", "glUniform2fv",
                                 "glUniform3fv", "glUniform4fv", "glUniformMatrix3fv", "glUniformMatrix4fv"},
    "zorvFrameBufferObject.cpp": {"glGenFramebuffers", "glDeleteFramebuffers", "glBindFramebuffer",
                                  "glFramebufferTexture2D", "glDrawBuffers", "glReadBuffer"},
}

CALL = re.compile(r"\b(gl[A-Z]\w*)\s*\(")
# Comments and string literals, in the order they start.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)


def blank(match):
    # Keeps the line count, so that findings give the right line.
    return re.sub(r"[^\n]", " ", match.group(0))


def code_of(path):
    return NOT_CODE.sub(blank, path.read_text(errors="replace"))


def gl_functions(header):
    """The names of GL's functions, as GLEW's header declares them."""
    return set(re.findall(r"\bgl[A-Z]\w*", header.read_text(errors="replace")))


def allowed(name, owned):
    return name in FREE or QUERY.match(name) is not None or name in owned


def checked_sources(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or path.name == GUARD:
                continue
            if folder == "tests" and TEST_SOURCE.search(path.name):
                continue
            yield path


def raw_calls(root, header):
    """(path, line, call) of every GL call below the folders that is neither
    free of state nor made by the class that owns what it acts on."""
    gl = gl_functions(header)
    found = []
    for path in checked_sources(root):
        owned = OWNERS.get(path.name, set())
        for number, line in enumerate(code_of(path).splitlines(), 1):
            found += [(path.relative_to(root), number, m.group(1)) for m in CALL.finditer(line)
                      if m.group(1) in gl and not allowed(m.group(1), owned)]
    return found


class RawGLState(unittest.TestCase):
    def test_the_sources_call_only_state_free_gl_functions_outside_the_guard_and_the_owners(self):
        found = raw_calls(SOURCE_DIR, GLEW_HEADER)
        self.assertEqual(found, [], "\n".join(f"{p}:{n}: {name} outside the guard and the owning classes"
                                             for p, n, name in found))

    def test_the_header_names_the_functions_that_were_missed_by_name_before(self):
        gl = gl_functions(GLEW_HEADER)
        for name in ("glScissor", "glColorMask", "glLineWidth", "glReadBuffer", "glDrawBuffers", "glBindSampler",
                     "glViewport", "glDrawArrays"):
            self.assertIn(name, gl)
        self.assertNotIn("glewInit", gl)

    def test_a_call_is_judged_by_where_it_stands_not_in_comments_strings_or_names_of_ours(self):
        with tempfile.TemporaryDirectory() as tree:
            root = Path(tree)
            for folder in FOLDERS:
                (root / folder).mkdir()
            (root / "tests" / "support").mkdir()
            header = root / "glew.h"
            header.write_text("GLAPI void GLAPIENTRY glViewport (GLint x);\n"
                              "#define glScissor GLEW_GET_FUN(__glewScissor)\n"
                              "#define glBindSampler GLEW_GET_FUN(__glewBindSampler)\n"
                              "GLAPI void GLAPIENTRY glDrawArrays (GLenum mode);\n"
                              "GLAPI void GLAPIENTRY glGetIntegerv (GLenum pname);\n"
                              "GLAPI void GLAPIENTRY glBindTexture (GLenum target);\n"
                              "GLAPI void GLAPIENTRY glTexImage2D (GLenum target);\n"
                              "GLAPI void GLAPIENTRY glEnableVertexAttribArray (GLuint index);\n"
                              "GLEW_FUN_EXPORT GLboolean glewExperimental;\n")
            (root / "renderer" / "pass.cpp").write_text(
                "// glViewport(0, 0, 1, 1) in a comment\n"
                "/* glScissor(0, 0, 1, 1);\n   glBindSampler(0, 1); */\n"
                "const char* text = \"glViewport(\";\n"
                "glEnableVertexAttribArray(0);\n"
                "    glScissor (0, 0, 1, 1);\n"
                "glGetIntegerv(GL_VIEWPORT, v); glDrawArrays(GL_POINTS, 0, 1); glProject(x, y);\n"
                "glBindTexture(GL_TEXTURE_2D, 0);\n")
            (root / "renderer" / "zorvTexture.cpp").write_text(
                "void bind() { glBindTexture(t, n); glTexImage2D(t); glViewport(0); }\n")
            (root / "renderer" / GUARD).write_text("void f() { glScissor(0, 0, 1, 1); glViewport(0, 0, 1, 1); }\n")
            (root / "gui" / "view.h").write_text("inline void f() { glBindSampler(0, 1); glDraw(); }\n")
            (root / "bench" / "run.cpp").write_text("int main() { glBenchMain(); glViewport(0, 0, 1, 1); }\n")
            (root / "tests" / "support" / "Harness.cpp").write_text("void f() { glScissor(0, 0, 1, 1); }\n")
            (root / "tests" / "support" / "HarnessTest.cpp").write_text("void f() { glScissor(0, 0, 1, 1); }\n")
            (root / "tests" / "Fixture.h").write_text("void f() { glBindTexture(t, 0); }\n")
            self.assertEqual(raw_calls(root, header), [(Path("renderer/pass.cpp"), 5, "glEnableVertexAttribArray"),
                                                       (Path("renderer/pass.cpp"), 6, "glScissor"),
                                                       (Path("renderer/pass.cpp"), 8, "glBindTexture"),
                                                       (Path("renderer/zorvTexture.cpp"), 1, "glViewport"),
                                                       (Path("gui/view.h"), 1, "glBindSampler"),
                                                       (Path("bench/run.cpp"), 1, "glViewport"),
                                                       (Path("tests/Fixture.h"), 1, "glBindTexture"),
                                                       (Path("tests/support/Harness.cpp"), 1, "glScissor")])


if __name__ == "__main__":
    unittest.main()
