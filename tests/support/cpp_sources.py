"""The project's C and C++ sources as the checks of the sources read them:
every source of the project by its path from the root, and each read as
C++ tokens, so that comments, string and character literals hide nothing
and show nothing, and a name is seen wherever its line breaks."""
import os
import re
from pathlib import Path, PurePosixPath

SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp"}

# One token of C++ at a time, in the order the alternatives are tried: a
# string's prefix is not an identifier, and a digit separator (1'000) does
# not open a character literal. Line splices are tokens of their own, so
# that a directive runs on over them.
TOKEN = re.compile(r"""
    (?P<newline>\n)
  | (?P<space>[ \t\f\v\r]+)
  | (?P<splice>\\\r?\n)
  | (?P<comment>//(?:[^\n\\]|\\.|\\\Z)*|/\*.*?(?:\*/|\Z))
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s"]{0,16})\()
  | (?P<string>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"?)
  | (?P<char>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*'?)
  | (?P<number>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
  | (?P<identifier>[A-Za-z_$][0-9A-Za-z_$]*)
  | (?P<punctuation>.)
""", re.X | re.S)
HEADER_NAME = re.compile(r"[ \t]*(<[^>\n]*>)")
INCLUDES = {"include", "include_next", "import"}


class Token:
    __slots__ = ("kind", "text", "line", "directive")

    def __init__(self, kind, text, line, directive):
        self.kind = kind
        self.text = text
        self.line = line
        # The name of the preprocessor directive the token stands in ("define",
        # "include", ...; "" for a bare #), or None in code.
        self.directive = directive


def tokens(text):
    """The tokens of a C++ source but its comments and white space: string,
    character and raw string literals whole, a header name after #include
    whole, and every token of a preprocessor line marked with its directive."""
    found = []
    position, line = 0, 1
    directive = None
    line_start = True
    while position < len(text):
        match = TOKEN.match(text, position)
        kind = match.lastgroup
        end = match.end()
        if kind == "raw":
            close = text.find(")" + match.group("delimiter") + '"', end)
            end = len(text) if close < 0 else close + len(match.group("delimiter")) + 2
            kind = "string"
        piece = text[position:end]
        if kind == "newline":
            directive, line_start = None, True
        elif kind not in ("space", "splice", "comment"):
            if kind == "punctuation" and piece == "#" and line_start:
                directive = ""
            elif directive == "" and kind == "identifier" and found and found[-1].text == "#":
                directive = piece
            found.append(Token(kind, piece, line, directive))
            line_start = False
            if directive in INCLUDES and kind == "identifier" and piece == directive:
                header = HEADER_NAME.match(text, end)
                if header:
                    found.append(Token("header", header.group(1), line, directive))
                    end = header.end()
        line += piece.count("\n")
        position = end
    return found


def build_tree(folder):
    # A CMake build tree (its generated sources are not the project's),
    # also while it is being configured, before its cache is written.
    return (folder / "CMakeCache.txt").exists() or (folder / "CMakeFiles").is_dir()


def project_sources(root):
    """(path from the root, path) of every C and C++ source below the root,
    in the order of their paths, but those of hidden folders and of build
    trees."""
    sources = []
    for folder, children, files in os.walk(root):
        children[:] = [c for c in children if not c.startswith(".") and not build_tree(Path(folder) / c)]
        for name in files:
            path = Path(folder) / name
            if path.suffix in SUFFIXES:
                sources.append((PurePosixPath(path.relative_to(root).as_posix()), path))
    return sorted(sources)


def write_sources(root, files):
    """Writes a tree of sources for a check's own tests: each file by its
    path from root, with its text; returns root."""
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)
    return root
