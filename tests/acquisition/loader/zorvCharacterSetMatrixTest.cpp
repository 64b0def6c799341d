/*
 * Checks that text written in many character sets reaches the viewer's record as the right UTF-8.
 * Each folder named in the manifest becomes one parameter: its truth.txt is parsed into a
 * CharsetCase before any test runs, and both tests then run once per case. The first loads the
 * folder's series and compares the record's texts, the patient name in the captured log and the
 * load warnings. The second loads a folder of several series and looks for the left-out
 * description in the warnings.
 */
#include "AcquisitionTestSupport.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The series that tests/fixtures/make_character_sets.py writes into the
// test data's charsets/, each in one character set, loaded as the viewer
// loads them: every text the viewer shows must be the text the generator
// encoded, in UTF-8.
namespace {

const std::string CHARSETS = zorvtest::testData("charsets/");

struct CharsetCase {
    std::string folder;
    std::string label;
    std::map<std::string, std::string> texts;
    std::string name;
    std::string other;
    std::vector<std::string> warnings;
    bool silent = false;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter.
void PrintTo(const CharsetCase& c, std::ostream* os)
{
    *os << c.folder << " " << c.label;
}

CharsetCase readCharsetCase(const std::string& folder)
{
    CharsetCase c;
    c.folder = folder;
    std::ifstream truth(CHARSETS + folder + "/truth.txt");
    for (std::string line; std::getline(truth, line);) {
        // A line without a blank, such as "silent", gives npos here: the whole line is then the
        // key and rest stays empty.
        const std::size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (key == "label")
            c.label = rest;
        else if (key == "text") {
            // The text itself may hold blanks, so only the first one splits: "text series Foo Bar"
            // arrives as "series Foo Bar" and stores "Foo Bar" under "series".
            const std::size_t second = rest.find(' ');
            c.texts[rest.substr(0, second)] = second == std::string::npos ? std::string() : rest.substr(second + 1);
        } else if (key == "name")
            c.name = rest;
        else if (key == "other")
            c.other = rest;
        else if (key == "warning")
            c.warnings.push_back(rest);
        else if (key == "silent")
            c.silent = true;
    }
    return c;
}

std::vector<CharsetCase> charsetCases()
{
    std::vector<CharsetCase> cases;
    std::ifstream manifest(CHARSETS + "manifest.txt");
    for (std::string folder; std::getline(manifest, folder);)
        cases.push_back(readCharsetCase(folder));
    if (cases.empty()) {
        CharsetCase missing;
        missing.label = "no manifest in " + CHARSETS + ": run tools/zorv.sh testdata";
        cases.push_back(missing);
    }
    return cases;
}

std::string allWarnings(const zorvAcquisition& record)
{
    std::string all;
    for (const std::string& warning : record.getLoadWarnings())
        all += warning + "\n";
    return all;
}

// The value of the dump's line that starts with label, blanks at its end
// left out.
std::string dumped(const std::string& log, const std::string& label)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(label);
        if (at != std::string::npos) {
            const std::string value = line.substr(at + label.size());
            // For a value of blanks alone, find_last_not_of gives npos, and adding 1 wraps to 0,
            // so the result is empty.
            return value.substr(0, value.find_last_not_of(' ') + 1);
        }
    }
    // An empty result would pass for a case whose expected name is empty.
    return "(no line " + label + ")";
}

class CharacterSets : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharacterSets, EveryTextShownIsTheTextWritten)
{
    const CharsetCase& c = GetParam();
    ASSERT_FALSE(c.folder.empty()) << c.label;
    const LogCapture log("zorv.acquisition.dicom");
    const std::unique_ptr<zorvAcquisition> record = zorvtest::load(CHARSETS + c.folder + "/series");
    ASSERT_TRUE(record);
    const std::map<std::string, std::string> shown = {
        {"institution", record->getInstitutionName()}, {"model", record->getManufacturesModel()},
        {"series", record->getSeriesDescription()},    {"id", record->getPatientID()},
        {"birth", record->getPatientBirthDate()},      {"study", record->getStudyDescription()}};
    // Only the texts truth.txt gives are compared. A key that shown lacks makes at() throw, so a
    // new key needs its entry above.
    for (const auto& [key, text] : c.texts)
        EXPECT_EQ(shown.at(key), text) << key;
    EXPECT_EQ(record->modality, "MR");
    EXPECT_EQ(dumped(log.text(), "Patient Name: "), c.name);

    const std::string warnings = allWarnings(*record);
    // Without the silent mark, warnings beyond the expected ones pass.
    if (c.silent)
        EXPECT_EQ(warnings, "");
    for (const std::string& warning : c.warnings)
        EXPECT_NE(warnings.find(warning), std::string::npos) << warning << "\nin\n" << warnings;
}

// The warning of a folder of several series names the one left out by its
// description.
TEST_P(CharacterSets, AWarningQuotesADescriptionWhole)
{
    const CharsetCase& c = GetParam();
    ASSERT_FALSE(c.folder.empty()) << c.label;
    const std::unique_ptr<zorvAcquisition> record = zorvtest::load(CHARSETS + c.folder + "/folder");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getSeriesDescription(), c.texts.at("series"));
    const std::string warnings = allWarnings(*record);
    // The quotes are part of the search, so a description cut short or run on does not match.
    EXPECT_NE(warnings.find("\"" + c.other + "\""), std::string::npos) << warnings;
}

INSTANTIATE_TEST_SUITE_P(Generated, CharacterSets, testing::ValuesIn(charsetCases()),
                         [](const testing::TestParamInfo<CharsetCase>& info) {
                             return info.param.folder.empty() ? std::string("missing")
                                                              : "c" + info.param.folder + "_" + info.param.label;
                         });

} // namespace
