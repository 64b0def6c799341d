#ifndef ZORV_SLICE_COPIES_H
#define ZORV_SLICE_COPIES_H

#include "zorvDicomWalkedFile.h"

#include <string>
#include <vector>

// Images at one position of a series that are one slice sent more than
// once: the same image under another file name, or the same pixels under
// a new SOP Instance UID. The first of them is the slice; the others are
// passed over, with a warning that names them. Images are copies where
// their pixels are the same, as stored; they are read and compared only
// where no attribute that tells images at a position apart (time, echo,
// diffusion, acquisition, Image Type) does, and they are stored alike.
class zorvSliceCopies {
public:
    using Entry = zorvDicomWalkedFile;

    // atPositions: a series' images grouped by their position, each group
    // in stacking order.
    explicit zorvSliceCopies(const std::vector<std::vector<const Entry*>>& atPositions);

    // The copies passed over, in the order found; empty when there are none.
    const std::vector<const Entry*>& copies() const { return passedOver; }
    // The images that are not copies, in the order given.
    std::vector<const Entry*> without(const std::vector<const Entry*>& images) const;
    // What the load says of the copies; empty when there are none.
    const std::string& warning() const { return said; }

    // The stored pixels of the images compared, each read once.
    struct Pixels;

private:
    std::vector<const Entry*> passedOver;
    std::string said;
};

#endif
