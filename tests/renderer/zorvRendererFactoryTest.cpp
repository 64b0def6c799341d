/*
 * Asks the factory for slice and registration renderers by type and checks the class, type, axis
 * and id of each. The ordinary slice types and the registration types have separate tables,
 * because their axes are read through different classes. Ids are consecutive over all renderers,
 * so each check creates a short-lived renderer just before the call and expects the factory's
 * product to follow it directly. Types that the factory doesn't know must give null and leave the
 * count of ids alone.
 */
#include "zorvAbstractRender.h"
#include "zorvRender2D.h"
#include "zorvRenderRegistration2D.h"
#include "zorvRenderRegistration3D.h"
#include "zorvRendererFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fills in the pure virtual methods with empty bodies, which leaves the base class's own handling
// of type and id as the thing under test.
class NullRender : public zorvAbstractRender {
public:
    void initialize() override {}
    void render() override {}
    void resize(int, int) override {}
    void setAcquisition(zorvAcquisitionAbstract*) override {}
    zorvAcquisitionAbstract* getAcquisition() override { return nullptr; }
    void setTransferFunction(zorvTFBuffer*) override {}
};

// The cast from int lets the tests pass numbers that no enumerator has. Ownership goes to the
// returned pointer, which is empty when the factory gives null.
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
    // This depends on first being declared before second, and on nothing else being created
    // between them.
    EXPECT_EQ(second.getId(), first.getId() + 1);
    first.setType(ZORV_RENDERER_2D_AXIAL_GL_330_CORE);
    EXPECT_EQ(first.getType(), ZORV_RENDERER_2D_AXIAL_GL_330_CORE);
}

TEST(zorvAbstractRender, DeletesThroughTheBase)
{
    // The destructor of the local struct sets this flag, and a local class may name only static
    // variables of its enclosing function.
    static bool destroyed = false;
    struct Probe : NullRender {
        ~Probe() override { destroyed = true; }
    };
    // The pointer's type is the base class, so the derived destructor runs on reset only if the
    // base destructor is virtual.
    std::unique_ptr<zorvAbstractRender> renderer(new Probe);
    renderer.reset();
    EXPECT_TRUE(destroyed);
}

TEST(zorvRendererFactory, RefusesUnknownTypesWithoutUsingAnId)
{
    for (int type : {0, 9, 100, -1, -8}) {
        SCOPED_TRACE(type);
        // Measures the counter before the refused call. With 4 here, the measurement after it must
        // read 5, and 6 would mean that the refusal had consumed an id.
        const short before = NullRender().getId();
        EXPECT_EQ(make(type), nullptr);
        EXPECT_EQ(NullRender().getId(), before + 1);
    }
}

TEST(zorvRendererFactory, MakesSliceRenderersWithTheirAxes)
{
    const struct {
        zorvRendererType type;
        int axis;
    } cases[] = {{ZORV_RENDERER_2D_CORONAL_GL_330_CORE, 2},
                 {ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE, 1},
                 {ZORV_RENDERER_2D_AXIAL_GL_330_CORE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The temporary has taken the current id, so the renderer made on the next line is due the
        // one after it.
        const short next = NullRender().getId() + 1;
        const auto renderer = make(c.type);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->getType(), c.type);
        EXPECT_EQ(renderer->getId(), next);
        const auto* slice = dynamic_cast<const zorvRender2D*>(renderer.get());
        // Fatal, because the axis is read through this pointer on the next line.
        ASSERT_NE(slice, nullptr);
        EXPECT_EQ(slice->getAxis(), c.axis);
    }
}

// The registration tab's renderers: one 3D renderer and three slice
// renderers with the volume tabs' axes.
TEST(zorvRendererFactory, MakesTheRegistrationRenderersWithTheirAxes)
{
    const struct {
        zorvRendererType type;
        int axis;
    } cases[] = {{ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE, -1},
                 {ZORV_RENDERER_REGISTRATION_2D_CORONAL_GL_330_CORE, 2},
                 {ZORV_RENDERER_REGISTRATION_2D_SAGITTAL_GL_330_CORE, 1},
                 {ZORV_RENDERER_REGISTRATION_2D_AXIAL_GL_330_CORE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const short next = NullRender().getId() + 1;
        const auto renderer = make(c.type);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->getType(), c.type);
        EXPECT_EQ(renderer->getId(), next);
        const auto* slice = dynamic_cast<const zorvRenderRegistration2D*>(renderer.get());
        const auto* view3D = dynamic_cast<const zorvRenderRegistration3D*>(renderer.get());
        // A negative axis marks the 3D case, which has no axis to compare. There the slice cast
        // must fail too, so that the renderer is not both kinds at once.
        if (c.axis < 0) {
            EXPECT_NE(view3D, nullptr);
            EXPECT_EQ(slice, nullptr);
        } else {
            ASSERT_NE(slice, nullptr);
            EXPECT_EQ(slice->getAxis(), c.axis);
        }
    }
}
