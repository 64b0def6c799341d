/*
 * Runs whole registrations on small phantom volumes and checks what a caller gets back: an error
 * with untouched matrices for unusable input, the pre-alignment when cancelled at once, and an
 * accurate matrix from a finished run. Each test builds its volumes, turns them into records with
 * format(), and passes these with two output matrices and an optional listener to registering().
 * Listeners steer a run by throwing: an abort exception ends it with a result, while another
 * exception reaches the caller. Input is spoiled either in the volume before format() or in the
 * record after it.
 */
#include "zorvRegistration.h"
#include "LogCapture.h"
#include "ScratchDirectory.h"
#include "TestListener.h"
#include "TestVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// The registrations here write the report file: keep it out of the tree.
class zorvRegistrationTest : public testing::Test {
protected:
    // Marks a matrix so that a later write shows. An affine result would differ at least in the
    // last row, which is 0, 0, 0, 1.
    void fillSentinel(double matrix[4][4])
    {
        for (int i = 0; i < 16; ++i)
            matrix[i / 4][i % 4] = 7.0;
    }

private:
    const ScratchDirectory m_scratch{ScratchDirectory::WorkingDirectory::Enter};
};

// Mean index of the non-zero voxels, each counted once whatever its value. The volume needs at
// least one such voxel, or the division gives NaN.
std::array<double, 3> centroid(const TestVolume& volume)
{
    std::array<double, 3> sum{};
    double count = 0;
    for (int z = 0; z < volume.depth(); ++z)
        for (int y = 0; y < volume.height(); ++y)
            for (int x = 0; x < volume.width(); ++x)
                if (volume.at(x, y, z)) {
                    sum[0] += x;
                    sum[1] += y;
                    sum[2] += z;
                    ++count;
                }
    for (double& value : sum)
        value /= count;
    return sum;
}

TEST_F(zorvRegistrationTest, CentroidOfASingleVoxelIsThatVoxel)
{
    TestVolume volume(6, 5, 4, 1.0, 1.0, 1.0, 8);
    // Three different coordinates, so that swapped axes would show in the centroid.
    volume.at(3, 2, 1) = 9;
    ImgFormat record = volume.format();
    double cx, cy, cz;
    const LogCapture log("zorv.registration");
    zorvRegistration().getCentroid(&record, cx, cy, cz);
    EXPECT_EQ(log.text(), "Registration::getCentroid total_pixels = 1\nRegistration::getCentroid Centroid: (3,2,1)\n");
    EXPECT_EQ(cx, 3.0);
    EXPECT_EQ(cy, 2.0);
    EXPECT_EQ(cz, 1.0);
    delete[] record.workingBuffer;
}

// One way to spoil the input, and a part of the message expected for it. volumes changes voxels or
// grids before the records are made; records then changes single fields, so that they can
// contradict the buffers that format() built.
struct Rejection {
    const char* name;
    std::function<void(TestVolume& reference, TestVolume& floating)> volumes;
    std::function<void(ImgFormat& reference, ImgFormat& floating)> records;
    const char* message;
};

// The cases leave the rest of the input intact, so that the named defect is the one reported. The
// short buffer, for instance, lacks 2 bytes, which is one 16-bit voxel.
const Rejection rejections[] = {
    {"empty floating", [](TestVolume&, TestVolume& f) { f.values.assign(f.values.size(), 0); },
     [](ImgFormat&, ImgFormat&) {}, "no voxel above its background"},
    {"empty reference", [](TestVolume& r, TestVolume&) { r.values.assign(r.values.size(), 0); },
     [](ImgFormat&, ImgFormat&) {}, "no voxel above its background"},
    {"two slices",
     [](TestVolume&, TestVolume& f) {
         f = TestVolume(42, 40, 2, 1.1, 1.05, 1.9);
         // One voxel above zero keeps this from being rejected as empty, so the size is what gets
         // reported. The next case does the same.
         f.at(3, 3, 1) = 5;
     },
     [](ImgFormat&, ImgFormat&) {}, "too small"},
    {"four voxels in a row",
     [](TestVolume&, TestVolume& f) {
         f = TestVolume(4, 40, 24, 1.1, 1.05, 1.9);
         f.at(1, 3, 1) = 5;
     },
     [](ImgFormat&, ImgFormat&) {}, "too small"},
    {"twelve bits allocated", [](TestVolume&, TestVolume&) {}, [](ImgFormat&, ImgFormat& f) { f.bitsAllocated = 12; },
     "bits allocated"},
    {"short buffer", [](TestVolume&, TestVolume&) {}, [](ImgFormat& r, ImgFormat&) { r.imageBufferLength -= 2; },
     "bytes"},
    {"zero spacing", [](TestVolume&, TestVolume&) {}, [](ImgFormat&, ImgFormat& f) { f.pixelSpacing[2] = 0.0; },
     "spacing along z is 0"},
    {"negative spacing", [](TestVolume&, TestVolume&) {}, [](ImgFormat& r, ImgFormat&) { r.pixelSpacing[0] = -1.0; },
     "positive and finite"},
    {"infinite spacing", [](TestVolume&, TestVolume&) {},
     [](ImgFormat&, ImgFormat& f) { f.pixelSpacing[1] = std::numeric_limits<double>::infinity(); },
     "positive and finite"},
    {"NaN direction cosine", [](TestVolume&, TestVolume&) {},
     [](ImgFormat&, ImgFormat& f) { f.dirCos[1][2] = std::numeric_limits<double>::quiet_NaN(); },
     "direction cosines are not finite"},
    {"no working buffer", [](TestVolume&, TestVolume&) {},
     [](ImgFormat&, ImgFormat& f) {
         // The array has to be freed before its pointer is lost. With the null left behind, the
         // delete[] at the end of the test does nothing.
         delete[] f.workingBuffer;
         f.workingBuffer = nullptr;
     },
     "no working buffer"},
};

class Rejected : public zorvRegistrationTest, public testing::WithParamInterface<Rejection> {};

// A volume the engine cannot register gives a clear error and no result:
// the matrices stay as they were and the listener hears nothing.
TEST_P(Rejected, WithAClearMessageAndNoResult)
{
    const Rejection& c = GetParam();
    TestVolume r = phantomReference();
    TestVolume f = phantomFloating();
    // Must come before format(), which copies the voxels and the grid; later changes to the volume
    // would not reach the record.
    c.volumes(r, f);
    ImgFormat referenceRecord = r.format();
    ImgFormat floatingRecord = f.format();
    c.records(referenceRecord, floatingRecord);
    double forward[4][4], inverse[4][4];
    fillSentinel(forward);
    fillSentinel(inverse);
    TestListener listener;
    try {
        zorvRegistration().registering(&referenceRecord, &floatingRecord, forward, inverse, &listener);
        ADD_FAILURE() << "registered";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the name of one of the two classes.
        EXPECT_EQ(std::string(error.what()).rfind("zorvRegistration::", 0) == 0 ||
                      std::string(error.what()).rfind("RegistrationFramework::", 0) == 0,
                  true)
            << error.what();
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(forward[i / 4][i % 4], 7.0);
        EXPECT_EQ(inverse[i / 4][i % 4], 7.0);
    }
    EXPECT_EQ(listener.reports(), 0);
    // After a rejected call the working buffers still belong to the caller.
    delete[] referenceRecord.workingBuffer;
    delete[] floatingRecord.workingBuffer;
}

INSTANTIATE_TEST_SUITE_P(zorvRegistration, Rejected, testing::ValuesIn(rejections),
                         [](const testing::TestParamInfo<Rejection>& info) {
                             // GoogleTest does not allow spaces in test names, so "two slices"
                             // becomes "two_slices". The names must also stay unique.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The first evaluation is made at the start point, so cancelling it returns
// the pre-alignment: with equal direction cosines, a pure scaling by the
// spacings that carries the floating centroid onto the reference centroid.
TEST_F(zorvRegistrationTest, CancellingTheFirstReportReturnsThePreAlignment)
{
    TestVolume r = phantomReference();
    TestVolume f = phantomFloating();
    ImgFormat referenceRecord = r.format();
    ImgFormat floatingRecord = f.format();
    double rotation[4][4];
    // Both phantoms have identity direction cosines, so the rotation between them is the identity
    // exactly, without a tolerance.
    zorvRegistration().initiaRotTransf(referenceRecord, floatingRecord, rotation);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(rotation[i][j], i == j ? 1.0 : 0.0);

    double forward[4][4], inverse[4][4];
    TestListener listener(1);
    zorvRegistration().registering(&referenceRecord, &floatingRecord, forward, inverse, &listener);
    EXPECT_EQ(listener.reports(), 1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The caller gets the very matrix that the listener saw when it cancelled, bit for
            // bit.
            EXPECT_EQ(forward[i][j], listener.forwardMatrix[i][j]);
            // Column 3 is left out because it holds the shift between the centroids, which is
            // checked further down.
            if (i != j && j != 3) {
                EXPECT_NEAR(forward[i][j], 0.0, 1e-12);
            }
        }
    // A floating voxel step measured in reference voxels: 1.1 / 1.0 = 1.1 along x and 1.05 / 1.25
    // = 0.84 along y.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(forward[i][i], f.spacing[i] / r.spacing[i], 1e-12);
    const auto fc = centroid(f);
    const auto rc = centroid(r);
    // forward takes floating indices to reference indices and inverse takes them back, so the
    // round trip checks both matrices as a pair.
    const auto mapped = apply(forward, fc[0], fc[1], fc[2]);
    const auto back = apply(inverse, mapped[0], mapped[1], mapped[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mapped[i], rc[i], 1e-9);
        EXPECT_NEAR(back[i], fc[i], 1e-9);
    }
}

// A finished run ends with one report of 100 after the evaluations; a
// listener that cancels there leaves the result of a run without listener.
TEST_F(zorvRegistrationTest, TheFinalReportCannotChangeTheResult)
{
    double unobserved[4][4], cancelled[4][4], inverse[4][4];
    {
        TestVolume r = phantomReference();
        TestVolume f = phantomFloating();
        ImgFormat referenceRecord = r.format();
        ImgFormat floatingRecord = f.format();
        zorvRegistration().registering(&referenceRecord, &floatingRecord, unobserved, inverse, nullptr);
        const MatrixError error = matrixError(unobserved, phantomTruth(f, r), f, r.spacing);
        // The smallest reference spacing is 1 mm, so even the worst voxel lands less than one
        // reference voxel from its true place.
        EXPECT_LT(error.max, 1.0);
        EXPECT_LT(error.mean, 0.4);
    }

    // The constant is -1, which no report count can equal, so this listener cancels on the
    // repeated matrices and not at a numbered report.
    TestListener last(TestListener::finalReport);
    // Fresh volumes and records, so that nothing the first run did to its buffers can affect the
    // comparison.
    TestVolume r = phantomReference();
    TestVolume f = phantomFloating();
    ImgFormat referenceRecord = r.format();
    ImgFormat floatingRecord = f.format();
    zorvRegistration().registering(&referenceRecord, &floatingRecord, cancelled, inverse, &last);
    ASSERT_GT(last.reports(), 2);
    EXPECT_EQ(last.progresses.front(), 0);
    EXPECT_EQ(last.progresses.back(), 100);
    EXPECT_EQ(last.finalReports, 1);
    // Exact equality also requires that two runs on equal input take the same steps, so any source
    // of variation between runs would fail here.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cancelled[i / 4][i % 4], unobserved[i / 4][i % 4]);
}

class FailingListener : public RegistrationListener {
public:
    void onProgressUpdate() override { throw std::logic_error("listener failed"); }
};

// Only the abort exception means a cancelled run with a result. Another exception type must pass
// through registering() unchanged, and the working buffers are then the caller's to free.
TEST_F(zorvRegistrationTest, OtherListenerErrorsLeaveTheRegistration)
{
    TestVolume r = phantomReference();
    TestVolume f = phantomFloating();
    ImgFormat referenceRecord = r.format();
    ImgFormat floatingRecord = f.format();
    double forward[4][4], inverse[4][4];
    FailingListener listener;
    EXPECT_THROW(zorvRegistration().registering(&referenceRecord, &floatingRecord, forward, inverse, &listener),
                 std::logic_error);
    delete[] referenceRecord.workingBuffer;
    delete[] floatingRecord.workingBuffer;
}

} // namespace
