#ifndef ZORV_ZORVRENDERERFACTORY_H
#define ZORV_ZORVRENDERERFACTORY_H

#include "zorvRendererParameters.h"

class zorvAbstractRender;

// Makes renderers by type. Only constructs them: there is no current GL
// context yet, the view initialises its renderer later.
class zorvRendererFactory {
public:
    zorvRendererFactory() = default;

    // A new renderer owned by the caller, or null for ZORV_RENDERER_NONE and
    // for a type this build cannot make. No id is used up by a refusal.
    static zorvAbstractRender* createRenderer(const zorvRendererParameters& parameters);
};

#endif
