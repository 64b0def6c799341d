#include "MovedHead.h"
#include "ScratchDirectory.h"
#include "TestListener.h"
#include "zorvRegistration.h"

#include <gtest/gtest.h>

namespace {

// The ch2 head at half resolution (2 mm) against the same head moved by a
// known rigid motion, sampled from the full-resolution head on a grid of
// other spacings and fewer slices, in another contrast and with noise. The
// full-size pair is measured by the benchmark.
TEST(RegistrationAccuracy, RecoversAKnownMotionOfTheHead)
{
    const TestVolume head = readCh2Head();
    TestVolume reference = halve(head);
    const MovedHeadSpec spec = {{4.0, -3.0, 5.0}, {6.0, -4.0, 7.0}, {100, 115, 60}, {1.9, 1.9, 3.1}, 60.0};
    const MovedHead moved(head, reference, 2.0, 0.5, spec);
    TestVolume floating = moved.floating();

    const ScratchDirectory scratch(ScratchDirectory::WorkingDirectory::Enter);
    ImgFormat r = reference.format();
    ImgFormat f = floating.format();
    double forward[4][4], inverse[4][4];
    TestListener listener;
    zorvRegistration().registering(&r, &f, forward, inverse, &listener);

    const MatrixError error = matrixError(forward, moved.truth(), floating, reference.spacing);
    RecordProperty("mean_error_mm", std::to_string(error.mean));
    RecordProperty("max_error_mm", std::to_string(error.max));
    std::cout << "error over the head: mean " << error.mean << " mm, max " << error.max << " mm" << std::endl;
    EXPECT_LE(error.max, 1.0);
    EXPECT_LE(error.mean, 0.5);
    EXPECT_EQ(listener.progresses.back(), 100);
}

} // namespace
