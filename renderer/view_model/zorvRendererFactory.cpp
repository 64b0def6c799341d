/*
 * Turns a renderer type into a new object of the matching class: a switch picks the class, the
 * object is stamped with its type, and slice renderers are also told their axis. No volume or
 * transfer function is attached here.
 */
#include "zorvRendererFactory.h"

#include "zorvControl.h"
#include "zorvRender2D.h"
#include "zorvRender3D.h"
#include "zorvRenderRegistration2D.h"
#include "zorvRenderRegistration3D.h"

namespace {

// Works for a class that has setType() and setAxis(). The axis is 0 for axial, 1 for sagittal and
// 2 for coronal, the numbers that zorvRender2D switches on.
template <typename SliceRenderer>
zorvAbstractRender* makeSliceRenderer(zorvRendererType type, int axis)
{
    auto* renderer = new SliceRenderer();
    renderer->setType(type);
    renderer->setAxis(axis);
    return renderer;
}

} // namespace

zorvAbstractRender* zorvRendererFactory::createRenderer(const zorvRendererParameters& parameters)
{
    switch (parameters.type) {
    case ZORV_RENDERER_3D_GL_330_CORE_TOLVEN: {
        auto* renderer = new zorvRender3D();
        renderer->setType(parameters.type);
        return renderer;
    }
    case ZORV_RENDERER_2D_CORONAL_GL_330_CORE:
        return makeSliceRenderer<zorvRender2D>(parameters.type, 2);
    case ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE:
        return makeSliceRenderer<zorvRender2D>(parameters.type, 1);
    case ZORV_RENDERER_2D_AXIAL_GL_330_CORE:
        return makeSliceRenderer<zorvRender2D>(parameters.type, 0);
    case ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE: {
        auto* renderer = new zorvRenderRegistration3D();
        renderer->setType(parameters.type);
        // Besides being returned, the renderer is recorded in the shared list, so this case
        // changes zorvControl as well.
        zorvControl::m_renders.push_back(renderer);
        return renderer;
    }
    case ZORV_RENDERER_REGISTRATION_2D_CORONAL_GL_330_CORE:
        return makeSliceRenderer<zorvRenderRegistration2D>(parameters.type, 2);
    case ZORV_RENDERER_REGISTRATION_2D_SAGITTAL_GL_330_CORE:
        return makeSliceRenderer<zorvRenderRegistration2D>(parameters.type, 1);
    case ZORV_RENDERER_REGISTRATION_2D_AXIAL_GL_330_CORE:
        return makeSliceRenderer<zorvRenderRegistration2D>(parameters.type, 0);
    default:
        return nullptr;
    }
}
