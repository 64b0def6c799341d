#ifndef ZORV_ZORVKEPTFRAME_H
#define ZORV_ZORVKEPTFRAME_H

#include <GL/glew.h>

#include "zorvFrameBufferObject.h"

#include <memory>

// A copy of the last frame a view drew, kept on the GPU, so that the view
// can show it again without drawing: when the window system asks for the
// window's pixels back (a window over it went away), a copy takes a few
// milliseconds where a frame of a 3D view takes most of a second.
// Made, used and destroyed in the context of the view it belongs to.
class zorvKeptFrame {
public:
    // Copies the window's back buffer, `width` x `height` pixels, as the
    // frame kept.
    void keep(int width, int height);
    // The frame kept no longer shows what the view would draw.
    void forget();
    // Copies the frame kept into the window's back buffer; false, and no GL
    // call, when none is kept at this size.
    bool putBack(int width, int height) const;

private:
    std::unique_ptr<zorvFrameBufferObject> m_frame;
    bool m_kept = false;
};

#endif
