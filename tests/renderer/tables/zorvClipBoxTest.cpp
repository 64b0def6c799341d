#include "zorvClipBox.h"

#include <gtest/gtest.h>

namespace {

struct ClipCase {
    const char* name;
    zorvClipBox::Bounds given;
    zorvClipBox::Bounds drawn;
};

// Each pair is judged alone, and only its first bound moves: the z pair
// comes nearest first, so its front bound is the one lowered, as for the
// lower bounds of x and y.
TEST(zorvClipBoxTest, LowersTheFirstBoundOfEachEmptyPair)
{
    const ClipCase cases[] = {
        {"whole volume", {-1, 1, -1, 1, 1, -1}, {-1, 1, -1, 1, 1, -1}},
        {"a box inside", {-0.5f, 0.25f, -0.75f, 0.5f, 0.5f, -0.25f}, {-0.5f, 0.25f, -0.75f, 0.5f, 0.5f, -0.25f}},
        {"empty x", {0.3f, 0.3f, -1, 1, 1, -1}, {0.3f - 0.01f, 0.3f, -1, 1, 1, -1}},
        {"empty y at its upper end", {-1, 1, 1, 1, 1, -1}, {-1, 1, 1 - 0.01f, 1, 1, -1}},
        {"empty z", {-1, 1, -1, 1, -0.2f, -0.2f}, {-1, 1, -1, 1, -0.2f - 0.01f, -0.2f}},
        {"every pair empty", {0, 0, -1, -1, 1, 1}, {-0.01f, 0, -1 - 0.01f, -1, 1 - 0.01f, 1}},
        {"bounds equal across pairs only",
         {0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f},
         {0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f}},
    };
    for (const ClipCase& c : cases) {
        EXPECT_EQ(zorvClipBox::widened(c.given), c.drawn) << c.name;
    }
}

} // namespace
