#ifndef ZORV_ZORVRENDERERTYPE_H
#define ZORV_ZORVRENDERERTYPE_H

#include <cstdint>

// The kind of a renderer: which view it drives and, for slice renderers, the
// slice axis the factory gives it (coronal y, sagittal x, axial z).
enum zorvRendererType : std::int32_t {
    ZORV_RENDERER_NONE = 0,
    ZORV_RENDERER_3D_GL_330_CORE_TOLVEN = 1,
    ZORV_RENDERER_2D_CORONAL_GL_330_CORE = 2,
    ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE = 3,
    ZORV_RENDERER_2D_AXIAL_GL_330_CORE = 4,
    ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE = 5,
    ZORV_RENDERER_REGISTRATION_2D_CORONAL_GL_330_CORE = 6,
    ZORV_RENDERER_REGISTRATION_2D_SAGITTAL_GL_330_CORE = 7,
    ZORV_RENDERER_REGISTRATION_2D_AXIAL_GL_330_CORE = 8
};

#endif
