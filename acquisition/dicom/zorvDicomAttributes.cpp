/*
 * Turns elements of a GDCM data set into texts and numbers. numbersOf(), holdsNonFiniteNumber()
 * and declaredSliceSpacing() first ask presentWithValue(), then take the bytes through rawText().
 * Nothing is kept between calls: the methods are static and work on the data set they are given.
 */
#include "zorvDicomAttributes.h"

#include "zorvDecimalString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

zorvCharacterSet::Kind zorvDicomAttributes::kindOf(const gdcm::VR& vr)
{
    const char* name = gdcm::VR::GetVRString(vr);
    return name && std::strlen(name) == 2 ? zorvCharacterSet::kindOf(name) : zorvCharacterSet::Kind::DEFAULT;
}

bool zorvDicomAttributes::presentWithValue(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    // An element that holds a sequence is not empty but has no byte value, so the last test turns
    // it away.
    return dataSet.FindDataElement(tag) && !dataSet.GetDataElement(tag).IsEmpty() &&
           dataSet.GetDataElement(tag).GetByteValue();
}

std::string zorvDicomAttributes::rawText(const gdcm::DataElement& element)
{
    const gdcm::ByteValue* value = element.GetByteValue();
    return value ? std::string(value->GetPointer(), value->GetLength()) : std::string();
}

double zorvDicomAttributes::decimalText(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    const std::string text = rawText(dataSet.GetDataElement(tag));
    // The copy in text ends in a null character, which the element's own bytes need not have and
    // strtod relies on.
    return std::strtod(text.c_str(), nullptr);
}

bool zorvDicomAttributes::numbersOf(const gdcm::DataSet& dataSet, const gdcm::Tag& tag, std::vector<double>& numbers)
{
    numbers.clear();
    return presentWithValue(dataSet, tag) && zorvDecimalString::numbers(rawText(dataSet.GetDataElement(tag)), numbers);
}

bool zorvDicomAttributes::holdsNonFiniteNumber(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    if (!presentWithValue(dataSet, tag))
        return false;
    const std::string text = rawText(dataSet.GetDataElement(tag));
    for (std::size_t start = 0; start <= text.size();) {
        // Without a further backslash, the value runs to the end of the text. For "1\nan" the
        // values are "1" and "nan"; start then becomes 6, past the size of 5, and the loop ends.
        const std::size_t end = std::min(text.find('\\', start), text.size());
        const std::string value = text.substr(start, end - start);
        char* stop = nullptr;
        const double number = std::strtod(value.c_str(), &stop);
        // An overflowing number such as 1e999 counts as non-finite too, while a value with no
        // number in it is passed over.
        if (stop != value.c_str() && !std::isfinite(number))
            return true;
        start = end + 1;
    }
    return false;
}

double zorvDicomAttributes::declaredSliceSpacing(const gdcm::DataSet& dataSet)
{
    for (const gdcm::Tag& tag : {gdcm::Tag(0x0018, 0x0088), gdcm::Tag(0x0018, 0x0050)}) {
        // A spacing that is absent or no usable length does not end the search: the thickness is
        // tried next.
        if (!presentWithValue(dataSet, tag))
            continue;
        const double value = decimalText(dataSet, tag);
        if (zorvDecimalString::isLength(value))
            return value;
    }
    return 0;
}

std::string zorvDicomAttributes::modalityOf(const gdcm::DataSet& dataSet, bool* present)
{
    gdcm::Attribute<0x0008, 0x0060> at{};
    const bool found = dataSet.FindDataElement(gdcm::Tag(0x0008, 0x0060));
    // Presence is reported before the value is read, so an empty element gives true with an empty
    // text.
    if (present)
        *present = found;
    if (!found || !read(dataSet, at))
        return std::string();
    return at.GetValue();
}
