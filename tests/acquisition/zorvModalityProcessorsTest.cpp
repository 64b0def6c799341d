// Header extraction and sample conversion of the CT, MRI and PET
// processors, on single files and small series built in code.

#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "StreamCapture.h"
#include "SyntheticDicom.h"
#include "zorvAcquisitionFactory.h"

#include <gtest/gtest.h>

using zorvtest::load;
using zorvtest::loadError;
using zorvtest::voxels16;

namespace {

// Writes the built file into a scratch folder and loads it from there. The folder object is
// destroyed on return, so the checks in the tests run on a record whose source folder has already
// gone out of scope.
std::unique_ptr<zorvAcquisition> loadFile(const SyntheticDicom& file)
{
    ScratchDirectory dir;
    const std::string name = dir.file("image.dcm");
    file.write(name);
    return load(name);
}

// Narrows each int to 16 bits, so negative values wrap modulo 65536: -100 becomes 65436, the bit
// pattern of the signed sample. Tests can therefore write signed stored samples and expected
// voxels in plain decimal.
std::vector<std::uint16_t> words(std::initializer_list<int> values)
{
    std::vector<std::uint16_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint16_t>(v));
    return out;
}

// A 2 x 2 slice, so the list must hold exactly four samples. They are stored as given; tests chain
// bits() or text() onto the result to change how the loader interprets them.
SyntheticDicom fourVoxels(const char* modality, std::initializer_list<int> stored)
{
    return SyntheticDicom::image(modality, 2, 2).pixels16(words(stored));
}

// Signed CT samples with 12 bits stored are sign-extended from their high
// bit and shifted by one offset into the unsigned range, so air stays
// below bone; the intercept follows, so slope x voxel + intercept is still
// the Hounsfield value.
TEST(zorvModalityProcessorsTest, SignedCtIsSignExtendedAndShiftedKeepingItsRealValues)
{
    const auto ct = loadFile(fourVoxels("CT", {0xFFFF, 0xFC00, 100, 0x0400})
                                 .bits(16, 12, true)
                                 .text(0x0028, 0x1052, "DS", "-1024")
                                 .text(0x0028, 0x1053, "DS", "1"));
    // With 12 bits stored, bit 11 is the sign: 0xFFFF reads as -1 and 0xFC00 as -1024, while 100
    // and 0x0400 (1024) stay positive. Adding the offset 1024 gives 1023, 0, 1124 and 2048.
    EXPECT_EQ(voxels16(*ct), words({1023, 0, 1124, 2048}));
    EXPECT_EQ(ct->getUmin(), 0);
    EXPECT_EQ(ct->getUmax(), 2048);
    // The file's intercept of -1024 is lowered by slope x offset, 1 x 1024, to make up for the
    // shift of the voxels.
    EXPECT_FLOAT_EQ(ct->getRescaleIntercept(), -2048.0f);
    // Voxel 0 was stored as -1024, so its real value must come out the same from the record (left)
    // and from the stored sample with the file's own slope and intercept (right).
    EXPECT_FLOAT_EQ(ct->getRescaleSlope() * 0 + ct->getRescaleIntercept(), -1024.0f * 1 - 1024.0f);
}

TEST(zorvModalityProcessorsTest, UnsignedCtIsMaskedToBitsStoredAndNotRescaled)
{
    const auto ct = loadFile(fourVoxels("CT", {0xF123, 7, 4095, 0x1000})
                                 .bits(16, 12, false)
                                 .text(0x0028, 0x1052, "DS", "-1024")
                                 .text(0x0028, 0x1053, "DS", "0.5"));
    // Bits above the twelve stored ones are dropped: 0xF123 becomes 0x123 and 0x1000 becomes 0.
    // Without the mask, such stray high bits would push voxels far beyond 4095.
    EXPECT_EQ(voxels16(*ct), words({0x123, 7, 4095, 0}));
    EXPECT_EQ(ct->getUmin(), 0);
    // The range is in voxel units, like the buffer. Slope and intercept are merely recorded, so a
    // reader applies them: 4095 stands for 4095 x 0.5 - 1024 = 1023.5.
    EXPECT_EQ(ct->getUmax(), 4095);
    // The slope refreshed from the file has no lower bound.
    EXPECT_FLOAT_EQ(ct->getRescaleSlope(), 0.5f);
    EXPECT_FLOAT_EQ(ct->getRescaleIntercept(), -1024.0f);
}

TEST(zorvModalityProcessorsTest, SignedPetIsRescaledWithItsOwnSlopeThenShifted)
{
    const auto pet = loadFile(fourVoxels("PT", {1000, -2000, 0, 3})
                                  .bits(16, 16, true)
                                  .text(0x0028, 0x1052, "DS", "0")
                                  .text(0x0028, 0x1053, "DS", "0.5"));
    // 500, -1000, 0 and 1 (1.5 truncated), shifted by 1000.
    EXPECT_EQ(voxels16(*pet), words({1500, 0, 1000, 1001}));
    // The range describes the voxels after the shift: the smallest converted value, -1000, becomes
    // 0 and the largest, 500, becomes 1500.
    EXPECT_EQ(pet->getUmin(), 0);
    EXPECT_EQ(pet->getUmax(), 1500);
    EXPECT_FLOAT_EQ(pet->getRescaleSlope(), 0.5f);
    EXPECT_FLOAT_EQ(pet->getRescaleIntercept(), -500.0f);
}

TEST(zorvModalityProcessorsTest, PetSeriesConvertsEachSliceWithItsOwnSlope)
{
    ScratchDirectory dir;
    // Equal stored samples with slopes 1, 2 and 3 and one intercept make any difference between
    // the slices come from the slope alone.
    for (int i = 0; i < 3; ++i)
        SyntheticDicom::image("PT", 2, 2, i)
            .pixels16(words({10, 10, 10, 10}))
            .text(0x0028, 0x1053, "DS", std::to_string(i + 1))
            .text(0x0028, 0x1052, "DS", "5")
            .write(dir.file("p" + std::to_string(i)));
    const auto pet = load(dir.path());
    const auto v = voxels16(*pet);
    // A slice has four voxels, so indices 0, 4 and 8 are the first voxels of the three slices: 10
    // x 1 + 5, 10 x 2 + 5 and 10 x 3 + 5.
    EXPECT_EQ(v[0], 15);
    EXPECT_EQ(v[4], 25);
    EXPECT_EQ(v[8], 35);
    // The record has room for one slope, and here it is that of the last slice, although the first
    // two were converted with 1 and 2. The maximum, in contrast, is taken over the whole stack.
    EXPECT_FLOAT_EQ(pet->getRescaleSlope(), 3.0f);
    EXPECT_EQ(pet->getUmax(), 35);
}

TEST(zorvModalityProcessorsTest, MriReportsValuesBeyondTheUnsignedRangeAndKeepsThemModulo)
{
    const SyntheticDicom file = fourVoxels("MR", {40000, 1, 2, 3}).text(0x0028, 0x1053, "DS", "2");
    ScratchDirectory dir;
    file.write(dir.file("mr.dcm"));
    // The capture has to be in place before the load. The comparison below is with the whole text,
    // so a second warning or any other output on this stream would fail the test.
    const StreamCapture err(std::cerr);
    zorvAcquisitionParameters parameters;
    parameters.path = dir.file("mr.dcm");
    const std::unique_ptr<zorvAcquisitionAbstract> loaded(zorvAcquisitionFactory::createAcquisition(parameters));
    const auto& mr = static_cast<const zorvAcquisition&>(*loaded);
    EXPECT_EQ(err.text(), "maior que o limite\n");
    // 40000 x 2 = 80000 does not fit into 16 bits, so the voxel holds 80000 - 65536 = 14464. The
    // maximum below is kept in a wider type and still says 80000, so it can exceed every voxel in
    // the buffer.
    EXPECT_EQ(voxels16(mr), words({14464, 2, 4, 6}));
    EXPECT_EQ(mr.getUmax(), 80000);
}

TEST(zorvModalityProcessorsTest, MriSlopeBelowOneBecomesOneAndInterceptApplies)
{
    const auto mr = loadFile(fourVoxels("MR", {100, 0, 0, 0})
                                 .text(0x0028, 0x1053, "DS", "0.5")
                                 .text(0x0028, 0x1052, "DS", "-200"));
    // The slope is raised to 1 before it is used, not just in the record: the range is 0 - 200 to
    // 100 - 200. With 0.5 the maximum would have been -150. The negative minimum also shows that a
    // single MR file is not shifted.
    EXPECT_FLOAT_EQ(mr->getRescaleSlope(), 1.0f);
    EXPECT_EQ(mr->getUmin(), -200);
    EXPECT_EQ(mr->getUmax(), -100);
}

TEST(zorvModalityProcessorsTest, SignedMriSeriesIsShiftedBySmallestValueButASingleFileIsNot)
{
    ScratchDirectory dir;
    SyntheticDicom::image("MR", 2, 2, 0).bits(16, 16, true).pixels16(words({-100, 0, 900, 5})).write(dir.file("a"));
    SyntheticDicom::image("MR", 2, 2, 1).bits(16, 16, true).pixels16(words({1, 2, 3, 4})).write(dir.file("b"));
    const auto series = load(dir.path());
    EXPECT_EQ(series->getUmin(), 0);
    EXPECT_EQ(series->getUmax(), 1000);
    // The offset is 100, from the smallest sample of the whole series, and applies to both slices.
    // The second slice holds no negative value, yet its 1 becomes 101, which keeps the slices
    // comparable with each other.
    EXPECT_EQ(voxels16(*series), words({0, 100, 1000, 105, 101, 102, 103, 104}));
    // The same file loaded by itself keeps its negative minimum, and its voxel stays the two's
    // complement pattern 65436. Code reading such a buffer as unsigned would see a large value
    // instead of -100.
    const auto single = load(dir.file("a"));
    EXPECT_EQ(single->getUmin(), -100);
    EXPECT_EQ(voxels16(*single)[0], static_cast<std::uint16_t>(-100));
}

TEST(zorvModalityProcessorsTest, EightBitVoxelsKeepTheirBytesWhileTheRangeIsRescaled)
{
    const auto ct = loadFile(SyntheticDicom::image("CT", 2, 2)
                                 .bits(8, 8, false)
                                 .pixels8({3, 200, 7, 1})
                                 .text(0x0028, 0x1053, "DS", "2")
                                 .text(0x0028, 0x1052, "DS", "10"));
    // The bytes stay as stored because rescaled values need not fit: 200 x 2 + 10 = 410 is more
    // than a byte can hold. Only the range is converted, from 1 and 200 to 12 and 410, so here
    // range and buffer are in different units.
    EXPECT_EQ(std::vector<unsigned char>(ct->getImageBuffer(), ct->getImageBuffer() + 4),
              (std::vector<unsigned char>{3, 200, 7, 1}));
    EXPECT_EQ(ct->getUmin(), 12);
    EXPECT_EQ(ct->getUmax(), 410);
    EXPECT_EQ(ct->getBitsAllocated(), 8);
}

TEST(zorvModalityProcessorsTest, SingleTwoDimensionalFileIsOneSlice)
{
    const auto ct = loadFile(fourVoxels("CT", {1, 2, 3, 4}));
    EXPECT_EQ(ct->getDimensions(2), 1);
    // The length counts bytes, not voxels: four voxels of two bytes each.
    EXPECT_EQ(ct->getImageBufferLength(), 8u);
}

TEST(zorvModalityProcessorsTest, NuclearMedicineLoadsAsMri)
{
    EXPECT_EQ(loadFile(fourVoxels("NM", {1, 2, 3, 4}))->type, MRI_T1_T2_ACQUISITION);
    EXPECT_EQ(loadFile(fourVoxels("PT", {1, 2, 3, 4}))->type, PET_ACQUISITION);
}

// One header check: edit changes the common CT file before it is written, and check holds the
// expectations on the loaded record. The label becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores.
struct HeaderCase
{
    const char* label;
    std::function<void(SyntheticDicom&)> edit;
    std::function<void(const zorvAcquisition&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HeaderCase. Without it, failures would print the struct as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.label;
}

class Header : public testing::TestWithParam<HeaderCase>
{
};

// CT files are not reoriented, so the header arrives in the record as read.
TEST_P(Header, IsReadIntoTheRecord)
{
    SyntheticDicom file = fourVoxels("CT", {1, 2, 3, 4});
    GetParam().edit(file);
    // The temporary record lives until the end of this full expression, so the reference passed to
    // check is valid throughout the call but must not be kept.
    GetParam().check(*loadFile(file));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Header,
    testing::Values(
        HeaderCase{"contrast", [](SyntheticDicom& f) { f.text(0x0008, 0x9209, "CS", "T1"); },
                   [](const zorvAcquisition& r) { EXPECT_EQ(r.modality, "CT-T1"); }},
        HeaderCase{"empty_contrast", [](SyntheticDicom& f) { f.text(0x0008, 0x9209, "CS", ""); },
                   [](const zorvAcquisition& r) { EXPECT_EQ(r.modality, "CT-"); }},
        HeaderCase{"no_contrast", [](SyntheticDicom&) {},
                   [](const zorvAcquisition& r) {
                       // A missing attribute adds no hyphen, whereas a present but empty one, in
                       // the case above, still yields "CT-".
                       EXPECT_EQ(r.modality, "CT");
                       EXPECT_EQ(r.getInstitutionName(), "");
                   }},
        HeaderCase{"texts",
                   [](SyntheticDicom& f) {
                       f.text(0x0008, 0x0080, "LO", "Hospital Central")
                           .text(0x0008, 0x1090, "LO", "Scanner 9")
                           .text(0x0008, 0x103E, "LO", "head")
                           .text(0x0010, 0x0020, "LO", "P42")
                           .text(0x0008, 0x1030, "LO", "brain study");
                   },
                   [](const zorvAcquisition& r) {
                       EXPECT_EQ(r.getInstitutionName(), "Hospital Central");
                       // DICOM values have an even length, so a text of odd length carries a
                       // padding blank. It is kept here: "Scanner 9" has nine characters and comes
                       // back with ten, and "P42" and "brain study" gain one too. The other two
                       // texts are even and need no padding.
                       EXPECT_EQ(r.getManufacturesModel(), "Scanner 9 ");
                       EXPECT_EQ(r.getSeriesDescription(), "head");
                       EXPECT_EQ(r.getPatientID(), "P42 ");
                       EXPECT_EQ(r.getStudyDescription(), "brain study ");
                   }},
        HeaderCase{"birth_date", [](SyntheticDicom& f) { f.text(0x0010, 0x0030, "DA", "19700321"); },
                   [](const zorvAcquisition& r) { EXPECT_EQ(r.getPatientBirthDate(), "21/03/1970"); }},
        HeaderCase{"short_birth_date", [](SyntheticDicom& f) { f.text(0x0010, 0x0030, "DA", "1970"); },
                   [](const zorvAcquisition& r) { EXPECT_EQ(r.getPatientBirthDate(), ""); }},
        HeaderCase{"pixel_spacing_rows_first", [](SyntheticDicom& f) { f.text(0x0028, 0x0030, "DS", "0.5\\0.8"); },
                   [](const zorvAcquisition& r) {
                       // The file gives the distance between rows first, which is the step along
                       // y, so the second number ends up at index 0. The values pass through
                       // single precision, so the exact comparison needs double(0.8f); it differs
                       // from 0.8.
                       EXPECT_EQ(r.getPixelSpacing(0), double(0.8f));
                       EXPECT_EQ(r.getPixelSpacing(1), double(0.5f));
                       EXPECT_EQ(r.getPixelSpacing(2), 1.0);
                   }},
        HeaderCase{"orientation_and_normal",
                   [](SyntheticDicom& f) { f.text(0x0020, 0x0037, "DS", "0\\1\\0\\0\\0\\-1"); },
                   [](const zorvAcquisition& r) {
                       // The row direction is (0, 1, 0) and the column direction (0, 0, -1); their
                       // cross product, the normal, is (-1, 0, 0). The first index picks the axis
                       // (row, column, normal) and the second the x, y or z component.
                       EXPECT_EQ(r.getDirCos(2, 0), -1.0);
                       EXPECT_EQ(r.getDirCos(1, 2), -1.0);
                   }},
        HeaderCase{"origin", [](SyntheticDicom& f) { f.position(-12.5, 3, 40); },
                   [](const zorvAcquisition& r) {
                       EXPECT_EQ(r.getOrigin(0), -12.5);
                       EXPECT_EQ(r.getOrigin(2), 40.0);
                   }},
        HeaderCase{"slope_floor", [](SyntheticDicom& f) { f.bits(8, 8, false).pixels8({1, 2, 3, 4}).text(0x0028, 0x1053, "DS", "0.5"); },
                   [](const zorvAcquisition& r) { EXPECT_EQ(r.getRescaleSlope(), 1.0f); }}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

TEST(zorvModalityProcessorsTest, MultiFrameSpacingFallsBackToSliceThickness)
{
    const auto mr = loadFile(SyntheticDicom::image("MR", 2, 2)
                                 .text(0x0028, 0x0008, "IS", "2")
                                 .text(0x0018, 0x0088, "DS", "3")
                                 .remove(0x0020, 0x0032)
                                 .pixels16(words({1, 2, 3, 4, 5, 6, 7, 8})));
    // Eight samples at 2 x 2 make two frames, so the one file yields two slices even though it has
    // no position.
    EXPECT_EQ(mr->getDimensions(2), 2);
    EXPECT_GT(mr->getPixelSpacing(2), 0.0);
}

TEST(zorvModalityProcessorsTest, LoadsPrintWhatTheyProcess)
{
    ScratchDirectory dir;
    fourVoxels("MR", {1, 2, 3, 4}).write(dir.file("a.dcm"));
    const StreamCapture out(std::cout);
    zorvAcquisitionParameters parameters;
    parameters.path = dir.file("a.dcm");
    // The factory hands over ownership of a raw pointer, and just the printed text matters here,
    // so the record is deleted at once.
    delete zorvAcquisitionFactory::createAcquisition(parameters);
    parameters.path = dir.path();
    delete zorvAcquisitionFactory::createAcquisition(parameters);
    // One capture spans both loads, of the file and then of its folder. The searches below each
    // start from the beginning of the text, so they do not check the order of the messages.
    const std::string text = out.text();
    EXPECT_NE(text.find("The file " + dir.file("a.dcm") + " is being processed...\n"), std::string::npos);
    EXPECT_NE(text.find("The directory " + dir.path() + " is being processed...\n"), std::string::npos);
    EXPECT_NE(text.find("************************* Dicom Info *************************\n"), std::string::npos);
    EXPECT_NE(text.find("Number Of Dimensions: 2\n"), std::string::npos);
    // The folder holds a single file of a single series, hence both counts of 1.
    EXPECT_NE(text.find("Sorter:\nnumber of files:1\nThere are 1 different volume data\n"), std::string::npos);
}

} // namespace
