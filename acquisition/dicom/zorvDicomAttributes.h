#ifndef ZORV_DICOM_ATTRIBUTES_H
#define ZORV_DICOM_ATTRIBUTES_H

#include "zorvCharacterSet.h"

#include <gdcmAttribute.h>
#include <gdcmDataSet.h>

#include <string>
#include <vector>

// The attributes of an open file's data set (the loader's own reading of
// it, zorvDicomFileHandle) as the header extraction and the dumps read
// them.
class zorvDicomAttributes {
public:
    // Reads an attribute only when its element is present, holds a value
    // and has a value representation the attribute can take: GDCM's own
    // reader asserts on the last point, which a malformed file must not
    // reach.
    template <std::uint16_t Group, std::uint16_t Element>
    static bool read(const gdcm::DataSet& dataSet, gdcm::Attribute<Group, Element>& attribute)
    {
        const gdcm::Tag tag(Group, Element);
        if (!dataSet.FindDataElement(tag))
            return false;
        const gdcm::DataElement& element = dataSet.GetDataElement(tag);
        if (element.IsEmpty() || !element.GetByteValue())
            return false;
        const gdcm::VR found = element.GetVR();
        if (found != gdcm::VR::INVALID && found != gdcm::VR::UN && !attribute.GetVR().Compatible(found))
            return false;
        attribute.SetFromDataElement(element);
        return true;
    }

    // The value of an attribute that read() takes, whole, decoded into
    // UTF-8 by the file's character sets as its value representation (the
    // standard's, not the file's) writes texts; empty and valid where
    // read() does not take it.
    template <std::uint16_t Group, std::uint16_t Element>
    static zorvCharacterSet::Text text(const gdcm::DataSet& dataSet, const zorvCharacterSet& characterSet)
    {
        gdcm::Attribute<Group, Element> attribute{};
        if (!read(dataSet, attribute))
            return zorvCharacterSet::Text();
        return characterSet.decode(rawText(dataSet.GetDataElement(attribute.GetTag())), kindOf(attribute.GetVR()));
    }
    static zorvCharacterSet::Kind kindOf(const gdcm::VR& vr);

    static bool presentWithValue(const gdcm::DataSet& dataSet, const gdcm::Tag& tag);
    // The element's bytes, empty where it has none.
    static std::string rawText(const gdcm::DataElement& element);
    // Text up to the value length, read as one number: of a multi-valued
    // text only the first counts; text without a number gives 0.
    static double decimalText(const gdcm::DataSet& dataSet, const gdcm::Tag& tag);
    // The numbers of a multi-valued decimal text, when every value is one.
    static bool numbersOf(const gdcm::DataSet& dataSet, const gdcm::Tag& tag, std::vector<double>& numbers);
    // Whether a multi-valued decimal text holds a value that reads as
    // infinity or not-a-number.
    static bool holdsNonFiniteNumber(const gdcm::DataSet& dataSet, const gdcm::Tag& tag);
    // Spacing Between Slices, or else Slice Thickness, when the file gives
    // a positive one; 0 otherwise.
    static double declaredSliceSpacing(const gdcm::DataSet& dataSet);
    // The Modality of a data set, and whether it has one at all.
    static std::string modalityOf(const gdcm::DataSet& dataSet, bool* present = nullptr);
};

#endif
