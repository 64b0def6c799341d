#ifndef ZORV_STRAY_IMAGES_H
#define ZORV_STRAY_IMAGES_H

#include "zorvDicomWalkedFile.h"

#include <string>
#include <vector>

// The images of a series that are no part of its one stack, which a load
// leaves out with a warning naming them: those whose Image Type says
// LOCALIZER (where the series holds others); those whose Image Type says
// DERIVED and names a reformat (MPR, a curved or projected one: a picture
// computed from the volume, which lies among its slices without being one
// of them), where the series holds images that are no such reformats; of
// single images placed in
// space, those that lie in another orientation than the one that holds
// more than half of them, and those that lie far beyond either end of the
// stack the others make (a localizer sent within the series). A series
// of which no orientation holds more than half has no one stack: nothing
// is left out of it, and the geometry check refuses it. No pixel data is
// read.
class zorvStrayImages {
public:
    using Entry = zorvDicomWalkedFile;

    // An end image lies apart from the stack where its gap to the next is
    // more than this many times the stack's usual step (the median gap):
    // a gap that slices missing from the series would hardly leave.
    static constexpr double APART_STEPS = 10.0;
    // The fewest images a stack must keep for an end to be judged by it.
    static constexpr std::size_t FEWEST_TO_JUDGE = 3;

    // images: the images of one series, in any order.
    explicit zorvStrayImages(const std::vector<const Entry*>& images);

    // The images of the stack, in the order given.
    const std::vector<const Entry*>& kept() const { return stack; }
    // One warning for each reason images were left out.
    const std::vector<std::string>& warnings() const { return said; }

    // Whether an Image Type names the image a localizer.
    static bool isLocalizer(const zorvDicomFileFacts& facts);
    // The value of an Image Type that says DERIVED which names the kind of
    // reformat the image is ("MPR", "CURVED", ...); empty for any other.
    static std::string reformatOf(const zorvDicomFileFacts& facts);

private:
    void leaveOutLocalizers();
    void leaveOutDerivedReformats();
    void leaveOutOtherOrientations();
    void leaveOutImagesApart();

    std::vector<const Entry*> stack;
    std::vector<std::string> said;
};

#endif
