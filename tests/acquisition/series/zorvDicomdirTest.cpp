// A DICOMDIR given as the load's path loads the series its records
// reference, as its folder would, and says which records reference no file
// there or do not match their file; a file that holds no image is refused
// for what it holds.

#include "zorvDicomdir.h"
#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "SyntheticDicomdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace dicomdirtest {
namespace {

using zorvtest::fileBytes;
using zorvtest::load;
using zorvtest::loadError;
using zorvtest::testData;
using zorvtest::voxels16;

constexpr unsigned COLUMNS = 4;
constexpr unsigned ROWS = 3;
constexpr int SLICES = 3;

// A disc's folder: a DICOMDIR of one patient, study and series whose image
// records reference DIR1\IM0001 to IM0003, the slices at heights 0 to 2
// holding the values 0 to 2, and, where `missing` is set, a fourth record
// whose file is not there. The files' names are in upper case, as the
// records write them, or in lower case (a copy that changed their case).
struct DicomdirCase {
    bool givenAsFile;
    bool lowerCaseFiles;
    bool linked;
    bool missing;
    std::string label() const
    {
        return std::string(givenAsFile ? "dicomdir" : "its_folder") + (lowerCaseFiles ? "_lower_case_files" : "") +
               (linked ? "" : "_unlinked") + (missing ? "_one_file_missing" : "");
    }
};

void PrintTo(const DicomdirCase& c, std::ostream* os)
{
    *os << c.label();
}

std::string sopInstance(int k)
{
    return "1.2.3.9." + std::to_string(k + 1);
}

std::string imageName(int k, bool lowerCase)
{
    return (lowerCase ? "im000" : "IM000") + std::to_string(k + 1);
}

// The DICOMDIR of those files; `recordUid` gives each image record's SOP
// Instance UID.
SyntheticDicomdir dicomdirOf(int records, bool linked, const std::function<std::string(int)>& recordUid = sopInstance)
{
    SyntheticDicomdir::Record series{"SERIES", "1.2.3.4.5.1", "", {}};
    for (int k = 0; k < records; ++k)
        series.lower.push_back({"IMAGE", recordUid(k), "DIR1\\" + imageName(k, false), {}});
    SyntheticDicomdir::Record study{"STUDY", "1.2.3.4.5", "", {series}};
    SyntheticDicomdir dicomdir;
    dicomdir.roots = {{"PATIENT", "P1", "", {study}}};
    dicomdir.linked = linked;
    return dicomdir;
}

void writeSlices(const ScratchDirectory& dir, bool lowerCase)
{
    const std::string folder = dir.file(lowerCase ? "dir1" : "DIR1");
    std::filesystem::create_directory(folder);
    for (int k = 0; k < SLICES; ++k)
        SyntheticDicom::image("MR", COLUMNS, ROWS, k)
            .pixels16(std::vector<std::uint16_t>(COLUMNS * ROWS, std::uint16_t(k)))
            .text(0x0008, 0x0018, "UI", sopInstance(k))
            .text(0x0018, 0x0050, "DS", "1")
            .write(folder + "/" + imageName(k, lowerCase));
}

std::vector<std::uint16_t> trueVoxels()
{
    std::vector<std::uint16_t> voxels;
    for (int k = 0; k < SLICES; ++k)
        voxels.insert(voxels.end(), COLUMNS * ROWS, std::uint16_t(k));
    return voxels;
}

std::vector<DicomdirCase> dicomdirCases()
{
    std::vector<DicomdirCase> cases;
    for (const bool file : {true, false})
        for (const bool lower : {false, true})
            for (const bool linked : {true, false})
                for (const bool missing : {false, true})
                    cases.push_back({file, lower, linked, missing});
    return cases;
}

class DicomdirMatrix : public testing::TestWithParam<DicomdirCase> {};

// The series loads whole either way; a record whose file is missing is
// told where the DICOMDIR is read.
TEST_P(DicomdirMatrix, LoadsTheSeriesItsRecordsReference)
{
    const DicomdirCase& c = GetParam();
    ScratchDirectory dir;
    writeSlices(dir, c.lowerCaseFiles);
    dicomdirOf(c.missing ? SLICES + 1 : SLICES, c.linked).write(dir.file("DICOMDIR"));
    const auto record = load(c.givenAsFile ? dir.file("DICOMDIR") : dir.path());
    ASSERT_EQ(record->getDimensions(2), SLICES);
    EXPECT_EQ(voxels16(*record), trueVoxels());
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), 1.0);
    std::vector<std::string> warnings;
    if (c.givenAsFile && c.missing)
        warnings.push_back("The DICOMDIR " + dir.file("DICOMDIR") +
                           " references a file that is not in its folder: DIR1\\IM0004. Its record is passed over.");
    EXPECT_EQ(record->getLoadWarnings(), warnings);
}

INSTANTIATE_TEST_SUITE_P(Generated, DicomdirMatrix, testing::ValuesIn(dicomdirCases()),
                         [](const testing::TestParamInfo<DicomdirCase>& info) { return info.param.label(); });

TEST(zorvDicomdirTest, SaysWhichRecordsDoNotMatchTheirFiles)
{
    ScratchDirectory dir;
    writeSlices(dir, false);
    dicomdirOf(SLICES, true, [](int k) {
        return k == 1 ? std::string("1.2.3.9.77") : sopInstance(k);
    }).write(dir.file("DICOMDIR"));
    const auto record = load(dir.file("DICOMDIR"));
    EXPECT_EQ(voxels16(*record), trueVoxels());
    EXPECT_EQ(record->getLoadWarnings(),
              std::vector<std::string>{"The records of the DICOMDIR " + dir.file("DICOMDIR") +
                                       " do not match the file " + dir.file("DIR1/IM0002") +
                                       " (the first's gives the SOP Instance UID 1.2.3.9.77 where the file gives "
                                       "1.2.3.9.2): the files are taken as they are."});
}

TEST(zorvDicomdirTest, RefusesADicomdirWhoseFilesAreAllMissingOrThatCannotBeRead)
{
    ScratchDirectory dir;
    dicomdirOf(2, true).write(dir.file("DICOMDIR"));
    EXPECT_EQ(loadError(dir.file("DICOMDIR")),
              "zorvDicomReader::importDicomImage -> The DICOMDIR " + dir.file("DICOMDIR") +
                  " references no file that is in its folder: DIR1\\IM0001, DIR1\\IM0002 are not there!");
    std::vector<unsigned char> bytes = dicomdirOf(2, true).encode();
    bytes.resize(bytes.size() - 7);
    zorvtest::writeBytes(dir.file("CUT"), bytes);
    EXPECT_EQ(loadError(dir.file("CUT")), "zorvDicomReader::importDicomImage -> The DICOMDIR " + dir.file("CUT") +
                                              " cannot be read: it holds a value that runs past its end!");
}

// Records that reference a file outside the DICOMDIR's folder reference
// nothing.
TEST(zorvDicomdirTest, NeverLeavesItsFolder)
{
    ScratchDirectory dir;
    writeSlices(dir, false);
    std::filesystem::create_directory(dir.file("DISC"));
    SyntheticDicomdir dicomdir;
    dicomdir.roots = {{"PATIENT", "P1", "", {{"IMAGE", sopInstance(0), "..\\DIR1\\IM0001", {}}}}};
    dicomdir.write(dir.file("DISC/DICOMDIR"));
    EXPECT_EQ(loadError(dir.file("DISC/DICOMDIR")),
              "zorvDicomReader::importDicomImage -> The DICOMDIR " + dir.file("DISC/DICOMDIR") +
                  " references no file that is in its folder: ..\\DIR1\\IM0001 are not there!");
}

std::vector<std::string> idsOf(const std::string& file)
{
    const std::vector<unsigned char> bytes = fileBytes(file);
    const zorvDicomdir dicomdir = zorvDicomdir::read(bytes.data(), bytes.size());
    EXPECT_EQ(dicomdir.fault(), "") << file;
    std::vector<std::string> ids;
    for (const zorvDicomdir::File& f : dicomdir.files()) {
        std::string id;
        for (const std::string& component : f.id)
            id += "/" + component;
        ids.push_back(id + " " + f.patientId + " " + f.studyUid + " " + f.seriesUid + " " + f.sopInstanceUid);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The DICOMDIRs of a disc another toolkit wrote, in every transfer syntax
// a DICOMDIR is written in, and with its records reordered: each lists the
// same files under the same patient, study and series. (Its copy without
// some offsets has item lengths that run past its end, and is refused.)
TEST(zorvDicomdirTest, ReadsADiscsDicomdirHoweverItIsWritten)
{
    const std::vector<std::string> ids = idsOf(testData("pydicom/dicomdirtests/DICOMDIR"));
    ASSERT_FALSE(ids.empty());
    for (const char* variant : {"DICOMDIR-implicit", "DICOMDIR-bigEnd", "DICOMDIR-reordered"}) {
        const std::string file = testData(std::string("pydicom/dicomdirtests/") + variant);
        EXPECT_EQ(idsOf(file), ids) << variant;
        EXPECT_GT(load(file)->getDimensions(0), 0) << variant;
    }
}

// What a file that holds no image is, in the refusal.
TEST(zorvDicomdirTest, RefusesAFileThatHoldsNoImageForWhatItIs)
{
    const std::string report = testData("pydicom/test-SR.dcm");
    EXPECT_EQ(loadError(report), "zorvDicomReader::importDicomImage -> The file " + report +
                                     " holds no image: it is a structured report!");
}

} // namespace
} // namespace dicomdirtest
