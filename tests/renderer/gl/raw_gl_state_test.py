#!/usr/bin/python3
"""Every drawing pass sets its GL state through zorvGLStateGuard, which puts
it back when the pass ends, and makes, fills, binds and deletes its GL
objects through the classes that own them. Outside the guard and those
classes, no source of the project names a GL function other than those
named here as free of state: drawing, reading pixels back, waiting for the
GL, and queries. Any other GL function, one that sets state nobody thought
of included, fails wherever it is named: called, taken as a value (a
function pointer) or put in a macro. GL's functions are those GLEW's header
declares, so the check tells them from functions of ours or Qt's whose
names start with "gl".

The sources are read as C++ tokens (cpp_sources), so that comments,
string and character literals hide nothing and show nothing, and a name is
seen wherever its line breaks."""
import re
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from cpp_sources import project_sources, tokens, write_sources  # noqa: E402

SOURCE_DIR = Path(sys.argv.pop(1))
GLEW_HEADER = Path(sys.argv.pop(1))
# A test's own source may set state raw, to see the guard or an owner put
# it back; what the tests share (support, fixtures, headers) may not.
TEST_SOURCE = re.compile(r"^tests/(?:.*/)?[^/]*(?:Test|Fuzzer)\.cpp$")
GUARD = "renderer/gl/zorvGLStateGuard.cpp"
# Besides the queries: they set nothing, and what they draw or read follows
# the state the guard and the owners set.
FREE = {"glClear", "glDrawArrays", "glDrawElements", "glBlitFramebuffer", "glReadPixels", "glFinish", "glFlush",
        "glCheckFramebufferStatus"}
QUERY = re.compile(r"gl(Get|Is)[A-Z]")
# What each owning class calls on what it owns, by the path of its source
# from the root: a texture is made, bound to its unit, sampled and filled by
# zorvTexture; a buffer or vertex array binds itself (an index buffer with
# no vertex array bound) and gives its data and attributes; a shader stage
# is compiled by QManagementResource; a program is linked, made current and
# given its uniforms by zorvManagementShader; a framebuffer binds itself to
# be built and read, with its attachments and the buffers it draws and
# reads.
OWNERS = {
    "renderer/gl/zorvTexture.cpp": {"glGenTextures", "glDeleteTextures", "glActiveTexture", "glBindTexture",
                                    "glTexParameteri", "glTexImage1D", "glTexImage2D", "glTexImage3D"},
    "renderer/gl/zorvBufferObject.cpp": {"glGenBuffers", "glDeleteBuffers", "glBindBuffer", "glBindVertexArray",
                                         "glBufferData", "glBufferSubData"},
    "renderer/gl/zorvVertexArray.cpp": {"glGenVertexArrays", "glDeleteVertexArrays", "glBindBuffer",
                                        "glBindVertexArray", "glEnableVertexAttribArray", "glVertexAttribPointer",
                                        "glVertexAttribIPointer"},
    "renderer/gl/QManagementResource.cpp": {"glCreateShader", "glShaderSource", "glCompileShader"},
    "renderer/gl/zorvManagementShader.cpp": {"glCreateProgram", "glAttachShader", "glLinkProgram", "glDeleteShader",
                                             "glDeleteProgram", "glUseProgram", "glUniform1i", "glUniform1fv",
                                             "glUniform2fv", "glUniform3fv", "glUniform4fv", "glUniformMatrix3fv",
                                             "glUniformMatrix4fv"},
    "renderer/gl/zorvFrameBufferObject.cpp": {"glGenFramebuffers", "glDeleteFramebuffers", "glBindFramebuffer",
                                              "glFramebufferTexture2D", "glDrawBuffers", "glReadBuffer"},
}

def gl_functions(header):
    """The names of GL's functions, as GLEW's header declares them."""
    return set(re.findall(r"\bgl[A-Z]\w*", header.read_text(errors="replace")))


def allowed(name, owned):
    return name in FREE or QUERY.match(name) is not None or name in owned


# GLEW's own pointer behind a GL function (__glewBindFramebuffer for
# glBindFramebuffer) names that function as well.
GLEW_POINTER = re.compile(r"__glew([A-Z]\w*)$")
# A name pasted together in a macro (gl##name) may be any GL function.
PASTED = re.compile(r"gl(?:[A-Z]\w*)?$")


def gl_name(token):
    pointer = GLEW_POINTER.match(token.text)
    return "gl" + pointer.group(1) if pointer else token.text


def raw_uses(path_tokens, gl, owned):
    """(line, name) of every GL function the tokens name that is neither free
    of state nor the owner's; a GL name pasted in a macro is judged unknown."""
    found = []
    for index, token in enumerate(path_tokens):
        if token.kind != "identifier":
            continue
        name = gl_name(token)
        if name in gl and not allowed(name, owned):
            found.append((token.line, name))
        elif token.directive == "define" and PASTED.match(name):
            if [t.text for t in path_tokens[index + 1:index + 3]] == ["#", "#"]:
                found.append((token.line, name + "##"))
    return found


def checked_sources(root):
    """Every source of the project but the guard's and the tests' own."""
    return [(relative, path) for relative, path in project_sources(root)
            if str(relative) != GUARD and not TEST_SOURCE.match(str(relative))]


def raw_calls(root, header):
    """(path, line, name) of every use of a GL function in the sources that
    is neither free of state nor made by the class that owns what it acts
    on."""
    gl = gl_functions(header)
    found = []
    for relative, path in checked_sources(root):
        owned = OWNERS.get(str(relative), set())
        text = path.read_text(errors="replace")
        found += [(Path(relative), line, name) for line, name in raw_uses(tokens(text), gl, owned)]
    return found


HEADER = ("GLAPI void GLAPIENTRY glViewport (GLint x);\n"
          "#define glScissor GLEW_GET_FUN(__glewScissor)\n"
          "#define glBindSampler GLEW_GET_FUN(__glewBindSampler)\n"
          "#define glBindFramebuffer GLEW_GET_FUN(__glewBindFramebuffer)\n"
          "GLAPI void GLAPIENTRY glDrawArrays (GLenum mode);\n"
          "GLAPI void GLAPIENTRY glGetIntegerv (GLenum pname);\n"
          "GLAPI void GLAPIENTRY glBindTexture (GLenum target);\n"
          "GLAPI void GLAPIENTRY glTexImage2D (GLenum target);\n"
          "GLAPI void GLAPIENTRY glEnableVertexAttribArray (GLuint index);\n"
          "GLEW_FUN_EXPORT GLboolean glewExperimental;\n")

# What a reading of the text by lines and regular expressions missed, each
# a tree of sources and what the check finds in it.
MISSED = [
    ("a call split over lines",
     {"renderer/pass.cpp": "void f()\n{\n    glScissor\n        (0, 0, 1, 1);\n}\n"},
     [("renderer/pass.cpp", 3, "glScissor")]),
    ("a call after a character literal of a quote",
     {"renderer/pass.cpp": "bool open = c == '\"'; glViewport(0, 0, 1, 1); bool close = c == '\"';\n"
                           "char quote = '\\''; glScissor(0, 0, 1, 1); char other = '\\'';\n"},
     [("renderer/pass.cpp", 1, "glViewport"), ("renderer/pass.cpp", 2, "glScissor")]),
    ("a call after a raw string holding a quote",
     {"renderer/pass.cpp": "auto s = R\"(\")\"; glViewport(0, 0, 1, 1); auto t = \"\";\n"},
     [("renderer/pass.cpp", 1, "glViewport")]),
    ("a macro standing for a GL function",
     {"renderer/pass.cpp": "#define VIEWPORT glViewport\n"
                           "#define SCISSOR(box) \\\n    glScissor box\n"
                           "void f() { VIEWPORT(0, 0, 1, 1); SCISSOR((0, 0, 1, 1)); }\n"},
     [("renderer/pass.cpp", 1, "glViewport"), ("renderer/pass.cpp", 3, "glScissor")]),
    ("a GL name pasted in a macro",
     {"renderer/pass.cpp": "#define GL(name) gl##name\nvoid f() { GL(Viewport)(0, 0, 1, 1); }\n"},
     [("renderer/pass.cpp", 1, "gl##")]),
    ("a function pointer standing for a GL function",
     {"renderer/pass.cpp": "void f()\n{\n    auto scissor = glScissor;\n    scissor(0, 0, 1, 1);\n"
                           "    call(&glViewport);\n    auto bind = __glewBindFramebuffer;\n}\n"},
     [("renderer/pass.cpp", 3, "glScissor"), ("renderer/pass.cpp", 5, "glViewport"),
      ("renderer/pass.cpp", 6, "glBindFramebuffer")]),
    (".hpp and .inl files",
     {"renderer/pass.hpp": "inline void f() { glViewport(0, 0, 1, 1); }\n",
      "renderer/pass.inl": "template <class T> void g() { glScissor(0, 0, 1, 1); }\n"},
     [("renderer/pass.hpp", 1, "glViewport"), ("renderer/pass.inl", 1, "glScissor")]),
    ("the mesh folder and every other folder of the project",
     {"mesh/zorvSurface.cpp": "void f() { glViewport(0, 0, 1, 1); }\n",
      "acquisition/loader/reader.h": "inline void f() { glScissor(0, 0, 1, 1); }\n",
      "tools/probe/main.cpp": "int main() { glBindTexture(t, 0); }\n",
      "main.cpp": "int main() { glViewport(0, 0, 1, 1); }\n"},
     [("acquisition/loader/reader.h", 1, "glScissor"), ("main.cpp", 1, "glViewport"),
      ("mesh/zorvSurface.cpp", 1, "glViewport"), ("tools/probe/main.cpp", 1, "glBindTexture")]),
    ("a file that only shares an owner's or the guard's file name",
     {"gui/zorvTexture.cpp": "void bind() { glBindTexture(t, n); }\n",
      "renderer/zorvGLStateGuard.cpp": "void f() { glScissor(0, 0, 1, 1); }\n",
      "renderer/gl/zorvTexture.cpp": "void bind() { glBindTexture(t, n); }\n",
      "renderer/gl/zorvGLStateGuard.cpp": "void f() { glScissor(0, 0, 1, 1); }\n"},
     [("gui/zorvTexture.cpp", 1, "glBindTexture"), ("renderer/zorvGLStateGuard.cpp", 1, "glScissor")]),
]

# What the check must not take for a use: each tree finds nothing.
NOT_USES = [
    ("comments, strings and raw strings",
     {"renderer/pass.cpp": "// glViewport(0, 0, 1, 1) \\\n   glScissor(0, 0, 1, 1) still the comment\n"
                           "const char* a = R\"gl(glViewport(0, 0, 1, 1); )\" glScissor(0)\n)gl\";\n"
                           "const char* b = u8\"glViewport(\\\"\" L\"glScissor\";\n"
                           "/* glBindTexture */ int n = 1'000'000; char c = 'g';\n"}),
    ("a header name and names of ours",
     {"gui/view.cpp": "#include <GL/glViewport.h>\n#include \"glScissor.h\"\n"
                      "void f() { glProject(x, y); glDraw(); glewExperimental = true; }\n"}),
    ("the tests' own sources, hidden folders and build trees, one of them still being configured",
     {"tests/support/HarnessTest.cpp": "void f() { glScissor(0, 0, 1, 1); }\n",
      "tests/gui/coregistration_file/FileFuzzer.cpp": "void f() { glScissor(0, 0, 1, 1); }\n",
      ".git/hooks/hook.cpp": "void f() { glScissor(0, 0, 1, 1); }\n",
      "build/CMakeCache.txt": "",
      "build/gui/moc_view.cpp": "void f() { glScissor(0, 0, 1, 1); }\n",
      "build-fuzz/CMakeFiles/3.25.1/CompilerIdCXX/CMakeCXXCompilerId.cpp": "void f() { glScissor(0, 0, 1, 1); }\n"}),
]


def write_tree(tree, files):
    """The sources in a folder of their own, beside the header; the root."""
    (tree / "glew.h").write_text(HEADER)
    return write_sources(tree / "source", files)


class RawGLState(unittest.TestCase):
    def test_the_sources_name_only_state_free_gl_functions_outside_the_guard_and_the_owners(self):
        found = raw_calls(SOURCE_DIR, GLEW_HEADER)
        self.assertEqual(found, [], "\n".join(f"{p}:{n}: {name} outside the guard and the owning classes"
                                             for p, n, name in found))

    def test_the_owners_and_the_guard_are_sources_of_the_project(self):
        for path in [GUARD, *OWNERS]:
            self.assertTrue((SOURCE_DIR / path).is_file(), path)

    def test_the_header_names_the_functions_that_were_missed_by_name_before(self):
        gl = gl_functions(GLEW_HEADER)
        for name in ("glScissor", "glColorMask", "glLineWidth", "glReadBuffer", "glDrawBuffers", "glBindSampler",
                     "glViewport", "glDrawArrays"):
            self.assertIn(name, gl)
        self.assertNotIn("glewInit", gl)

    def test_a_use_is_found_however_its_text_is_laid_out(self):
        for case, files, expected in MISSED:
            with self.subTest(case), tempfile.TemporaryDirectory() as tree:
                root = write_tree(Path(tree), files)
                self.assertEqual(raw_calls(root, Path(tree) / "glew.h"), [(Path(p), n, f) for p, n, f in expected])

    def test_comments_strings_and_the_sources_left_out_hold_no_use(self):
        for case, files in NOT_USES:
            with self.subTest(case), tempfile.TemporaryDirectory() as tree:
                root = write_tree(Path(tree), files)
                self.assertEqual(raw_calls(root, Path(tree) / "glew.h"), [])

    def test_a_call_is_judged_by_where_it_stands_not_in_comments_strings_or_names_of_ours(self):
        with tempfile.TemporaryDirectory() as tree:
            root = write_tree(Path(tree), {
                "renderer/pass.cpp":
                    "// glViewport(0, 0, 1, 1) in a comment\n"
                    "/* glScissor(0, 0, 1, 1);\n   glBindSampler(0, 1); */\n"
                    "const char* text = \"glViewport(\";\n"
                    "glEnableVertexAttribArray(0);\n"
                    "    glScissor (0, 0, 1, 1);\n"
                    "glGetIntegerv(GL_VIEWPORT, v); glDrawArrays(GL_POINTS, 0, 1); glProject(x, y);\n"
                    "glBindTexture(GL_TEXTURE_2D, 0);\n",
                "renderer/gl/zorvTexture.cpp":
                    "void bind() { glBindTexture(t, n); glTexImage2D(t); glViewport(0); }\n",
                GUARD: "void f() { glScissor(0, 0, 1, 1); glViewport(0, 0, 1, 1); }\n",
                "gui/view.h": "inline void f() { glBindSampler(0, 1); glDraw(); }\n",
                "bench/run.cpp": "int main() { glBenchMain(); glViewport(0, 0, 1, 1); }\n",
                "tests/support/Harness.cpp": "void f() { glScissor(0, 0, 1, 1); }\n",
                "tests/support/HarnessTest.cpp": "void f() { glScissor(0, 0, 1, 1); }\n",
                "tests/Fixture.h": "void f() { glBindTexture(t, 0); }\n",
            })
            self.assertEqual(raw_calls(root, Path(tree) / "glew.h"),
                             [(Path("bench/run.cpp"), 1, "glViewport"),
                              (Path("gui/view.h"), 1, "glBindSampler"),
                              (Path("renderer/gl/zorvTexture.cpp"), 1, "glViewport"),
                              (Path("renderer/pass.cpp"), 5, "glEnableVertexAttribArray"),
                              (Path("renderer/pass.cpp"), 6, "glScissor"),
                              (Path("renderer/pass.cpp"), 8, "glBindTexture"),
                              (Path("tests/Fixture.h"), 1, "glBindTexture"),
                              (Path("tests/support/Harness.cpp"), 1, "glScissor")])


if __name__ == "__main__":
    unittest.main()
