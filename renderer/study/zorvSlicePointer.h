#ifndef ZORV_ZORVSLICEPOINTER_H
#define ZORV_ZORVSLICEPOINTER_H

// The pointer as a slice view hands it to its renderer, in widget pixels
// (x right, y down): the current and the previous position, whose
// difference a drag step measures, and whether the view is in cursor mode.
struct zorvSlicePointer {
    int current[2] = {0, 0};
    int previous[2] = {0, 0};
    bool cursorMode = false;
    // A position arrived that the cursor has not followed yet; cleared by the
    // renderer that follows it.
    bool moved = false;

    // The current position becomes the previous one.
    void moveTo(int x, int y);
    // A press at (x, y) whose drag starts from `start`.
    void pressAt(int x, int y, const int* start);
    void reset();
    // Also published in zorvControl, which every view reads.
    void setCursorMode(bool on);
    // Whether the last step moved more than `pixels` in x or in y.
    bool movedMoreThan(int pixels) const;
};

#endif
