/*
 * Turns a stored value into UTF-8 and passes it on as text, which is stripped and then cut by
 * characters, not bytes.
 */
#include "zorvDicomText.h"

#include "zorvCharacterSet.h"
#include "zorvDecimalString.h"
#include "zorvTerminalText.h"

namespace {

constexpr std::size_t MOST_CHARACTERS = 80;

bool continues(char c)
{
    // UTF-8 continuation bytes are 10xxxxxx, so C3 A9 counts as one character.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string zorvDicomText::valueInMessage(const std::string& value)
{
    return textInMessage(zorvCharacterSet().decode(value, zorvCharacterSet::Kind::DEFAULT).utf8);
}

std::string zorvDicomText::textInMessage(const std::string& text)
{
    const std::string shown = zorvTerminalText::withoutControls(zorvDecimalString::unpadded(text));
    std::size_t characters = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (continues(shown[i]))
            continue;
        // Reached only at the lead byte of an 81st character, so the cut never splits a sequence
        // and a text of exactly 80 stays whole.
        if (characters++ == MOST_CHARACTERS)
            return shown.substr(0, i) + "...";
    }
    return shown;
}
