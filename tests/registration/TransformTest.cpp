/*
 * Pins down the geometry, parameter order and printed reports of the rigid transform and the
 * classes that optimise a subset of its parameters. Points are sent through the forward and
 * inverse mappers and compared with hand-worked results. To compare classes with different
 * parameter lists, the tests copy their state into a RigidTransform through inheritParameters and
 * read all six values in one common order. The factory that makes transforms from keys, and the
 * start values read from a configuration, are checked the same way.
 */
#include "AxialPlaneRigidTransform.h"
#include "LogCapture.h"
#include "RegistrationConfig.h"
#include "SagittalPlaneTransform.h"
#include "TransformFactory.h"
#include "TranslationAndAxialRotationTransform.h"
#include "TranslationTransform.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <typeinfo>

namespace {

struct Point {
    double x, y, z;
};

Point forward(const Transform& t, Point p)
{
    Point q;
    t.forwardMapper(p.x, p.y, p.z, q.x, q.y, q.z);
    return q;
}

Point inverse(const Transform& t, Point p)
{
    Point q;
    t.inverseMapper(p.x, p.y, p.z, q.x, q.y, q.z);
    return q;
}

// The tolerance absorbs rounding: the cosine of 90 degrees, for instance, comes out as about 6e-17
// and not as 0.
void expectPoint(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// dx, dy, thetaz, dz, thetax, thetay
RigidTransform rigid(std::vector<double> parameters, Point center = {0, 0, 0})
{
    RigidTransform t;
    t.setTransformCenter(center.x, center.y, center.z);
    t.setParameters(parameters);
    return t;
}

TEST(RigidTransform, ZeroParametersGiveTheIdentityWhateverTheCentre)
{
    const RigidTransform t = rigid({0, 0, 0, 0, 0, 0}, {12.5, -3.0, 40.0});
    std::vector<double> m;
    t.getInternalParameters(m);
    // The sixteen values are a 4 x 4 matrix row by row, with the shift at indices 3, 7 and 11. The
    // comparison is exact, so the centre must cancel without any rounding residue.
    EXPECT_EQ(m, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    expectPoint(inverse(t, {3, 4, 5}), {3, 4, 5});
}

// A quarter turn of thetaz takes x to y, thetax takes y to z and thetay takes z to x. A flipped
// sign or a mixed-up angle index would move a point elsewhere.
TEST(RigidTransform, RotationsAreRightHandedAboutEachAxis)
{
    expectPoint(forward(rigid({0, 0, 90, 0, 0, 0}), {1, 0, 0}), {0, 1, 0});
    expectPoint(forward(rigid({0, 0, 90, 0, 0, 0}), {0, 1, 0}), {-1, 0, 0});
    expectPoint(forward(rigid({0, 0, 0, 0, 90, 0}), {0, 1, 0}), {0, 0, 1});
    expectPoint(forward(rigid({0, 0, 0, 0, 0, 90}), {0, 0, 1}), {1, 0, 0});
}

TEST(RigidTransform, RotationAboutTheCentreLeavesTheCentreFixed)
{
    const Point q = {10.0, -4.0, 7.5};
    // All three angles are set and all shifts are zero, so the point stays put only if the
    // rotation is taken about the centre on every axis.
    expectPoint(forward(rigid({0, 0, 33, 0, -12, 71}, q), q), q);
}

TEST(RigidTransform, PreAlignmentThenRotationThenShift)
{
    RigidTransform t;
    // Pre-alignment: swap x and y, then shift by (1, 2, 3).
    t.setPreAlignParameters({0, 1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    // The order shows in the result: shifting before rotating would take the pre-aligned (1, 3, 3)
    // to (6, 3, 3) and then to (-3, 6, 3).
    t.setParameters({5, 0, 90, 0, 0, 0});
    // p = (1, 0, 0) -> pre-aligned (1, 3, 3) -> rotated (-3, 1, 3) -> (2, 1, 3).
    expectPoint(forward(t, {1, 0, 0}), {2, 1, 3});
}

TEST(RigidTransform, InverseUndoesForwardForOrthonormalPreAlignment)
{
    RigidTransform t;
    t.setTransformCenter(5, 6, 7);
    t.setPreAlignParameters({0, -1, 0, 4, 1, 0, 0, -2, 0, 0, 1, 9, 0, 0, 0, 1});
    for (const std::vector<double>& p :
         {std::vector<double>{1, 2, 3, 4, 5, 6}, {-7, 0.5, 170, 3, -45, 12}, {0, 0, -90, 0, 30, 60}}) {
        // One object serves all three sets, so new parameters have to reach the inverse mapping as
        // well as the forward one.
        t.setParameters(p);
        expectPoint(inverse(t, forward(t, {1.5, -2.0, 8.0})), {1.5, -2.0, 8.0});
    }
}

TEST(RigidTransform, InternalParametersRoundTrip)
{
    RigidTransform source = rigid({3, -2, 20, 4, 10, -15}, {1, 2, 3});
    std::vector<double> m;
    source.getInternalParameters(m);
    RigidTransform derived;
    // The shift column of the matrix depends on the centre, so dx, dy and dz come back as they
    // were only if both transforms use the same one.
    derived.setTransformCenter(1, 2, 3);
    derived.setInternalParameters(m);
    const std::vector<double> p = derived.getParameters();
    const std::vector<double> expected = {3, -2, 20, 4, 10, -15};
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_NEAR(p[i], expected[i], 1e-9) << i;
    derived.setInternalParameters({1, 0, 0});
    EXPECT_NEAR(derived.getParameters()[0], 3, 1e-9) << "too few values change nothing";
}

TEST(RigidTransform, PreAlignmentIsPrintedWhateverTheOptions)
{
    RigidTransform t;
    {
        // Each capture has its own scope, so its text holds the output of one call. The last
        // matrix row is not printed, although the getter returns all sixteen values.
        const LogCapture log("zorv.registration");
        t.setPreAlignParameters({1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 0, 0, 0, 1});
        EXPECT_EQ(log.text(), "setPreAlignParameters = [\n1 0 0 2\n0 1 0 3\n0 0 1 4\n]\n");
    }
    std::vector<double> v;
    {
        const LogCapture log("zorv.registration");
        t.getPreAlignParameters(v);
        EXPECT_EQ(log.text(), "getPreAlignParameters = [\n1 0 0 2\n0 1 0 3\n0 0 1 4\n]\n");
    }
    EXPECT_EQ(v, (std::vector<double>{1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 0, 0, 0, 1}));
}

// One transform class with its expected results. The key picks the class in the factory and also
// names the test. The Rigid report has six decimals, while the reports of the other classes use
// the stream's default notation.
struct ClassCase {
    const char* key;
    std::size_t dimension;
    std::vector<double> parameters; // in the class's own order
    std::vector<double> rigidOrder; // the same as dx, dy, thetaz, dz, thetax, thetay
    const char* report;
};

class TransformClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(TransformClasses, OptimiseTheirOwnSubsetAndReportIt)
{
    const ClassCase& c = GetParam();
    const std::unique_ptr<Transform> t(TransformFactory::getTransform(c.key));
    t->setTransformCenter(1, 2, 3);
    t->setParameters(c.parameters);
    EXPECT_EQ(t->getDimension(), static_cast<int>(c.dimension));
    EXPECT_EQ(t->getParameters(), c.parameters);

    // Copying into a rigid transform exposes all six values, including those that the class does
    // not optimise. SagittalPlane's {1, 2, 3, 4} means dx, thetaz, thetax and thetay, and so
    // becomes {1, 0, 2, 0, 3, 4}, with dy and dz left at 0.
    RigidTransform asRigid;
    asRigid.inheritParameters(t.get());
    EXPECT_EQ(asRigid.getParameters(), c.rigidOrder);

    std::ostringstream report;
    t->printParameters(report);
    EXPECT_EQ(report.str(), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TransformClasses,
    ::testing::Values(
        ClassCase{"Rigid",
                  6,
                  {1, 2, 3, 4, 5, 6},
                  {1, 2, 3, 4, 5, 6},
                  "cx = 1.000000; cy = 2.000000; cz = 3.000000;\ndx = 1.000000; dy = 2.000000; dz = 4.000000;\n"
                  "thetax = 5.000000; thetay = 6.000000; thetaz = 3.000000;\n"},
        ClassCase{"AxialPlaneRigid",
                  3,
                  {1, 2, 3},
                  {1, 2, 3, 0, 0, 0},
                  "cx = 1; cy = 2; cz = 3;\ndx = 1; dy = 2; thetaz = 3;\n"},
        ClassCase{"TranslationAndAxialRotation",
                  4,
                  {1, 2, 3, 4},
                  {1, 2, 3, 4, 0, 0},
                  "cx = 1; cy = 2; cz = 3;\ndx = 1; dy = 2; dz = 4; thetaz = 3;\n"},
        ClassCase{"SagittalPlane",
                  4,
                  {1, 2, 3, 4},
                  {1, 0, 2, 0, 3, 4},
                  "cx = 1; cy = 2; cz = 3;\ndx = 1; thetax = 3; thetay = 4; thetaz = 2;\n"},
        ClassCase{
            "Translation", 3, {1, 2, 3}, {1, 2, 0, 3, 0, 0}, "cx = 1; cy = 2; cz = 3;\ndx = 1; dy = 2; dz = 3;\n"}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.key); });

// Keys match exactly: other letter case, an empty key or a known name with something appended
// falls back to the rigid class and does not fail.
TEST(TransformFactory, UnknownKeysGiveARigidTransform)
{
    for (const char* key : {"axialplanerigid", "AXIALPLANERIGID", "", "Rigid2", "TranslationX"}) {
        const std::unique_ptr<Transform> t(TransformFactory::getTransform(key));
        // typeid applied to a reference to a polymorphic class gives the type of the object
        // itself, here what the factory really made.
        const Transform& made = *t;
        EXPECT_EQ(typeid(made), typeid(RigidTransform)) << '"' << key << '"';
    }
}

TEST(TransformFactory, ListReaderMakesOneTransformPerWord)
{
    std::vector<Transform*> list;
    // The comma, space and tab in a row count as one separator, so no empty word yields a fourth
    // transform.
    delimstr_to_vecT("TranslationAndAxialRotation Rigid, \tTranslation", list, TransformFactory());
    ASSERT_EQ(list.size(), 3u);
    const Transform* const first = list[0];
    const Transform* const second = list[1];
    const Transform* const third = list[2];
    EXPECT_EQ(typeid(*first), typeid(TranslationAndAxialRotationTransform));
    EXPECT_EQ(typeid(*second), typeid(RigidTransform));
    EXPECT_EQ(typeid(*third), typeid(TranslationTransform));
    EXPECT_EQ(list[0]->getDimension(), 4);
    EXPECT_EQ(list[1]->getDimension(), 6);
    // The list holds plain pointers to new objects, which the caller has to delete.
    for (Transform* t : list)
        delete t;
}

TEST(TranslationTransform, KeepsInheritedAnglesWhenItsShiftsChange)
{
    const RigidTransform previous = rigid({1, 2, 30, 4, 10, 20});
    TranslationTransform t;
    // Inheriting brings over the angles 30, 10 and 20 as well, though this class has no parameters
    // for them. Setting its three shifts then replaces indices 0, 1 and 3 of the rigid order and
    // nothing else.
    t.inheritParameters(&previous);
    t.setParameters({7, 8, 9});
    RigidTransform asRigid;
    asRigid.inheritParameters(&t);
    EXPECT_EQ(asRigid.getParameters(), (std::vector<double>{7, 8, 30, 9, 10, 20}));
}

TEST(RigidTransform, ParseConfigTakesTheInitialParametersInRigidOrder)
{
    RegistrationConfig config;
    config.initialParameters("1 2 3 4 5 6");
    TranslationAndAxialRotationTransform t;
    // The class has four parameters of its own, yet all six configured values are taken: 5 and 6
    // land in thetax and thetay, which its own list lacks.
    t.parseConfig(config);
    RigidTransform asRigid;
    asRigid.inheritParameters(&t);
    EXPECT_EQ(asRigid.getParameters(), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    config.initialParameters("9 8");
    RigidTransform shortList;
    shortList.parseConfig(config);
    EXPECT_EQ(shortList.getParameters(), (std::vector<double>{9, 8, 0, 0, 0, 0}))
        << "a shorter list leaves the rest as they are";
}

TEST(RigidTransform, ReportSwitchesTheStreamToFixedNotation)
{
    std::ostringstream out;
    rigid({0.5, 0, 0, 0, 0, 0}).printParameters(out);
    // With default notation this would print as 0.25. The six decimals show that the report leaves
    // the stream in fixed notation, and the newline in the search that the report ends its last
    // line.
    out << 0.25;
    EXPECT_NE(out.str().find("\n0.250000"), std::string::npos);
}

} // namespace
