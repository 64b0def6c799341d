/*
 * Builds renderers through the factory from plain type numbers and checks what comes back: the
 * class, the recorded type, the slice axis and the id. Ids come from a counter shared by all
 * renderers, so the tests make a throwaway renderer to learn where the counter stands and compare
 * the next id with it. Nothing else may create a renderer between those two steps. The base class
 * is tested on its own through a subclass whose overrides do nothing.
 */
#include "zorvRendererFactory.h"
#include "zorvAbstractRender.h"
#include "zorvRender2D.h"
#include "zorvRender3D.h"
#include "zorvRenderRegistration2D.h"
#include "zorvRenderRegistration3D.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The smallest class that can be instantiated, so the type and id seen through it come from the
// base class alone.
class NullRender : public zorvAbstractRender {
public:
    void initialize() override {}
    void render() override {}
    void resize(int, int) override {}
    void setAcquisition(zorvAcquisitionAbstract*) override {}
    zorvAcquisitionAbstract* getAcquisition() override { return nullptr; }
    void setTransferFunction(zorvTFBuffer*) override {}
};

// Takes an int so that numbers outside the enum can be tried as well. The caller owns the
// renderer, and a refused type gives an empty pointer.
std::unique_ptr<zorvAbstractRender> make(int type)
{
    return std::unique_ptr<zorvAbstractRender>(
        zorvRendererFactory::createRenderer(zorvRendererParameters{static_cast<zorvRendererType>(type)}));
}

} // namespace

TEST(zorvAbstractRender, StartsWithoutTypeAndTakesConsecutiveIds)
{
    NullRender first;
    NullRender second;
    EXPECT_EQ(first.getType(), ZORV_RENDERER_NONE);
    // Locals are constructed in the order they are declared, so the second takes the id right
    // after the first.
    EXPECT_EQ(second.getId(), first.getId() + 1);
    first.setType(ZORV_RENDERER_2D_AXIAL_GL_330_CORE);
    EXPECT_EQ(first.getType(), ZORV_RENDERER_2D_AXIAL_GL_330_CORE);
}

TEST(zorvAbstractRender, DeletesThroughTheBase)
{
    // Static because a member function of a local class can't use an automatic variable of the
    // function around it.
    static bool destroyed = false;
    struct Probe : NullRender {
        ~Probe() override { destroyed = true; }
    };
    std::unique_ptr<zorvAbstractRender> renderer(new Probe);
    renderer.reset();
    EXPECT_TRUE(destroyed);
}

TEST(zorvRendererFactory, RefusesUnknownTypesWithoutUsingAnId)
{
    for (int type : {0, 9, 100, -1, -8}) {
        SCOPED_TRACE(type);
        // The temporary takes one id and is gone by the end of the line. If it got 7, the one
        // below must get 8; a refusal that used up an id would make it 9.
        const short before = NullRender().getId();
        EXPECT_EQ(make(type), nullptr);
        EXPECT_EQ(NullRender().getId(), before + 1);
    }
}

// Each type its class, and the slice renderers their axes (0 axial, 1
// sagittal, 2 coronal); -1 for a 3D renderer.
TEST(zorvRendererFactory, MakesEachTypeWithItsClassAndAxis)
{
    enum Kind { Study3D, StudySlice, Registration3D, RegistrationSlice };
    const struct {
        zorvRendererType type;
        Kind kind;
        int axis;
    } cases[] = {{ZORV_RENDERER_3D_GL_330_CORE_TOLVEN, Study3D, -1},
                 {ZORV_RENDERER_2D_CORONAL_GL_330_CORE, StudySlice, 2},
                 {ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE, StudySlice, 1},
                 {ZORV_RENDERER_2D_AXIAL_GL_330_CORE, StudySlice, 0},
                 {ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE, Registration3D, -1},
                 {ZORV_RENDERER_REGISTRATION_2D_CORONAL_GL_330_CORE, RegistrationSlice, 2},
                 {ZORV_RENDERER_REGISTRATION_2D_SAGITTAL_GL_330_CORE, RegistrationSlice, 1},
                 {ZORV_RENDERER_REGISTRATION_2D_AXIAL_GL_330_CORE, RegistrationSlice, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Read before the factory runs: the throwaway takes one id and the renderer must take the
        // very next.
        const short next = NullRender().getId() + 1;
        const auto renderer = make(c.type);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->getType(), c.type);
        EXPECT_EQ(renderer->getId(), next);
        const auto* study3D = dynamic_cast<const zorvRender3D*>(renderer.get());
        const auto* studySlice = dynamic_cast<const zorvRender2D*>(renderer.get());
        const auto* registration3D = dynamic_cast<const zorvRenderRegistration3D*>(renderer.get());
        const auto* registrationSlice = dynamic_cast<const zorvRenderRegistration2D*>(renderer.get());
        // Each cast is checked for failure as well as success, so a renderer that also passed for
        // one of the other three classes would be caught.
        EXPECT_EQ(study3D != nullptr, c.kind == Study3D);
        EXPECT_EQ(studySlice != nullptr, c.kind == StudySlice);
        EXPECT_EQ(registration3D != nullptr, c.kind == Registration3D);
        EXPECT_EQ(registrationSlice != nullptr, c.kind == RegistrationSlice);
        const int axis = studySlice ? studySlice->getAxis() : registrationSlice ? registrationSlice->getAxis() : -1;
        EXPECT_EQ(axis, c.axis);
    }
}
