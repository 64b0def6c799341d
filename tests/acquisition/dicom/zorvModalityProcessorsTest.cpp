// Header extraction and sample conversion of the CT, MRI and PET
// processors, on single files and small series built in code.

#include "AcquisitionTestSupport.h"
#include "LogCapture.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "ValueCases.h"
#include "zorvAcquisitionFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using zorvtest::load;
using zorvtest::loadError;
using zorvtest::voxels16;

namespace {

// The scratch directory lives as long as this call and the load ends before it goes, so the
// returned record has to stand on its own, without the file.
std::unique_ptr<zorvAcquisition> loadFile(const SyntheticDicom& file)
{
    ScratchDirectory dir;
    const std::string name = dir.file("image.dcm");
    file.write(name);
    return load(name);
}

// Negative values are stored in two's complement by the cast: -100 becomes 65436. Taking int
// spares the cases a cast for each literal, since braces would refuse a narrowing one.
std::vector<std::uint16_t> words(std::initializer_list<int> values)
{
    std::vector<std::uint16_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint16_t>(v));
    return out;
}

// The image is 2 by 2, so the list must hold four values. Cases with several frames or 8-bit
// samples start from here too and replace the pixels afterwards.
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
    // With 12 bits the sign is bit 11. 0xFFFF is read as -1, and 0xFC00 keeps 0xC00, which is 3072
    // - 4096 = -1024. 100 and 0x0400 = 1024 are positive.
    const auto ct = loadFile(fourVoxels("CT", {0xFFFF, 0xFC00, 100, 0x0400})
                                 .bits(16, 12, true)
                                 .text(0x0028, 0x1052, "DS", "-1024")
                                 .text(0x0028, 0x1053, "DS", "1"));
    // The lowest sample, -1024, moves to 0, so 1024 is added throughout: -1 gives 1023, 100 gives
    // 1124 and 1024 gives 2048.
    EXPECT_EQ(voxels16(*ct), words({1023, 0, 1124, 2048}));
    EXPECT_EQ(ct->getUmin(), 0);
    EXPECT_EQ(ct->getUmax(), 2048);
    // The intercept takes back what the shift added: -1024 - 1 x 1024 = -2048. Voxel 0 is then
    // -2048, the same as the stored -1024 under the file's own slope and intercept.
    EXPECT_FLOAT_EQ(ct->getRescaleIntercept(), -2048.0f);
    EXPECT_FLOAT_EQ(ct->getRescaleSlope() * 0 + ct->getRescaleIntercept(), -1024.0f * 1 - 1024.0f);
}

TEST(zorvModalityProcessorsTest, UnsignedCtIsMaskedToBitsStoredAndNotRescaled)
{
    // The upper four bits are not part of the sample: 0xF123 becomes 0x123 and 0x1000 becomes 0.
    // The slope of 0.5 leaves the voxels alone and is kept in the record instead.
    const auto ct = loadFile(fourVoxels("CT", {0xF123, 7, 4095, 0x1000})
                                 .bits(16, 12, false)
                                 .text(0x0028, 0x1052, "DS", "-1024")
                                 .text(0x0028, 0x1053, "DS", "0.5"));
    EXPECT_EQ(voxels16(*ct), words({0x123, 7, 4095, 0}));
    EXPECT_EQ(ct->getUmin(), 0);
    // The range is taken after masking; before it, 0xF123 would have been the largest value.
    EXPECT_EQ(ct->getUmax(), 4095);
    // The slope refreshed from the file has no lower bound.
    EXPECT_FLOAT_EQ(ct->getRescaleSlope(), 0.5f);
    EXPECT_FLOAT_EQ(ct->getRescaleIntercept(), -1024.0f);
}

// The true value of every voxel of a record, in every modality.
std::vector<double> trueValuesOf(const zorvAcquisition& record)
{
    // The values follow the voxel buffer, slice after slice, so in the 2 by 2 series below index
    // 4k is the first voxel of slice k.
    std::vector<double> values;
    for (const std::uint16_t voxel : zorvtest::voxelsOf(record))
        values.push_back(zorvtest::trueValueOf(record, voxel));
    return values;
}

// Slices at several scales are put on one: here whole multiples of the
// smallest slope, so every true value is kept exactly.
TEST(zorvModalityProcessorsTest, PetSeriesConvertsEachSliceWithItsOwnSlope)
{
    // The same stored 10 stands in three slices with slopes 1, 2 and 3 and intercept 5, so the
    // true values are 15, 25 and 35. A loader that used the slope of the first file throughout
    // would give 15 three times.
    ScratchDirectory dir;
    for (int i = 0; i < 3; ++i)
        SyntheticDicom::image("PT", 2, 2, i)
            .pixels16(words({10, 10, 10, 10}))
            .text(0x0028, 0x1053, "DS", std::to_string(i + 1))
            .text(0x0028, 0x1052, "DS", "5")
            .write(dir.file("p" + std::to_string(i)));
    const auto pet = load(dir.path());
    const std::vector<double> values = trueValuesOf(*pet);
    EXPECT_EQ(values[0], 15);
    EXPECT_EQ(values[4], 25);
    EXPECT_EQ(values[8], 35);
    // On the common slope of 1 the slices hold 10, 20 and 30. The intercept stays out of the
    // voxels, or the largest would be 35.
    EXPECT_EQ(pet->getUmax(), 30);
}

// Every modality keeps the precision its files hold: the voxels hold the
// stored values (moved as one into the unsigned range where some lie
// below it) and the record's slope x voxel + intercept is the true value,
// whatever the slope, signed 8-bit samples included.
struct TrueValueCase {
    const char* label;
    const char* modality;
    // Used for both the bits allocated and the bits stored, so these cases have no unused high
    // bits; 8 also selects the 8-bit pixel writer.
    unsigned bits;
    bool isSigned;
    // Kept as text because it goes into the file as it stands; the test parses the same text to
    // work out the true value.
    const char* slope;
    const char* intercept;
    // The samples as numbers, negative ones included. Four are needed, as the 16-bit branch reads
    // them by index.
    std::vector<int> stored;
    // What the record should hold: the samples unchanged, or raised by the amount that brings the
    // lowest negative one to 0.
    std::vector<int> voxels;
};

void PrintTo(const TrueValueCase& c, std::ostream* os)
{
    *os << c.label;
}

class TrueValues : public testing::TestWithParam<TrueValueCase> {};

// Checks two things that must hold together: the voxels are the stored values, perhaps moved, and
// the record's own slope and intercept still turn them into the true values. A shift without a
// matching intercept would pass the first check and fail the second.
TEST_P(TrueValues, AreKeptWithTheStoredPrecision)
{
    const TrueValueCase& c = GetParam();
    SyntheticDicom file = SyntheticDicom::image(c.modality, 2, 2).bits(c.bits, c.bits, c.isSigned);
    // A negative sample is cast to its byte, so -30 is written as 226. Whether it is read back as
    // -30 depends on the sign flag set above, which the two 8-bit CT cases compare.
    if (c.bits == 8) {
        std::vector<std::uint8_t> stored;
        for (int v : c.stored)
            stored.push_back(static_cast<std::uint8_t>(v));
        file.pixels8(stored);
    } else {
        file.pixels16(words({c.stored[0], c.stored[1], c.stored[2], c.stored[3]}));
    }
    file.text(0x0028, 0x1053, "DS", c.slope).text(0x0028, 0x1052, "DS", c.intercept);
    ScratchDirectory dir;
    file.write(dir.file("image.dcm"));
    // Has to exist before the load, or the warnings given during it would be missed. The last line
    // of the test expects none.
    const LogCapture warnings(zorvtest::loaderLogCategories(), zorvLog::Level::Warning);
    zorvAcquisitionParameters parameters;
    parameters.path = dir.file("image.dcm");
    // The record is reached through the factory here, and the caller owns the pointer it returns.
    const std::unique_ptr<zorvAcquisition> record(
        static_cast<zorvAcquisition*>(zorvAcquisitionFactory::createAcquisition(parameters)));
    const std::vector<std::uint16_t> v = zorvtest::voxelsOf(*record);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), c.voxels);
    EXPECT_EQ(record->getUmin(), *std::min_element(c.voxels.begin(), c.voxels.end()));
    EXPECT_EQ(record->getUmax(), *std::max_element(c.voxels.begin(), c.voxels.end()));
    const double slope = std::stod(c.slope);
    const double intercept = std::stod(c.intercept);
    const std::vector<double> values = trueValuesOf(*record);
    // The tolerance is relative, a millionth of the true value. Where the true value is 0 it
    // shrinks to nothing and the result must be exact.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], slope * c.stored[i] + intercept, 1e-6 * std::fabs(slope * c.stored[i] + intercept)) << i;
    EXPECT_EQ(warnings.text(), "");
}

// In signed_pet the lowest sample is -2000, so 2000 is added: 1000 becomes 3000 and the intercept
// 0 - 0.5 x 2000 = -1000. Voxel 3000 then gives 1500 - 1000 = 500, which is 0.5 x 1000. In
// signed_8_bit_positive_values nothing lies below 0, so nothing moves, although the samples are
// signed.
INSTANTIATE_TEST_SUITE_P(
    Values, TrueValues,
    testing::Values(
        TrueValueCase{"mri_in_range", "MR", 16, false, "2", "10", {0, 1, 2, 30000}, {0, 1, 2, 30000}},
        TrueValueCase{"mri_above_the_voxel_range", "MR", 16, false, "2", "0", {40000, 1, 2, 3}, {40000, 1, 2, 3}},
        // An unsigned phase map: most true values are negative.
        TrueValueCase{"phase_map", "MR", 16, false, "2", "-4096", {0, 2048, 4095, 100}, {0, 2048, 4095, 100}},
        TrueValueCase{"signed_mri", "MR", 16, true, "1", "0", {-100, 0, 900, 5}, {0, 100, 1000, 105}},
        TrueValueCase{"signed_pet", "PT", 16, true, "0.5", "0", {1000, -2000, 0, 3}, {3000, 0, 2000, 2003}},
        TrueValueCase{"pet_activity_above_the_voxel_range",
                      "PT",
                      16,
                      false,
                      "10",
                      "0",
                      {0, 10000, 65535, 5},
                      {0, 10000, 65535, 5}},
        // Thousandths of a unit: 1.0 to 7.0 in steps of 0.1 stay apart.
        TrueValueCase{"pet_of_fractional_slope",
                      "PT",
                      16,
                      false,
                      "0.001",
                      "0",
                      {1000, 1100, 7000, 6900},
                      {1000, 1100, 7000, 6900}},
        TrueValueCase{"nm_of_fractional_slope", "NM", 16, false, "0.25", "0.5", {1, 2, 3, 4}, {1, 2, 3, 4}},
        TrueValueCase{
            "ct_of_fractional_slope", "CT", 16, false, "0.5", "-1024", {2048, 2049, 0, 1}, {2048, 2049, 0, 1}},
        // A negative slope keeps the stored order.
        TrueValueCase{"mri_of_negative_slope", "MR", 16, false, "-1", "100", {0, 1, 2, 3}, {0, 1, 2, 3}},
        // Signed 8-bit samples are signed: -30 is no 226.
        TrueValueCase{"signed_8_bit_ct", "CT", 8, true, "16", "0", {-30, 0, 100, -128}, {98, 128, 228, 0}},
        TrueValueCase{"signed_8_bit_mri", "MR", 8, true, "1", "0", {-30, 0, 100, 5}, {0, 30, 130, 35}},
        TrueValueCase{"unsigned_8_bit_ct", "CT", 8, false, "16", "-1024", {226, 0, 100, 5}, {226, 0, 100, 5}},
        TrueValueCase{"signed_8_bit_positive_values", "PT", 8, true, "2", "0", {1, 2, 3, 127}, {1, 2, 3, 127}}),
    [](const testing::TestParamInfo<TrueValueCase>& info) { return std::string(info.param.label); });

// Slices whose slopes are no whole multiples of one another have their
// true values spread over the 16-bit range: each within half a step of
// that range's 65536 levels, as pydicom reads them.
TEST(zorvModalityProcessorsTest, SeriesOfFractionalSlopesPerSliceKeepsTheirFractions)
{
    ScratchDirectory dir;
    // None is a whole multiple of the smallest, 0.0011, so one common slope cannot keep the stored
    // integers as they are, unlike the series with slopes 1, 2 and 3.
    const char* const slopes[] = {"0.0013", "0.0017", "0.0011"};
    const std::vector<int> stored = {1000, 3000, 4094, 17};
    std::vector<double> truth;
    for (int k = 0; k < 3; ++k) {
        for (int v : stored)
            truth.push_back(std::stod(slopes[k]) * v + 0.25);
        SyntheticDicom::image("PT", 2, 2, k)
            .pixels16(words({stored[0], stored[1], stored[2], stored[3]}))
            .text(0x0028, 0x1053, "DS", slopes[k])
            .text(0x0028, 0x1052, "DS", "0.25")
            .write(dir.file("p" + std::to_string(k)));
    }
    const auto pet = load(dir.path());
    // 65536 levels have 65535 steps between them. The true values run from 0.0011 x 17 + 0.25 =
    // 0.2687 to 0.0017 x 4094 + 0.25 = 7.2098, so a step is about 0.000106.
    const double step =
        (*std::max_element(truth.begin(), truth.end()) - *std::min_element(truth.begin(), truth.end())) / 65535;
    const std::vector<double> values = trueValuesOf(*pet);
    ASSERT_EQ(values.size(), truth.size());
    // Rounding to the nearest level is off by half a step at most. The factor 1.001 and the
    // millionth of the value leave room for rounding in the slope and intercept themselves.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], truth[i], step / 2 * 1.001 + 1e-6 * std::fabs(truth[i])) << i;
}

TEST(zorvModalityProcessorsTest, RescaleValuesThatCannotGiveAVoxelAreRefused)
{
    // 1e39 is beyond the range of a float. 1e38 fits, but times the stored 4 it is 4e38, beyond
    // the largest float of about 3.4e38. A slope of 0 would give all the voxels one true value.
    for (const char* slope : {"nan", "inf", "1e39", "1e38", "0"}) {
        const SyntheticDicom file =
            fourVoxels("PT", {1, 2, 3, 4}).text(0x0028, 0x1053, "DS", slope).text(0x0028, 0x1052, "DS", "0");
        ScratchDirectory dir;
        file.write(dir.file("image.dcm"));
        const std::string error = loadError(dir.file("image.dcm"));
        // The message must name the file and begin with the processor's name; rfind with position
        // 0 can match at the very start only, so a result of 0 means that the text is a prefix.
        EXPECT_NE(error.find(dir.file("image.dcm")), std::string::npos) << slope << ": " << error;
        EXPECT_EQ(error.rfind("zorvDicomProcessor::", 0), 0u) << error;
    }
}

// A slope below 1 is the file's: 100 stored at 0.5 is -150 with the
// intercept, not -100.
TEST(zorvModalityProcessorsTest, MriSlopeBelowOneIsKeptAndInterceptApplies)
{
    const auto mr =
        loadFile(fourVoxels("MR", {100, 0, 0, 0}).text(0x0028, 0x1053, "DS", "0.5").text(0x0028, 0x1052, "DS", "-200"));
    EXPECT_EQ(voxels16(*mr), words({100, 0, 0, 0}));
    // The zeros come out as the intercept, -200. The comparison is exact because 0.5, -200 and the
    // results have exact binary forms.
    EXPECT_EQ(trueValuesOf(*mr), (std::vector<double>{-150, -200, -200, -200}));
}

TEST(zorvModalityProcessorsTest, SignedMriSeriesIsShiftedAsOneVolume)
{
    ScratchDirectory dir;
    // The first slice holds the lowest value of the volume, -100, and the second has no negative
    // value. Both must move by the same 100, so 1 to 4 become 101 to 104; a shift worked out per
    // file would leave them as they are and the two slices would no longer compare.
    SyntheticDicom::image("MR", 2, 2, 0).bits(16, 16, true).pixels16(words({-100, 0, 900, 5})).write(dir.file("a"));
    SyntheticDicom::image("MR", 2, 2, 1).bits(16, 16, true).pixels16(words({1, 2, 3, 4})).write(dir.file("b"));
    const auto series = load(dir.path());
    EXPECT_EQ(series->getUmin(), 0);
    EXPECT_EQ(series->getUmax(), 1000);
    EXPECT_EQ(voxels16(*series), words({0, 100, 1000, 105, 101, 102, 103, 104}));
    EXPECT_FLOAT_EQ(series->getRescaleIntercept(), -100.0f);
}

// The range of a volume is the range of its voxels, 8-bit ones included:
// the threshold and the equalisation count voxels.
TEST(zorvModalityProcessorsTest, EightBitVoxelsKeepTheirBytesAndTheirRange)
{
    // The buffer is read as raw bytes, one for a voxel, to show that 8-bit data are not widened.
    // The range 1 to 200 is that of the voxels; the slope and intercept enter only in the true
    // values, such as 2 x 200 + 10 = 410.
    const auto ct = loadFile(SyntheticDicom::image("CT", 2, 2)
                                 .bits(8, 8, false)
                                 .pixels8({3, 200, 7, 1})
                                 .text(0x0028, 0x1053, "DS", "2")
                                 .text(0x0028, 0x1052, "DS", "10"));
    EXPECT_EQ(std::vector<unsigned char>(ct->getImageBuffer(), ct->getImageBuffer() + 4),
              (std::vector<unsigned char>{3, 200, 7, 1}));
    EXPECT_EQ(ct->getUmin(), 1);
    EXPECT_EQ(ct->getUmax(), 200);
    EXPECT_EQ(ct->getBitsAllocated(), 8);
    EXPECT_EQ(trueValuesOf(*ct), (std::vector<double>{16, 410, 24, 12}));
}

TEST(zorvModalityProcessorsTest, SingleTwoDimensionalFileIsOneSlice)
{
    const auto ct = loadFile(fourVoxels("CT", {1, 2, 3, 4}));
    EXPECT_EQ(ct->getDimensions(2), 1);
    // The length counts bytes: four voxels of two bytes.
    EXPECT_EQ(ct->getImageBufferLength(), 8u);
}

TEST(zorvModalityProcessorsTest, NuclearMedicineLoadsAsMri)
{
    // NM shares the type of MRI while PT has its own, so the second line guards against both going
    // the same way.
    EXPECT_EQ(loadFile(fourVoxels("NM", {1, 2, 3, 4}))->type, MRI_T1_T2_ACQUISITION);
    EXPECT_EQ(loadFile(fourVoxels("PT", {1, 2, 3, 4}))->type, PET_ACQUISITION);
}

struct HeaderCase {
    const char* label;
    // Changes a CT image of one 2 by 2 frame before it is written; an empty function leaves the
    // header as the helper made it.
    std::function<void(SyntheticDicom&)> edit;
    std::function<void(const zorvAcquisition&)> check;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.label;
}

class Header : public testing::TestWithParam<HeaderCase> {};

// CT files of one frame are not reoriented, so the header arrives in the
// record as read.
TEST_P(Header, IsReadIntoTheRecord)
{
    SyntheticDicom file = fourVoxels("CT", {1, 2, 3, 4});
    GetParam().edit(file);
    // The record is a temporary that lives to the end of this statement, so a check must not keep
    // a reference to it.
    GetParam().check(*loadFile(file));
}

// The contrast is joined to the modality with a hyphen when its element is present, even if empty:
// "CT-T1", "CT-", and plain "CT" without the element.
INSTANTIATE_TEST_SUITE_P(
    Fields, Header,
    testing::Values(HeaderCase{"contrast", [](SyntheticDicom& f) { f.text(0x0008, 0x9209, "CS", "T1"); },
                               [](const zorvAcquisition& r) { EXPECT_EQ(r.modality, "CT-T1"); }},
                    HeaderCase{"empty_contrast", [](SyntheticDicom& f) { f.text(0x0008, 0x9209, "CS", ""); },
                               [](const zorvAcquisition& r) { EXPECT_EQ(r.modality, "CT-"); }},
                    HeaderCase{"no_contrast", [](SyntheticDicom&) {},
                               [](const zorvAcquisition& r) {
                                   EXPECT_EQ(r.modality, "CT");
                                   EXPECT_EQ(r.getInstitutionName(), "");
                               }},
                    HeaderCase{"texts",
                               [](SyntheticDicom& f) {
                                   // "Scanner 9", "P42" and "brain study" have odd lengths and so
                                   // need a padding byte in the file; the other two texts are even
                                   // and need none.
                                   f.text(0x0008, 0x0080, "LO", "Hospital Central")
                                       .text(0x0008, 0x1090, "LO", "Scanner 9")
                                       .text(0x0008, 0x103E, "LO", "head")
                                       .text(0x0010, 0x0020, "LO", "P42")
                                       .text(0x0008, 0x1030, "LO", "brain study");
                               },
                               // The blank that pads an odd length is no part of the value.
                               [](const zorvAcquisition& r) {
                                   EXPECT_EQ(r.getInstitutionName(), "Hospital Central");
                                   EXPECT_EQ(r.getManufacturesModel(), "Scanner 9");
                                   EXPECT_EQ(r.getSeriesDescription(), "head");
                                   EXPECT_EQ(r.getPatientID(), "P42");
                                   EXPECT_EQ(r.getStudyDescription(), "brain study");
                               }},
                    HeaderCase{"birth_date", [](SyntheticDicom& f) { f.text(0x0010, 0x0030, "DA", "19700321"); },
                               [](const zorvAcquisition& r) { EXPECT_EQ(r.getPatientBirthDate(), "21/03/1970"); }},
                    HeaderCase{"short_birth_date", [](SyntheticDicom& f) { f.text(0x0010, 0x0030, "DA", "1970"); },
                               [](const zorvAcquisition& r) { EXPECT_EQ(r.getPatientBirthDate(), ""); }},
                    HeaderCase{"pixel_spacing_rows_first",
                               [](SyntheticDicom& f) { f.text(0x0028, 0x0030, "DS", "0.5\\0.8"); },
                               [](const zorvAcquisition& r) {
                                   // DICOM gives the distance between rows first, which is the
                                   // step along y. So 0.5\0.8 means 0.8 along x, at index 0, and
                                   // 0.5 along y. The expected numbers pass through float because
                                   // the record's values do.
                                   EXPECT_EQ(r.getPixelSpacing(0), double(0.8f));
                                   EXPECT_EQ(r.getPixelSpacing(1), double(0.5f));
                                   EXPECT_EQ(r.getPixelSpacing(2), 1.0);
                               }},
                    HeaderCase{"orientation_and_normal",
                               [](SyntheticDicom& f) { f.text(0x0020, 0x0037, "DS", "0\\1\\0\\0\\0\\-1"); },
                               [](const zorvAcquisition& r) {
                                   // Rows 0 and 1 of the matrix are the two directions of the file
                                   // and row 2 is their cross product: (0,1,0) x (0,0,-1) =
                                   // (-1,0,0). Entry (1,2) is the z of the column direction.
                                   EXPECT_EQ(r.getDirCos(2, 0), -1.0);
                                   EXPECT_EQ(r.getDirCos(1, 2), -1.0);
                               }},
                    HeaderCase{"origin", [](SyntheticDicom& f) { f.position(-12.5, 3, 40); },
                               [](const zorvAcquisition& r) {
                                   EXPECT_EQ(r.getOrigin(0), -12.5);
                                   EXPECT_EQ(r.getOrigin(2), 40.0);
                               }},
                    HeaderCase{"fractional_slope",
                               [](SyntheticDicom& f) {
                                   f.bits(8, 8, false).pixels8({1, 2, 3, 4}).text(0x0028, 0x1053, "DS", "0.5");
                               },
                               [](const zorvAcquisition& r) { EXPECT_EQ(r.getRescaleSlope(), 0.5f); }}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

// An enhanced image gives its rescale values in its functional groups:
// the shared ones, as GDCM takes them, read by the loader itself.
TEST(zorvModalityProcessorsTest, EnhancedImageTakesTheRescaleOfItsFunctionalGroups)
{
    // The slope and intercept are nested two levels down, an item of (0028,9145) inside the shared
    // item, and the test writes none at the top level. Stored 500 must give 2 x 500 + 10 = 1010.
    SyntheticDicom transformation;
    transformation.text(0x0028, 0x1053, "DS", "2").text(0x0028, 0x1052, "DS", "10");
    SyntheticDicom shared;
    shared.sequence(0x0028, 0x9145, {transformation});
    const auto mr = loadFile(fourVoxels("MR", {500, 0, 1, 2})
                                 .text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.4.1")
                                 .text(0x0028, 0x0008, "IS", "1")
                                 .sequence(0x5200, 0x9229, {shared}));
    EXPECT_EQ(trueValuesOf(*mr), (std::vector<double>{1010, 10, 12, 14}));
    EXPECT_FLOAT_EQ(mr->getRescaleSlope(), 2.0f);
    EXPECT_FLOAT_EQ(mr->getRescaleIntercept(), 10.0f);
}

// GDCM gives a multi-frame file a step of 1, never 0, where it reads none:
// where the file declares none but its Slice Thickness, and where a CT or
// PET file declares Spacing Between Slices, which GDCM reads for MR and NM
// only. The step the file declares must hold in every modality (of an NM
// file, one of reconstructed slices: other frames are planar views).
TEST(zorvModalityProcessorsTest, MultiFrameSpacingIsTheStepTheFileDeclares)
{
    // The elements 0x0050 and 0x0088 of group 0x0018 are the slice thickness and the spacing
    // between slices. One is written in each round, and the position is removed, so the step of
    // 2.5 can come from that element alone.
    for (const char* modality : {"CT", "PT", "MR", "NM"})
        for (const std::uint16_t declaredBy : {0x0050, 0x0088}) {
            SCOPED_TRACE(std::string(modality) + (declaredBy == 0x0050 ? " Slice Thickness" : " Spacing Between"));
            const auto record = loadFile(SyntheticDicom::image(modality, 2, 2)
                                             .text(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\RECON TOMO")
                                             .text(0x0028, 0x0008, "IS", "2")
                                             .text(0x0018, declaredBy, "DS", "2.5")
                                             .remove(0x0020, 0x0032)
                                             .pixels16(words({1, 2, 3, 4, 5, 6, 7, 8})));
            EXPECT_EQ(record->getDimensions(2), 2);
            EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), 2.5);
        }
}

// Encodes one data element with an explicit VR, little-endian. (0018,0088) DS "10" becomes 18 00
// 88 00, the letters D and S, the length 02 00 and the two digits. The nested sequences of an
// enhanced file are put together from such pieces, inside out.
std::vector<unsigned char> explicitElement(std::uint16_t group, std::uint16_t element, const char* vr,
                                           std::vector<unsigned char> value)
{
    // DICOM values have an even length, and the length written below must count the padding, so
    // this comes first. A blank is the right filler for text; the sequences passed in here are
    // even already.
    if (value.size() % 2)
        value.push_back(' ');
    // A sequence has two reserved bytes and a 32-bit length, the other types used here a 16-bit
    // one. Another type with the long form would have to be added to this test, and a short one
    // cannot hold more than 65535 bytes.
    const bool isLong = std::string(vr) == "SQ";
    std::vector<unsigned char> out = {static_cast<unsigned char>(group),   static_cast<unsigned char>(group >> 8),
                                      static_cast<unsigned char>(element), static_cast<unsigned char>(element >> 8),
                                      static_cast<unsigned char>(vr[0]),   static_cast<unsigned char>(vr[1])};
    const std::uint32_t n = static_cast<std::uint32_t>(value.size());
    if (isLong)
        out.insert(out.end(), {0, 0, static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                               static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)});
    else
        out.insert(out.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8)});
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// Wraps content as a sequence item: the item tag (FFFE,E000), low bytes first, then the length in
// 32 bits. As the length is given, no closing delimiter follows.
std::vector<unsigned char> item(const std::vector<unsigned char>& content)
{
    const std::uint32_t n = static_cast<std::uint32_t>(content.size());
    std::vector<unsigned char> out = {0xFE,
                                      0xFF,
                                      0x00,
                                      0xE0,
                                      static_cast<unsigned char>(n),
                                      static_cast<unsigned char>(n >> 8),
                                      static_cast<unsigned char>(n >> 16),
                                      static_cast<unsigned char>(n >> 24)};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

std::vector<unsigned char> textBytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The value of an enhanced file's Shared Functional Groups Sequence holding
// its Pixel Measures.
std::vector<unsigned char> sharedPixelMeasures(const std::string& pixelSpacing, const std::string& spacingBetween)
{
    // The elements are joined in rising tag order, as DICOM asks: 0x0018 before 0x0028 within the
    // measures, and 0x0020 before 0x0028 in the item around them.
    std::vector<unsigned char> measures = explicitElement(0x0018, 0x0088, "DS", textBytes(spacingBetween));
    const auto spacing = explicitElement(0x0028, 0x0030, "DS", textBytes(pixelSpacing));
    measures.insert(measures.end(), spacing.begin(), spacing.end());
    std::vector<unsigned char> groups = explicitElement(
        0x0020, 0x9116, "SQ", item(explicitElement(0x0020, 0x0037, "DS", textBytes("1\\0\\0\\0\\1\\0"))));
    const auto pixelMeasures = explicitElement(0x0028, 0x9110, "SQ", item(measures));
    groups.insert(groups.end(), pixelMeasures.begin(), pixelMeasures.end());
    return item(groups);
}

// The value of an enhanced file's Per-frame Functional Groups Sequence
// placing its axial frames at the heights given.
std::vector<unsigned char> framePositions(const std::vector<double>& heights)
{
    // Adds one item for each height, in the order given, which is the order of the frames in the
    // pixel data. Each item nests the position in a plane position sequence, so {0, -10} places
    // the first frame at 0 and the second below it.
    std::vector<unsigned char> frames;
    for (double z : heights) {
        const auto position = explicitElement(0x0020, 0x0032, "DS", textBytes("0\\0\\" + std::to_string(z)));
        const auto frame = item(explicitElement(0x0020, 0x9113, "SQ", item(position)));
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

// A Floating Point Double value as stored.
std::vector<unsigned char> doubleBytes(double value)
{
    // Uses the byte order of the host, which matches the little-endian elements around it on a
    // little-endian machine.
    std::vector<unsigned char> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// A file of the SOP class given, without the Pixel Spacing, Image Position
// and Image Orientation the loader places an image by, so that GDCM's
// spacing and place stand in.
SyntheticDicom& unplacedAs(SyntheticDicom& f, const char* sopClass)
{
    // Changes the file in place and hands back a reference, so that a case can go on to add the
    // element that is to stand in.
    return f.text(0x0008, 0x0016, "UI", sopClass).remove(0x0028, 0x0030).remove(0x0020, 0x0032).remove(0x0020, 0x0037);
}

// Geometry read from malformed or odd headers (CT files, which are not
// reoriented when they hold one frame): spacings come out positive and finite and the orientation
// spans a plane, or the file is refused with the reason.
struct GeometryCase {
    const char* label;
    std::function<void(SyntheticDicom&)> edit;
    // Along x, y and z, so the first two stand the other way round from a Pixel Spacing text,
    // which gives the rows first.
    double spacing[3];
    double normal[3];
    // The start of the expected message, or null for a file that must load. With a message set,
    // the spacing and normal of the case are not compared, and the cases fill them with zeros.
    const char* error;
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.label;
}

class Geometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, IsPositiveAndFiniteOrRefused)
{
    const GeometryCase& c = GetParam();
    SyntheticDicom file = fourVoxels("CT", {1, 2, 3, 4});
    c.edit(file);
    ScratchDirectory dir;
    file.write(dir.file("image.dcm"));
    if (c.error) {
        // Only the beginning is compared, so the name of the file and the reason after it stay
        // open. Both an absent prefix and an absent error text make the check fail, since neither
        // gives position 0.
        EXPECT_EQ(loadError(dir.file("image.dcm")).rfind(c.error, 0), 0u);
        return;
    }
    const auto ct = load(dir.file("image.dcm"));
    for (unsigned short i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(ct->getPixelSpacing(i), c.spacing[i]) << i;
        EXPECT_DOUBLE_EQ(ct->getDirCos(2, i), c.normal[i]) << i;
    }
}

// A bad Pixel Spacing refuses the file, while a bad orientation falls back to the axial normal
// (0,0,1). The parallel case has (0,1,0) for both directions, whose cross product is zero, so they
// span no plane.
INSTANTIATE_TEST_SUITE_P(
    Headers, Geometry,
    testing::Values(GeometryCase{"negative_pixel_spacing",
                                 [](SyntheticDicom& f) { f.text(0x0028, 0x0030, "DS", "-1\\-2"); },
                                 {0, 0, 0},
                                 {0, 0, 0},
                                 "zorvDicomProcessor::getPixelSpacing -> The file "},
                    // Lists that are no pair of positive numbers give no spacing.
                    GeometryCase{"zero_pixel_spacing",
                                 [](SyntheticDicom& f) { f.text(0x0028, 0x0030, "DS", "0\\0"); },
                                 {0, 0, 0},
                                 {0, 0, 0},
                                 "zorvDicomProcessor::getPixelSpacing -> The file "},
                    GeometryCase{"one_zero_pixel_spacing",
                                 [](SyntheticDicom& f) { f.text(0x0028, 0x0030, "DS", "0\\0.8"); },
                                 {0, 0, 0},
                                 {0, 0, 0},
                                 "zorvDicomProcessor::getPixelSpacing -> The file "},
                    GeometryCase{"one_value_pixel_spacing",
                                 [](SyntheticDicom& f) { f.text(0x0028, 0x0030, "DS", "0.7"); },
                                 {0, 0, 0},
                                 {0, 0, 0},
                                 "zorvDicomProcessor::getPixelSpacing -> The file "},
                    // An empty one is none: GDCM's spacing stands in.
                    GeometryCase{"empty_pixel_spacing",
                                 [](SyntheticDicom& f) { f.text(0x0028, 0x0030, "DS", "  "); },
                                 {1, 1, 1},
                                 {0, 0, 1},
                                 nullptr},
                    GeometryCase{"four_value_orientation",
                                 [](SyntheticDicom& f) { f.text(0x0020, 0x0037, "DS", "0\\1\\0\\0"); },
                                 {1, 1, 1},
                                 {0, 0, 1},
                                 nullptr},
                    GeometryCase{"nan_orientation",
                                 [](SyntheticDicom& f) { f.text(0x0020, 0x0037, "DS", "nan\\1\\0\\0\\0\\-1"); },
                                 {1, 1, 1},
                                 {0, 0, 1},
                                 nullptr},
                    GeometryCase{"parallel_orientation",
                                 [](SyntheticDicom& f) { f.text(0x0020, 0x0037, "DS", "0\\1\\0\\0\\1\\0"); },
                                 {1, 1, 1},
                                 {0, 0, 1},
                                 nullptr},
                    // Frames that run against the normal: the step is positive, and the
                    // volume of several frames ends in LPS order.
                    GeometryCase{"frames_against_the_normal",
                                 [](SyntheticDicom& f) {
                                     // The second frame lies at -10, against the normal (0,0,1).
                                     // The step must still be 10 and not -10, and the normal must
                                     // stay as it was.
                                     f.text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.4.1")
                                         .text(0x0028, 0x0008, "IS", "2")
                                         .bytes(0x5200, 0x9229, "SQ", sharedPixelMeasures("1\\1", "10"))
                                         .bytes(0x5200, 0x9230, "SQ", framePositions({0, -10}))
                                         .pixels16(words({1, 2, 3, 4, 5, 6, 7, 8}));
                                 },
                                 {1, 1, 10},
                                 {0, 0, 1},
                                 nullptr},
                    // GDCM's numbers stand in where the file lacks the usual elements,
                    // from the ones its SOP class gives instead: the loader's own
                    // reading of the file finds them there too, and the file loads.
                    GeometryCase{
                        "imager_pixel_spacing_of_a_radiograph",
                        [](SyntheticDicom& f) {
                            // The rows come first here too: 0.15\0.25 gives 0.25 along x and 0.15
                            // along y.
                            unplacedAs(f, "1.2.840.10008.5.1.4.1.1.1").text(0x0018, 0x1164, "DS", "0.15\\0.25");
                        },
                        {double(0.25f), double(0.15f), 1},
                        {0, 0, 1},
                        nullptr},
                    GeometryCase{"nominal_scanned_pixel_spacing_of_a_secondary_capture",
                                 [](SyntheticDicom& f) {
                                     unplacedAs(f, "1.2.840.10008.5.1.4.1.1.7").text(0x0018, 0x2010, "DS", "0.4\\0.45");
                                 },
                                 {double(0.45f), double(0.4f), 1},
                                 {0, 0, 1},
                                 nullptr},
                    GeometryCase{"physical_deltas_of_an_ultrasound_region",
                                 [](SyntheticDicom& f) {
                                     // The two deltas are separate elements for x and y, so
                                     // nothing is swapped. The region names no units, and the
                                     // numbers are taken as they stand.
                                     unplacedAs(f, "1.2.840.10008.5.1.4.1.1.6.1")
                                         .sequence(0x0018, 0x6011,
                                                   {SyntheticDicom::item()
                                                        .bytes(0x0018, 0x602C, "FD", doubleBytes(0.02))
                                                        .bytes(0x0018, 0x602E, "FD", doubleBytes(0.03))});
                                 },
                                 {double(0.02f), double(0.03f), 1},
                                 {0, 0, 1},
                                 nullptr},
                    // GDCM gives the detector's cosines as unit vectors.
                    GeometryCase{"detector_information_of_a_nuclear_medicine_image",
                                 [](SyntheticDicom& f) {
                                     // The helper has removed the Pixel Spacing, so it is put back
                                     // here, and only place and orientation are left to the
                                     // detector item. The cosines have length 2; uncorrected,
                                     // their cross product would be (-4,0,0) instead of the
                                     // expected (-1,0,0).
                                     unplacedAs(f, "1.2.840.10008.5.1.4.1.1.20")
                                         .text(0x0028, 0x0030, "DS", "1\\1")
                                         .sequence(0x0054, 0x0022,
                                                   {SyntheticDicom::item()
                                                        .text(0x0020, 0x0032, "DS", "5\\6\\7")
                                                        .text(0x0020, 0x0037, "DS", "0\\2\\0\\0\\0\\-2")});
                                 },
                                 {1, 1, 1},
                                 {-1, 0, 0},
                                 nullptr},
                    GeometryCase{"grid_frame_offsets_of_a_dose_grid",
                                 [](SyntheticDicom& f) {
                                     // The step is the difference of the two offsets, 2.5 - 0. The
                                     // pixels are replaced because two frames of 2 by 2 need eight
                                     // values.
                                     f.text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.481.2")
                                         .text(0x0028, 0x0008, "IS", "2")
                                         .text(0x3004, 0x000C, "DS", "0\\2.5")
                                         .pixels16(words({1, 2, 3, 4, 5, 6, 7, 8}));
                                 },
                                 {1, 1, 2.5},
                                 {0, 0, 1},
                                 nullptr},
                    // Frames in time are no slices, whatever step GDCM makes of them.
                    GeometryCase{"frame_time_of_a_cine",
                                 [](SyntheticDicom& f) {
                                     // The four bytes of the pointer are the tag (0018,1063),
                                     // group first and each half low byte first, which is the
                                     // Frame Time written one line earlier.
                                     f.text(0x0028, 0x0008, "IS", "2")
                                         .text(0x0018, 0x1063, "DS", "33")
                                         .bytes(0x0028, 0x0009, "AT", {0x18, 0x00, 0x63, 0x10})
                                         .pixels16(words({1, 2, 3, 4, 5, 6, 7, 8}));
                                 },
                                 {0, 0, 0},
                                 {0, 0, 0},
                                 "zorvDicomReader::createDicomProcessor -> The file "}),
    [](const testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.label); });

TEST(zorvModalityProcessorsTest, LoadsLogWhatTheyProcess)
{
    ScratchDirectory dir;
    fourVoxels("MR", {1, 2, 3, 4}).write(dir.file("a.dcm"));
    // Constructed without a level, unlike the capture in TrueValues, since the lines looked for
    // here report progress and are no warnings.
    const LogCapture out(zorvtest::loaderLogCategories());
    zorvAcquisitionParameters parameters;
    parameters.path = dir.file("a.dcm");
    // The factory hands over ownership, so the record is deleted at once; the test needs only what
    // the load has logged.
    delete zorvAcquisitionFactory::createAcquisition(parameters);
    // The same file is loaded again by way of its folder. The sorter's lines must therefore report
    // one file and one volume.
    parameters.path = dir.path();
    delete zorvAcquisitionFactory::createAcquisition(parameters);
    const std::string text = out.text();
    EXPECT_NE(text.find("The file " + dir.file("a.dcm") + " is being processed...\n"), std::string::npos);
    EXPECT_NE(text.find("The directory " + dir.path() + " is being processed...\n"), std::string::npos);
    EXPECT_NE(text.find("************************* Dicom Info *************************\n"), std::string::npos);
    EXPECT_NE(text.find("Number Of Dimensions: 2\n"), std::string::npos);
    EXPECT_NE(text.find("Sorter:\nnumber of files:1\nThere are 1 different volume data\n"), std::string::npos);
}

} // namespace
