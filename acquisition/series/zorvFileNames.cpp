/*
 * Words lists and counts of files for messages, shortening long lists.
 */
#include "zorvFileNames.h"

#include <algorithm>

std::string zorvFileNames::listed(const std::vector<std::string>& names, std::size_t most)
{
    // A most of 0 still names one file, so five names give "a and 4 files more"; no names give an
    // empty text.
    const std::size_t named = names.size() > most ? std::max<std::size_t>(1, most) : names.size();
    std::string text;
    for (std::size_t k = 0; k < named; ++k) {
        const bool last = k + 1 == named && named == names.size();
        text += (k == 0 ? "" : last ? " and " : ", ") + names[k];
    }
    if (named < names.size())
        text += " and " + counted(names.size() - named) + " more";
    return text;
}

std::string zorvFileNames::counted(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " file" : " files");
}
