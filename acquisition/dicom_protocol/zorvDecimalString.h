#ifndef ZORV_DECIMAL_STRING_H
#define ZORV_DECIMAL_STRING_H

#include <string>
#include <vector>

// Values of a DICOM Decimal String (numbers separated by backslashes) as
// the loader reads them: each value must be one finite number, with
// nothing but padding after it.
class zorvDecimalString {
public:
    // The numbers of text, when every value is one; false otherwise.
    static bool numbers(const std::string& text, std::vector<double>& numbers);
    // A value without the blanks and NULs that pad it.
    static std::string unpadded(const std::string& text);
    // The values of a multi-valued text of any kind, each unpadded.
    static std::vector<std::string> values(const std::string& text);
    // Whether a number read may be a length (a spacing, a thickness): finite
    // and above zero.
    static bool isLength(double number);
    // The places after the decimal point to which a value is written, its
    // exponent counted ("0.25" and "2.5e-1" two, "250" none, "2.5E2" minus
    // one); 0 for a text that is no number.
    static int decimals(const std::string& value);
};

#endif
