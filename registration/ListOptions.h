#ifndef ZORV_REGISTRATION_LISTOPTIONS_H
#define ZORV_REGISTRATION_LISTOPTIONS_H

#include <istream>
#include <sstream>
#include <string>
#include <vector>

// Skips the blanks, tabs and commas that separate the values of a list.
inline void skipListSeparators(std::istream& in)
{
    for (int next = in.peek(); next == ' ' || next == '\t' || next == ','; next = in.peek())
        in.get();
}

// Appends the numbers that a list option's text holds. Blanks, tabs and
// commas separate values in any mix; the first text that does not read as a
// T ends the list silently, keeping what was read before it.
template <typename T>
void delimstr_to_vecT(const std::string& text, std::vector<T>& values)
{
    std::istringstream in(text);
    T value;
    while (in >> value) {
        values.push_back(value);
        skipListSeparators(in);
    }
}

#endif
