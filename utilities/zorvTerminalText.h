#ifndef ZORV_TERMINAL_TEXT_H
#define ZORV_TERMINAL_TEXT_H

#include <string>

// A file's text as it is printed or logged: an element's value may hold
// anything, and escape codes or line ends in it would rewrite the user's
// terminal or forge lines of the loader's own ("Warning: ...").
class zorvTerminalText {
public:
    // text with every control character (C0, DEL, and C1 whether encoded
    // as UTF-8 or as single bytes) shown as '?'; letters of UTF-8 and of
    // the 8-bit character sets stay as they are.
    static std::string withoutControls(const std::string& text);
};

#endif
