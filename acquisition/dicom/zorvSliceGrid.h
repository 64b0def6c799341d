#ifndef ZORV_SLICE_GRID_H
#define ZORV_SLICE_GRID_H

#include <cstddef>
#include <vector>

// The evenly spaced grid that fits a stack of slices best: the
// least-squares line through each slice's distance along the normal
// against its place in the stack. Its step is the whole stack's, not the
// gap between two slices, so that positions written to a tenth of a
// millimetre, or one slice a little off, move each place on the grid by
// little more than their own error instead of carrying it over every slice
// after them.
class zorvSliceGrid {
public:
    // The distance of each slice, in stacking order, from the first one
    // along the normal (mm); at least two slices.
    explicit zorvSliceGrid(const std::vector<double>& distances);

    // From one slice's place to the next, along the normal (negative where
    // the stack runs against it).
    double step() const { return gridStep; }
    // Where the first slice's place lies from the first slice itself.
    double first() const { return firstPlace; }
    double placeOf(std::size_t k) const { return firstPlace + double(k) * gridStep; }
    // The largest distance of a slice from its place.
    double furthestOff() const { return worst; }

private:
    double gridStep = 0;
    double firstPlace = 0;
    double worst = 0;
};

#endif
