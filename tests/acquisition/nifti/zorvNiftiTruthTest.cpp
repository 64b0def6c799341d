/*
 * Checks the NIfTI reading and writing against what nibabel makes of the same files. A Python
 * script leaves two files beside a volume, a text with the affine and shape and a raw dump of
 * doubles, which truthOf reads back; expectSameVolume then walks the loaded record and looks up
 * every voxel in that dump by patient position, so the two may store their axes in different
 * orders. The cases come from a listing read once for the suite and shared by its tests. For
 * volumes saved during a test, runTruth has to run before truthOf, since it writes the files
 * truthOf reads.
 */
#include "ScratchDirectory.h"
#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvNiftiWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The affine takes voxel indices to RAS millimetres. The values lie with the first axis fastest
// and the samples of a colour or vector voxel slowest, so one whole volume of first samples comes
// before the second samples.
struct Truth {
    double affine[4][4];
    int shape[3];
    std::vector<double> values;
};

// The arguments go through the shell unquoted, so a path among them must hold no spaces. A failing
// script ends this function but not the calling test, because ASSERT returns from the function it
// stands in.
void runTruth(const std::string& arguments)
{
    const std::string command = "/usr/bin/python3 " + std::string(ZORV_NIFTI_TRUTH) + " " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// What nibabel read of path (nifti_truth.py dump).
Truth truthOf(const std::string& path)
{
    Truth truth{};
    std::ifstream text(path + ".truth");
    std::string word;
    // Each affine row in the text begins with a label, which is read into word and dropped; the
    // shape line further down is read the same way.
    for (int row = 0; row < 4; ++row) {
        text >> word;
        for (double& v : truth.affine[row])
            text >> v;
    }
    text >> word >> truth.shape[0] >> truth.shape[1] >> truth.shape[2];
    // The raw file has no header, so its length alone gives the number of values: 192 bytes are 24
    // doubles.
    std::ifstream raw(path + ".f64", std::ios::binary);
    raw.seekg(0, std::ios::end);
    truth.values.resize(std::size_t(raw.tellg()) / sizeof(double));
    raw.seekg(0);
    raw.read(reinterpret_cast<char*>(truth.values.data()), std::streamsize(truth.values.size() * sizeof(double)));
    return truth;
}

// The factory hands back its base type, and the cast down gives the tests the record's own
// getters. The caller owns the record, and an exception from the loader passes through to the
// test.
std::unique_ptr<zorvAcquisition> load(const std::string& path)
{
    zorvAcquisitionParameters parameters;
    parameters.path = path;
    return std::unique_ptr<zorvAcquisition>(
        static_cast<zorvAcquisition*>(zorvAcquisitionFactory::createAcquisition(parameters)));
}

// The inverse of the affine's 3 x 3 part, by cofactors.
void invert(const double m[4][4], double out[3][3])
{
    // The determinant is divided by below, so the affine's three axes must be linearly
    // independent.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Rows are picked by c and columns by r, which transposes the cofactors as an inverse
            // needs. Taking the indices cyclically brings the sign along: for r = 0, c = 1 the
            // rows are 2 and 0, and the product comes out already negated.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
}

// Every voxel of the record at its place: its LPS position, turned into
// RAS by the test, lies on a voxel of nibabel's grid, whose true value is
// the record's within half its step.
void expectSameVolume(const zorvAcquisition& record, const Truth& truth, const std::string& name)
{
    const int samples = record.getSamplesPerPixel();
    const std::size_t nx = record.getDimensions(0), ny = record.getDimensions(1), nz = record.getDimensions(2);
    // Just the voxel counts are compared, not the single dimensions, because the record may hold
    // the axes in another order than the file. A mismatch stops here, before the loops index
    // either buffer.
    ASSERT_EQ(nx * ny * nz, std::size_t(truth.shape[0]) * truth.shape[1] * truth.shape[2]) << name;
    ASSERT_EQ(truth.values.size(), nx * ny * nz * samples) << name;
    double inverse[3][3];
    invert(truth.affine, inverse);
    const double slope = record.getRescaleSlope(), intercept = record.getRescaleIntercept();
    // The same buffer is seen as bytes and as 16-bit words; the bits allocated choose between them
    // at each voxel.
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.getImageBuffer());
    const auto* words = reinterpret_cast<const std::uint16_t*>(record.getImageBuffer());
    std::size_t wrong = 0;
    std::string first;
    for (std::size_t z = 0; z < nz; ++z)
        for (std::size_t y = 0; y < ny; ++y)
            for (std::size_t x = 0; x < nx; ++x) {
                const double index[3] = {double(x), double(y), double(z)};
                double ras[3];
                for (int r = 0; r < 3; ++r) {
                    double lps = record.getOrigin(r);
                    for (int k = 0; k < 3; ++k)
                        lps += index[k] * record.getPixelSpacing(k) * record.getDirCos(k, r);
                    // LPS and RAS differ in the sign of the first two axes. Taking off the
                    // affine's translation leaves an offset that the inverse 3 x 3 part turns into
                    // voxel indices.
                    ras[r] = (r < 2 ? -lps : lps) - truth.affine[r][3];
                }
                long ijk[3];
                bool onGrid = true;
                for (int r = 0; r < 3; ++r) {
                    const double v = inverse[r][0] * ras[0] + inverse[r][1] * ras[1] + inverse[r][2] * ras[2];
                    ijk[r] = std::lround(v);
                    // The position must fall within a thousandth of a voxel of a grid point and
                    // inside the shape. The range test also guards the lookup below, which runs
                    // only while onGrid holds.
                    onGrid = onGrid && std::fabs(v - double(ijk[r])) < 1e-3 && ijk[r] >= 0 && ijk[r] < truth.shape[r];
                }
                const std::size_t at = (z * ny + y) * nx + x;
                for (int s = 0; s < samples && onGrid; ++s) {
                    // Samples are the slowest axis here. In a 4 x 3 x 2 volume, voxel (1, 2, 1) of
                    // sample 1 is at 1 + 4 * (2 + 3 * (1 + 2 * 1)) = 45.
                    const std::size_t there =
                        std::size_t(ijk[0]) +
                        std::size_t(truth.shape[0]) *
                            (std::size_t(ijk[1]) +
                             std::size_t(truth.shape[1]) * (std::size_t(ijk[2]) + std::size_t(truth.shape[2]) * s));
                    // A NaN in the file is expected to read as 0, since the record's integer
                    // voxels cannot hold one.
                    const double expected = std::isnan(truth.values[there]) ? 0 : truth.values[there];
                    // The record keeps a voxel's samples side by side, unlike the dump. The 16-bit
                    // branch leaves the sample out of its index, so it serves one sample per
                    // voxel.
                    const double voxel = record.getBitsAllocated() == 8 ? bytes[at * samples + s] : words[at];
                    const double got = samples == 3 ? voxel : slope * voxel + intercept;
                    // Storing a value as an integer step may cost half a step; the other two terms
                    // allow for floating-point error. With slope 0.5 and an expected 100 the
                    // margin is 0.25 + 0.001, and a hair more.
                    if (std::fabs(got - expected) > 0.5 * std::fabs(slope) + 1e-5 * std::fabs(expected) + 1e-9) {
                        // A wrong value reuses the flag of a wrong place, so a voxel counts once
                        // however many of its samples differ.
                        onGrid = false;
                        break;
                    }
                }
                // The count goes up for every bad voxel, but the text is built just for the first,
                // which keeps a wholly wrong volume to one failure message.
                if (!onGrid && wrong++ == 0)
                    first = "voxel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
            }
    EXPECT_EQ(wrong, 0u) << name << ": first at " << first;
}

// One line of the listing: the kind, the name and the path, then the rest of the line as the
// reason, which may hold spaces.
struct Case {
    std::string kind, name, path, reason;
};

// The listing is loaded in SetUpTestSuite, before the first test, and the tests then read it
// without changing it.
class NiftiTruth : public ::testing::Test {
protected:
    // The cases and what nibabel reads of them, prepared with the test
    // data (nifti_truth.py prepare): generated files, the packages' NIfTI
    // files and the converter's outputs of ch2 series.
    static void SetUpTestSuite()
    {
        const std::string folder = std::string(ZORV_TESTDATA_DIR) + "/nifti/";
        std::ifstream listing(folder + "cases.txt");
        ASSERT_TRUE(listing) << folder << "cases.txt: run tools/zorv.sh testdata";
        std::string line;
        while (std::getline(listing, line)) {
            std::istringstream words(line);
            Case c;
            words >> c.kind >> c.name >> c.path;
            std::getline(words, c.reason);
            // After the third word getline still holds the separating space, which is cut off; the
            // reason of a line that ends at the path stays empty.
            c.reason = c.reason.empty() ? c.reason : c.reason.substr(1);
            // A path not starting with a slash is taken relative to the listing's folder.
            c.path = c.path[0] == '/' ? c.path : folder + c.path;
            cases().push_back(c);
        }
    }

    static std::vector<Case>& cases()
    {
        // A function-local static is built on first use, so the static setup and the test objects
        // reach the same list.
        static std::vector<Case> all;
        return all;
    }
};

TEST_F(NiftiTruth, OpensEveryFileAsNibabelReadsIt)
{
    std::size_t opened = 0;
    for (const Case& c : cases()) {
        if (c.kind == "refuse")
            continue;
        SCOPED_TRACE(c.name);
        std::unique_ptr<zorvAcquisition> record;
        try {
            record = load(c.path);
        } catch (const std::exception& error) {
            // A file that does not open is recorded as a failure and the loop goes on, so one run
            // shows every such file.
            ADD_FAILURE() << c.name << ": " << error.what();
            continue;
        }
        expectSameVolume(*record, truthOf(c.path), c.name);
        EXPECT_EQ(record->getSamplesPerPixel(), c.kind == "colour" ? 3 : 1) << c.name;
        ++opened;
    }
    // Without this, a listing with nothing to open would pass having compared nothing.
    EXPECT_GT(opened, 0u);
}

TEST_F(NiftiTruth, RefusesWithItsReason)
{
    for (const Case& c : cases()) {
        if (c.kind != "refuse")
            continue;
        try {
            load(c.path);
            ADD_FAILURE() << c.name << " opened";
        } catch (const std::runtime_error& error) {
            // The listing gives a part of the message, not its whole text, so the reader may add
            // such things as the path around it.
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << c.name << ": " << error.what() << " lacks \"" << c.reason << "\"";
            // A NIfTI file must be refused for its own fault and not with the DICOM reader's
            // message.
            EXPECT_EQ(std::string(error.what()).find("DICOM file!"), std::string::npos) << error.what();
        }
    }
}

TEST_F(NiftiTruth, WarnsOfWhatItLeavesOutAndAssumes)
{
    const struct {
        const char* name;
        const char* warning;
    } expected[] = {{"four_d", "holds 3 volumes"},
                    {"vector", "holds 3 components of a vector"},
                    {"no_xform", "sets neither its sform nor its qform"},
                    {"uint8_0_255", "is shown as MR, the default"}};
    for (const auto& e : expected)
        for (const Case& c : cases())
            if (c.name == e.name)
                EXPECT_NE(load(c.path)->loadWarningLines().find(e.warning), std::string::npos) << e.name;
}

// A volume saved and opened again is the same volume, and nibabel reads
// the saved one with the record's voxels, true values and places (all the
// saved files in one dump: the interpreter and nibabel start once).
TEST_F(NiftiTruth, SavedVolumeOpensAgainTheSame)
{
    // Declared at the top of the test because the saved files and their dumps are still read in
    // the last loop.
    ScratchDirectory out;
    struct Saved {
        std::string name, file;
        std::unique_ptr<zorvAcquisition> record;
    };
    std::vector<Saved> written;
    std::string dumped;
    for (const Case& c : cases()) {
        if (c.kind == "refuse")
            continue;
        SCOPED_TRACE(c.name);
        std::unique_ptr<zorvAcquisition> record = load(c.path);
        for (const char* end : {".nii.gz", ".nii"}) {
            const std::string saved = out.file(c.name + end);
            zorvNiftiWriter::write(*record, saved, "saved by the test");
            const std::unique_ptr<zorvAcquisition> again = load(saved);
            // The lengths must agree before memcmp, which reads the first record's length from
            // both buffers.
            ASSERT_EQ(again->getImageBufferLength(), record->getImageBufferLength());
            EXPECT_EQ(0,
                      std::memcmp(again->getImageBuffer(), record->getImageBuffer(), record->getImageBufferLength()));
            EXPECT_EQ(again->getRescaleSlope(), record->getRescaleSlope());
            EXPECT_EQ(again->getRescaleIntercept(), record->getRescaleIntercept());
            for (unsigned short k = 0; k < 3; ++k) {
                EXPECT_EQ(again->getDimensions(k), record->getDimensions(k));
                // Voxels and rescale values must come back exactly, while the geometry gets a
                // small margin, as NIfTI-1 headers keep it in single precision.
                EXPECT_NEAR(again->getPixelSpacing(k), record->getPixelSpacing(k), 1e-5);
                EXPECT_NEAR(again->getOrigin(k), record->getOrigin(k), 1e-4);
                for (unsigned short r = 0; r < 3; ++r)
                    EXPECT_NEAR(again->getDirCos(k, r), record->getDirCos(k, r), 1e-6);
            }
        }
        // Both endings were reopened above, but just the compressed file goes to nibabel. The
        // record moves into the list so that it can be compared once the single dump has run.
        const std::string file = out.file(c.name + ".nii.gz");
        dumped += " " + file;
        written.push_back({c.name, file, std::move(record)});
    }
    runTruth("dump" + dumped);
    for (const Saved& s : written)
        expectSameVolume(*s.record, truthOf(s.file), s.name + " saved");
}

// Every DICOM volume of the test data saved as NIfTI: nibabel reads the
// record's voxels, true values and positions.
TEST_F(NiftiTruth, DicomVolumesSavedAsNiftiReadTheSameInNibabel)
{
    const std::string data = ZORV_TESTDATA_DIR;
    std::vector<std::string> paths;
    for (const char* series : {"axial", "coronal", "sagittal", "oblique", "flipped"})
        paths.push_back(data + "/ch2/" + series);
    // Folders are numbered 001 to 199 and may have gaps: where truth.txt is missing, the first
    // getline fails and nothing is added. Lines beginning with "load " name what to open, relative
    // to that folder.
    for (const char* matrix : {"/matrix/", "/frames-matrix/"})
        for (int k = 1; k < 200; ++k) {
            char number[8];
            std::snprintf(number, sizeof number, "%03d", k);
            std::ifstream truth(data + matrix + number + "/truth.txt");
            for (std::string line; std::getline(truth, line);)
                if (line.rfind("load ", 0) == 0)
                    paths.push_back(data + matrix + number + "/" + line.substr(5));
        }
    ScratchDirectory out;
    std::string dumped;
    struct Saved {
        std::string from, file;
        std::unique_ptr<zorvAcquisition> record;
    };
    std::vector<Saved> saved;
    for (const std::string& path : paths) {
        // What the DICOM loader refuses is its own tests' matter.
        std::unique_ptr<zorvAcquisition> record;
        try {
            record = load(path);
        } catch (const std::runtime_error&) {
            continue;
        }
        SCOPED_TRACE(path + ": " + std::to_string(record->getSamplesPerPixel()) + " samples of " +
                     std::to_string(record->getBitsAllocated()) + " bits");
        // Numbering by the volumes saved so far gives short, distinct names, whereas the source
        // paths contain slashes and may end alike.
        const std::string file = out.file(std::to_string(saved.size()) + ".nii.gz");
        try {
            zorvNiftiWriter::write(*record, file, record->getSeriesDescription());
        } catch (const std::runtime_error& error) {
            // The one refusal accepted from the writer is colour with 16 bits a sample, and its
            // message must say so; another refusal fails the test.
            const bool deepColour = record->getSamplesPerPixel() == 3 && record->getBitsAllocated() == 16;
            EXPECT_TRUE(deepColour && std::strstr(error.what(), "(RGB24) hold 8")) << error.what();
            continue;
        }
        dumped += " " + file;
        saved.push_back({path, file, std::move(record)});
    }
    // Refused volumes are skipped silently, so this floor keeps the test from passing when most of
    // the data did not load.
    ASSERT_GT(saved.size(), 100u);
    runTruth("dump" + dumped);
    for (const Saved& s : saved)
        expectSameVolume(*s.record, truthOf(s.file), s.from);
}

} // namespace
