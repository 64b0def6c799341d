/*
 * Keeps a view's last two pointer positions, so that their difference is the drag step; moveTo
 * shifts them along, while pressAt sets both.
 */
#include "zorvSlicePointer.h"

#include "zorvControl.h"

#include <cstdlib>

void zorvSlicePointer::moveTo(int x, int y)
{
    previous[0] = current[0];
    previous[1] = current[1];
    current[0] = x;
    current[1] = y;
    moved = true;
}

void zorvSlicePointer::pressAt(int x, int y, const int* start)
{
    previous[0] = start[0];
    previous[1] = start[1];
    current[0] = x;
    current[1] = y;
    moved = true;
}

// Leaves cursorMode as it is.
void zorvSlicePointer::reset()
{
    current[0] = current[1] = 0;
    previous[0] = previous[1] = 0;
    moved = false;
}

void zorvSlicePointer::setCursorMode(bool on)
{
    cursorMode = on;
    zorvControl::m_state_cursor = on;
}

bool zorvSlicePointer::movedMoreThan(int pixels) const
{
    // With pixels = 3, a step of (3, 3) is not enough but (4, 0) is.
    return std::abs(current[0] - previous[0]) > pixels || std::abs(current[1] - previous[1]) > pixels;
}
