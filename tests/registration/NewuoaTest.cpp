/*
 * Hands min_newuoa objectives that log the evaluations, then compares the returned value and the
 * point left in x with that log. The parameterised part runs known problems to convergence, while
 * the single tests use a small weighted quadratic to pin down evaluation order, the evaluation
 * limit, exceptions and a not-a-number. The array x is both start and result. With n variables the
 * initial model takes 2n + 1 evaluations, so the limits are chosen below, at or above that number.
 */
#include "newuoa.h"

#include "RegistrationAbortException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// An objective that records every point it is asked for.
struct RecordingObjective {
    std::function<double(const std::vector<double>&)> function;
    std::vector<std::vector<double>> points;
    std::vector<double> values;

    // The point is stored before the function runs. A function can therefore read points.size() as
    // the 1-based number of the current evaluation, and one that throws leaves points one entry
    // longer than values. The tests read both lists afterwards, so the minimiser must call this
    // very object and not a copy.
    double operator()(int n, double* x)
    {
        points.emplace_back(x, x + n);
        values.push_back(function(points.back()));
        return values.back();
    }
};

// Extended Rosenbrock: independent pairs, so that (1, ..., 1) is the only
// minimiser (the chained form has a second local minimum for n of 4 to 7).
double rosenbrock(const std::vector<double>& x)
{
    double sum = 0.0;
    // Steps by two, so an odd last variable would be ignored. The start (-1.2, 1) gives 100 x
    // 0.44^2 + 2.2^2 = 24.2 for each pair.
    for (std::size_t i = 0; i + 1 < x.size(); i += 2)
        sum += 100.0 * std::pow(x[i + 1] - x[i] * x[i], 2) + std::pow(1.0 - x[i], 2);
    return sum;
}

// Reads exactly four components. The value is 0 at the origin, where the second derivatives are
// singular: the function is so flat there that a tiny value says little about the distance, so its
// case checks the value only. The start (3, -1, 0, 1) gives 49 + 5 + 1 + 160 = 215.
double powellSingular(const std::vector<double>& x)
{
    return std::pow(x[0] + 10.0 * x[1], 2) + 5.0 * std::pow(x[2] - x[3], 2) + std::pow(x[1] - 2.0 * x[2], 4) +
           10.0 * std::pow(x[0] - x[3], 4);
}

// The Chebyquad problem of the method's distribution; its least value is 0
// for n = 2 to 7.
double chebyquad(const std::vector<double>& x)
{
    const int n = static_cast<int>(x.size());
    const int np = n + 1;
    std::vector<std::vector<double>> y(n, std::vector<double>(np + 1, 0.0));
    for (int j = 0; j < n; ++j) {
        y[j][0] = 1.0;
        y[j][1] = 2.0 * x[j] - 1.0;
    }
    // Chebyshev recurrence on the argument 2x - 1, which maps [0, 1] to [-1, 1]. Column i + 1 is
    // built from columns i and i - 1, so the first two must be filled beforehand.
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < n; ++j)
            y[j][i + 1] = 2.0 * y[j][1] * y[j][i] - y[j][i - 1];
    double f = 0.0;
    for (int i = 1; i <= np; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += y[j][i];
        sum /= n;
        // The mean of the shifted polynomial over [0, 1] is 0 for odd degree and -1 / (i^2 - 1)
        // for even degree. Adding the fraction gives the difference from that mean: 1/3 for i = 2.
        if (i % 2 == 0)
            sum += 1.0 / (i * i - 1.0);
        f += sum * sum;
    }
    return f;
}

// The trigonometric sums-of-squares problem of the method's report: random
// integer coefficients and a random solution x*, where the value is 0.
struct Trigonometric {
    int n;
    std::vector<double> solution, s, c, b;

    explicit Trigonometric(int size, unsigned seed)
        : n(size), solution(size), s(2 * size * size), c(2 * size * size), b(2 * size)
    {
        // One generator feeds s, c and solution in this order, so reordering the loops or changing
        // the seed gives another problem. The right-hand sides b come last because they need the
        // finished solution.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> coefficient(-100, 100);
        std::uniform_real_distribution<double> angle(-M_PI, M_PI);
        for (double& value : s)
            value = coefficient(random);
        for (double& value : c)
            value = coefficient(random);
        for (double& value : solution)
            value = angle(random);
        for (int i = 0; i < 2 * n; ++i)
            b[i] = sums(solution, i);
    }

    double sums(const std::vector<double>& x, int i) const
    {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
            sum += s[i * n + j] * std::sin(x[j]) + c[i * n + j] * std::cos(x[j]);
        return sum;
    }

    // Adds up 2n squared residuals. At the stored solution the same call to sums that filled b is
    // repeated, so each residual vanishes.
    double operator()(const std::vector<double>& x) const
    {
        double f = 0.0;
        for (int i = 0; i < 2 * n; ++i)
            f += std::pow(b[i] - sums(x, i), 2);
        return f;
    }
};

// The table below fills this by position, so the order of the fields matters. The value is
// compared directly with valueTolerance, which suits only problems whose least value is 0.
// pointTolerance is not used when minimiser is empty.
struct ConvergenceCase {
    const char* name;
    std::function<double(const std::vector<double>&)> function;
    std::vector<double> start;
    double rhobeg;
    double rhoend;
    int maxfun;
    std::vector<double> minimiser; // empty: only the value is checked
    double valueTolerance;
    double pointTolerance;
};

std::vector<ConvergenceCase> convergenceCases()
{
    const Trigonometric trigonometric(6, 7);
    // Starts within 0.1 pi, about 0.31, of the solution in every component. Sines and cosines are
    // periodic, so other points reach 0 as well, and a distant start could end at one of those.
    std::vector<double> nearSolution = trigonometric.solution;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> perturbation(-0.1 * M_PI, 0.1 * M_PI);
    for (double& value : nearSolution)
        value += perturbation(random);
    return {
        {"Rosenbrock2", rosenbrock, {-1.2, 1.0}, 0.5, 1e-8, 2000, {1.0, 1.0}, 1e-12, 1e-5},
        {"Rosenbrock6",
         rosenbrock,
         {-1.2, 1.0, -1.2, 1.0, -1.2, 1.0},
         0.5,
         1e-8,
         6000,
         {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
         1e-10,
         1e-4},
        {"PowellSingular", powellSingular, {3.0, -1.0, 0.0, 1.0}, 1.0, 1e-8, 5000, {}, 1e-10, 0.0},
        {"Chebyquad4", chebyquad, {0.2, 0.4, 0.6, 0.8}, 0.04, 1e-8, 2000, {}, 1e-12, 0.0},
        {"Chebyquad6",
         chebyquad,
         {1 / 7.0, 2 / 7.0, 3 / 7.0, 4 / 7.0, 5 / 7.0, 6 / 7.0},
         1 / 35.0,
         1e-8,
         4000,
         {},
         1e-12,
         0.0},
        {"Trigonometric6", trigonometric, nearSolution, 0.1, 1e-8, 4000, trigonometric.solution, 1e-10, 1e-5},
    };
}

class NewuoaConvergence : public ::testing::TestWithParam<ConvergenceCase> {};

TEST_P(NewuoaConvergence, ReachesTheKnownMinimumWithinTheLimit)
{
    const ConvergenceCase& problem = GetParam();
    RecordingObjective objective{problem.function, {}, {}};
    std::vector<double> x = problem.start;
    const int n = static_cast<int>(x.size());
    const double value = min_newuoa(n, x.data(), objective, problem.rhobeg, problem.rhoend, problem.maxfun);

    EXPECT_LE(objective.values.size(), static_cast<std::size_t>(problem.maxfun));
    EXPECT_LT(value, problem.valueTolerance);
    // Evaluates the function afresh at the returned x, which catches a value and a point that come
    // from different evaluations.
    EXPECT_DOUBLE_EQ(value, problem.function(x)) << "the value returned belongs to the point returned";
    for (std::size_t i = 0; i < problem.minimiser.size(); ++i)
        EXPECT_NEAR(x[i], problem.minimiser[i], problem.pointTolerance) << "component " << i;
}

// The names become part of the test names, so they must be unique and contain only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(StandardProblems, NewuoaConvergence, ::testing::ValuesIn(convergenceCases()),
                         [](const ::testing::TestParamInfo<ConvergenceCase>& info) { return info.param.name; });

// Weights 1, 2, 3 and minimum 0 at (0.3, 0.6, 0.9) for three variables. The unequal weights make a
// mix-up of variables show in the value.
double quadratic(const std::vector<double>& x)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += (i + 1.0) * std::pow(x[i] - 0.3 * (i + 1.0), 2);
    return sum;
}

TEST(Newuoa, NoVariablesReturnsOneWithoutEvaluating)
{
    RecordingObjective objective{quadratic, {}, {}};
    double x = 4.0;
    EXPECT_EQ(min_newuoa(0, &x, objective, 1.0, 1e-6, 100), 1.0);
    EXPECT_TRUE(objective.values.empty());
    EXPECT_EQ(x, 4.0);
}

// A limit of 0 still costs one evaluation, and x comes back unchanged.
TEST(Newuoa, LimitBelowTwoEvaluatesOnlyTheStartPoint)
{
    for (int maxfun : {0, 1}) {
        RecordingObjective objective{quadratic, {}, {}};
        std::vector<double> x = {2.0, -1.0, 5.0};
        const double value = min_newuoa(3, x.data(), objective, 1.0, 1e-6, maxfun);
        ASSERT_EQ(objective.values.size(), 1u) << "maxfun " << maxfun;
        EXPECT_EQ(value, quadratic({2.0, -1.0, 5.0}));
        EXPECT_EQ(x, (std::vector<double>{2.0, -1.0, 5.0}));
    }
}

TEST(Newuoa, InitialModelVisitsTheStartThenEachVariablePlusThenMinusRhobeg)
{
    RecordingObjective objective{quadratic, {}, {}};
    const std::vector<double> start = {1.0, 2.0, 3.0};
    std::vector<double> x = start;
    const double rhobeg = 0.5;
    // The limit of 7 is 2 x 3 + 1, so the run ends as soon as the initial model is complete. Start
    // and radius are multiples of 0.5 and exact in binary, which allows the points to be compared
    // for equality. The lowest value is about 12.09 at the last point, (1, 2, 2.5).
    const double value = min_newuoa(3, x.data(), objective, rhobeg, 1e-6, 7);

    ASSERT_EQ(objective.points.size(), 7u);
    EXPECT_EQ(objective.points[0], start);
    for (int i = 0; i < 3; ++i) {
        std::vector<double> plus = start, minus = start;
        plus[i] += rhobeg;
        minus[i] -= rhobeg;
        EXPECT_EQ(objective.points[1 + i], plus);
        EXPECT_EQ(objective.points[4 + i], minus);
    }
    const auto best = std::min_element(objective.values.begin(), objective.values.end());
    EXPECT_EQ(value, *best);
    EXPECT_EQ(x, objective.points[best - objective.values.begin()]);
}

TEST(Newuoa, LimitReachedInTheIterationsReturnsTheBestPointFound)
{
    // A bumpy function, so that late evaluations are often worse.
    const auto bumpy = [](const std::vector<double>& x) {
        return quadratic(x) + 0.3 * std::sin(7.0 * x[0]) * std::cos(5.0 * x[1]);
    };
    // All limits exceed the 7 evaluations of the initial model, and rhoend is small enough that
    // the limit, not convergence, ends each run.
    for (int maxfun : {12, 17, 23, 31}) {
        RecordingObjective objective{bumpy, {}, {}};
        std::vector<double> x = {2.0, -1.0, 1.5};
        const double value = min_newuoa(3, x.data(), objective, 1.0, 1e-9, maxfun);
        ASSERT_EQ(objective.values.size(), static_cast<std::size_t>(maxfun));
        const auto best = std::min_element(objective.values.begin(), objective.values.end());
        EXPECT_EQ(value, *best) << "maxfun " << maxfun;
        EXPECT_EQ(x, objective.points[best - objective.values.begin()]) << "maxfun " << maxfun;
    }
}

TEST(Newuoa, StartsShortOfTheInitialModelWithTheBestPointSeen)
{
    RecordingObjective objective{quadratic, {}, {}};
    std::vector<double> x = {0.0, 0.0, 0.0};
    // Four evaluations cover the start and one step up in each variable. The best is the last, (0,
    // 0, 0.5), with about 1.29 against 3.24 at the start.
    const double value = min_newuoa(3, x.data(), objective, 0.5, 1e-6, 4);
    ASSERT_EQ(objective.values.size(), 4u);
    const auto best = std::min_element(objective.values.begin(), objective.values.end());
    EXPECT_EQ(value, *best);
    EXPECT_EQ(x, objective.points[best - objective.values.begin()]);
}

TEST(Newuoa, AnExceptionFromTheObjectivePassesOutWithTheInterruptedPoint)
{
    // Four variables need 9 evaluations for the initial model, so the exception strikes at the
    // start point, within the model and in the iterations after it.
    for (int interruptAt : {1, 5, 12}) {
        RecordingObjective objective{quadratic, {}, {}};
        // Set after construction because the lambda refers to the objective that holds it.
        objective.function = [&objective, interruptAt](const std::vector<double>& p) {
            if (static_cast<int>(objective.points.size()) == interruptAt)
                throw RegistrationAbortException();
            return quadratic(p);
        };
        std::vector<double> x = {1.0, 1.0, 1.0, 1.0};
        EXPECT_THROW(min_newuoa(4, x.data(), objective, 0.5, 1e-6, 100), RegistrationAbortException);
        ASSERT_EQ(objective.points.size(), static_cast<std::size_t>(interruptAt));
        EXPECT_EQ(x, objective.points.back());
    }
}

TEST(Newuoa, ANotANumberAsTheLastValueIsReturnedWithItsPoint)
{
    const int maxfun = 9;
    RecordingObjective objective{quadratic, {}, {}};
    objective.function = [&objective](const std::vector<double>& p) {
        // maxfun is a constant expression and needs no capture; a non-const variable would. Only
        // the ninth and last evaluation yields the not-a-number, after the 5 of the initial model
        // and 3 ordinary ones.
        return objective.points.size() == maxfun ? std::nan("") : quadratic(p);
    };
    std::vector<double> x = {1.0, 1.0};
    const double value = min_newuoa(2, x.data(), objective, 0.5, 1e-6, maxfun);
    ASSERT_EQ(objective.values.size(), static_cast<std::size_t>(maxfun));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(x, objective.points.back());
}

} // namespace
