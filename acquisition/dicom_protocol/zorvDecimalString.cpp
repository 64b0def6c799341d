/*
 * Splits backslash-separated text into values and gives them as doubles, trimmed strings or a
 * count of decimal places. Nothing is kept between calls. The number reader checks padding itself;
 * the others share one trimming helper.
 */
#include "zorvDecimalString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool zorvDecimalString::numbers(const std::string& text, std::vector<double>& numbers)
{
    // Cleared first, so after a false return it holds just the values ahead of the refused one.
    numbers.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('\\', start), text.size());
        const std::string value = text.substr(start, end - start);
        char* stop = nullptr;
        const double number = std::strtod(value.c_str(), &stop);
        while (*stop == ' ')
            ++stop;
        // What follows the number must be padding (a NUL ends the text).
        if (stop == value.c_str() || *stop != '\0' || !std::isfinite(number))
            return false;
        numbers.push_back(number);
        if (end == text.size())
            return true;
        start = end + 1;
    }
}

std::string zorvDecimalString::unpadded(const std::string& text)
{
    // The length 2 keeps the NUL in the set; a plain literal would end before it.
    const std::size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::vector<std::string> zorvDecimalString::values(const std::string& text)
{
    std::vector<std::string> values;
    // With <=, an empty text gives one empty value, and a trailing backslash a last empty one.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\\', start), text.size());
        values.push_back(unpadded(text.substr(start, end - start)));
        start = end + 1;
    }
    return values;
}

bool zorvDecimalString::isLength(double number)
{
    return std::isfinite(number) && number > 0;
}

int zorvDecimalString::decimals(const std::string& value)
{
    const std::string text = unpadded(value);
    const std::size_t mark = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, mark);
    const std::size_t point = mantissa.find('.');
    int places = point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
    if (mark != std::string::npos) {
        char* stop = nullptr;
        const long exponent = std::strtol(text.c_str() + mark + 1, &stop, 10);
        // For "2.5e-1" the mantissa gives 1 and the exponent -1 raises it to 2; an exponent
        // followed by other text is ignored.
        if (*stop == '\0' && exponent > -400 && exponent < 400)
            places -= int(exponent);
    }
    return places;
}
