/*
 * Builds the renderer for a requested type and hands it over, keeping no pointer to it.
 */
#include "zorvRendererFactory.h"

#include "zorvAbstractRender.h"
#include "zorvRender3D.h"

zorvAbstractRender* zorvRendererFactory::createRenderer(const zorvRendererParameters& parameters)
{
    zorvAbstractRender* renderer = nullptr;
    switch (parameters.type) {
    case ZORV_RENDERER_3D_GL_330_CORE_TOLVEN:
        renderer = new zorvRender3D();
        break;
    default:
        // Any other type yields null, which callers must check for.
        return nullptr;
    }
    renderer->setType(parameters.type);
    return renderer;
}
