#ifndef ZORV_ZORVCLIPBOX_H
#define ZORV_ZORVCLIPBOX_H

#include <array>

// The clip box of a 3D view in cube coordinates, as the clipping controls
// give it: x lower, x upper, y lower, y upper, then the z pair nearest
// first (the whole volume is -1, 1, -1, 1, 1, -1). Both 3D renderers, the
// study's and the registration's, draw the box they keep from it.
class zorvClipBox {
public:
    using Bounds = std::array<float, 6>;

    // The box to draw: of each pair whose two bounds are equal the first is
    // lowered by 0.01, since a slab of no thickness would let no ray through
    // and the view would show nothing of the volume.
    static Bounds widened(Bounds bounds);
};

#endif
