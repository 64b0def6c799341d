/*
 * Opens each flat pair of clip bounds slightly, leaving unequal pairs as they are.
 */
#include "zorvClipBox.h"

#include <cstddef>

zorvClipBox::Bounds zorvClipBox::widened(Bounds bounds)
{
    for (std::size_t first = 0; first < bounds.size(); first += 2) {
        if (bounds[first] == bounds[first + 1]) {
            bounds[first] -= 0.01f;
        }
    }
    return bounds;
}
