#include "zorvDicomText.h"

#include "zorvDecimalString.h"
#include "zorvTerminalText.h"

std::string zorvDicomText::valueInMessage(const std::string& value)
{
    const std::string text = zorvTerminalText::withoutControls(zorvDecimalString::unpadded(value));
    return text.size() > 80 ? text.substr(0, 80) + "..." : text;
}
