#ifndef ZORV_ZORVRENDERERPARAMETERS_H
#define ZORV_ZORVRENDERERPARAMETERS_H

#include "zorvRendererType.h"

// What the renderer factory is asked to make.
struct zorvRendererParameters {
    zorvRendererType type = ZORV_RENDERER_NONE;
};

#endif
