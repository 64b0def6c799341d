/*
 * Judges whether slices, handed over in stacking order, form one volume and how far apart they
 * lie. check holds each slice's orientation and Pixel Spacing against the first one's, then turns
 * the Image Positions into distances along the normal; from these and the gaps between neighbours
 * it refuses the stack, takes it as even, or takes it with a warning. orientationOf turns six
 * cosines into two perpendicular unit vectors, and sameOrientation compares its results.
 * orderAlongNormal sorts by the same distances. Nothing is kept between calls: findings travel
 * back in the returned Verdict, Orientation or order.
 */
#include "zorvSeriesGeometry.h"

#include "zorvDecimalString.h"
#include "zorvSliceGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <sstream>

namespace {

using Position = std::array<double, 3>;

// Millimetres as a message gives them: four significant digits, so that
// the rounding of the files' positions does not show.
std::string mm(double value)
{
    std::ostringstream text;
    text.precision(4);
    // What a subtraction leaves by rounding would otherwise show as something like 1e-17 or -0.
    text << (std::fabs(value) < 5e-5 ? 0.0 : value);
    return text.str();
}

// On failure position keeps what it held, so the result has to be looked at before the contents
// are used.
bool positionOf(const zorvSeriesGeometry::Text& text, Position& position)
{
    std::vector<double> numbers;
    if (!text.present || !zorvDecimalString::numbers(text.value, numbers) || numbers.size() != 3)
        return false;
    std::copy(numbers.begin(), numbers.end(), position.begin());
    return true;
}

// The distance of p from the first slice along the normal, summed in x, y,
// z order.
double along(const Position& p, const Position& first, const double normal[3])
{
    double distance = 0;
    for (int i = 0; i < 3; ++i)
        distance += (p[i] - first[i]) * normal[i];
    return distance;
}

std::string unplacedWarning(double spacing, const zorvSeriesGeometry::Wording& w)
{
    return std::string(w.noneGives) + " gives its Image Position: " + w.unplacedOrder + ", " + mm(spacing) +
           " mm apart, and where they lie is not known.";
}

// Slices placed one behind the other along the normal whose positions also
// move along the rows or columns (a CT acquired with a tilted gantry): the
// stack is shown straight, sheared from the volume scanned. Empty when the
// last slice lies within SHEAR_MM of the line along the normal through the
// first.
std::string shearWarning(const std::vector<Position>& positions, const std::vector<double>& distances,
                         const double normal[3], const zorvSeriesGeometry::Wording& w)
{
    // check comes here only with two slices or more, so last is at least 1 and can divide below.
    const std::size_t last = positions.size() - 1;
    double aside = 0;
    for (int i = 0; i < 3; ++i) {
        // What remains of the way from the first slice to the last once its part along the normal
        // is taken out. This holds only for a normal of unit length.
        const double off = positions[last][i] - positions[0][i] - distances[last] * normal[i];
        aside += off * off;
    }
    aside = std::sqrt(aside);
    if (aside <= zorvSeriesGeometry::SHEAR_MM)
        return std::string();
    // The distance is taken without its sign, so a stack running against the normal gives the same
    // angle: 10 mm aside over 100 mm is about 5.711 degrees either way.
    const double degrees = std::atan2(aside, std::fabs(distances[last])) * 180.0 / M_PI;
    return std::string("The ") + w.images + " are sheared, as by a tilted gantry: each lies " +
           mm(aside / double(last)) + " mm further along the image than the one before (" + mm(aside) +
           " mm from the first to the last), a tilt of " + mm(degrees) +
           " degrees. They are shown stacked straight along the normal, so the volume is sheared by that angle and "
           "distances across the slices are not to scale.";
}

// The pair of neighbours whose step runs against most of the others, or -1.
long stepAgainstTheRest(const std::vector<double>& gaps)
{
    const long up = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 0; });
    // A tie counts as rising. Gaps of 5, 5 and -5 rise, and the pair at 2 is returned; gaps of 5
    // and -5 tie, and the pair at 1 is returned.
    const bool rising = 2 * up >= long(gaps.size());
    for (std::size_t k = 0; k < gaps.size(); ++k)
        if ((gaps[k] > 0) != rising)
            return long(k);
    return -1;
}

// The files of the series that were passed over where a slice is missing:
// between two neighbours of the stack.
std::string passedOverInGaps(const std::vector<zorvSeriesGeometry::Slice>& slices, const std::vector<double>& distances,
                             const Position& first, const double normal[3],
                             const std::vector<zorvSeriesGeometry::Slice>& passedOver)
{
    std::string text;
    for (const zorvSeriesGeometry::Slice& file : passedOver) {
        Position p{};
        if (!positionOf(file.position, p))
            continue;
        const double d = along(p, first, normal);
        for (std::size_t k = 0; k + 1 < distances.size(); ++k) {
            // Both factors have the same sign only when d lies strictly between the two slices,
            // whichever way the stack runs: for distances -5 and -10 and d = -7 the product is
            // (-2) * (-3) = 6. A file at the very position of a slice gives 0 and is not named.
            if ((d - distances[k]) * (distances[k + 1] - d) > 0) {
                text += " The file " + file.name + " of this series, which lies between " + slices[k].name + " and " +
                        slices[k + 1].name + ", was passed over.";
                // check has already made sure that the gaps all run one way, so a file falls into
                // one gap at most.
                break;
            }
        }
    }
    return text;
}

bool spacingOf(const zorvSeriesGeometry::Text& text, double spacing[2])
{
    std::vector<double> numbers;
    if (!text.present || !zorvDecimalString::numbers(text.value, numbers) || numbers.size() != 2)
        return false;
    // Zero, negative and non-finite values count as no spacing at all, which samePixelSpacing and
    // pixelSpacingText rely on.
    for (int i = 0; i < 2; ++i)
        if (!std::isfinite(numbers[i]) || numbers[i] <= 0)
            return false;
    spacing[0] = numbers[0];
    spacing[1] = numbers[1];
    return true;
}

// Two Pixel Spacings (as the files store them) are one when both are two
// positive numbers that agree, or neither is.
bool samePixelSpacing(const zorvSeriesGeometry::Text& a, const zorvSeriesGeometry::Text& b)
{
    double sa[2];
    double sb[2];
    const bool usableA = spacingOf(a, sa);
    const bool usableB = spacingOf(b, sb);
    if (!usableA || !usableB)
        return usableA == usableB;
    // The tolerance grows with the larger value, so the order of a and b does not matter: 0.5 and
    // 0.50004 differ by 0.00004 and are one, while 0.5 and 0.5001 differ by 0.0001, above the
    // 0.00005 allowed, and are not.
    for (int i = 0; i < 2; ++i)
        if (std::fabs(sa[i] - sb[i]) > zorvSeriesGeometry::PIXEL_SPACING_TOLERANCE * std::max(sa[i], sb[i]))
            return false;
    return true;
}

// "2 x 2 mm", or "none".
std::string pixelSpacingText(const zorvSeriesGeometry::Text& spacing)
{
    double s[2];
    if (!spacingOf(spacing, s))
        return "none";
    return mm(s[0]) + " x " + mm(s[1]) + " mm";
}

} // namespace

// The words are filled in by position and all have one type, so a change to the order of Wording's
// fields must be made here and in FRAMES too; the compiler would not notice. The blank after
// "file" is needed because a name is appended directly.
const zorvSeriesGeometry::Wording zorvSeriesGeometry::SERIES = {
    "file ",
    "files ",
    "series",
    "slices of this series",
    "No file of this series",
    "the slices are stacked in the order of their sort keys"};
const zorvSeriesGeometry::Wording zorvSeriesGeometry::FRAMES = {"",
                                                                "",
                                                                "file",
                                                                "frames of this file",
                                                                "No frame of this file",
                                                                "the frames are stacked in the order they are stored"};

zorvSeriesGeometry::Text zorvSeriesGeometry::textOf(const zorvDicomFileFacts::Value& value)
{
    Text text;
    text.value = value.bytes;
    // A value of nothing but padding counts as absent, yet the stored bytes are kept with their
    // padding; sameOrientation strips it again before it compares texts.
    text.present = value.present && !zorvDecimalString::unpadded(value.bytes).empty();
    return text;
}

zorvSeriesGeometry::Slice zorvSeriesGeometry::sliceOf(const std::string& name, const zorvDicomFileFacts& facts)
{
    // Three fields of one type in a row: they must stay in the order position, orientation,
    // pixelSpacing.
    return {name, textOf(facts.imagePosition), textOf(facts.imageOrientation), textOf(facts.pixelSpacing)};
}

// Orientations agree when their cosines, as the loader takes them, agree
// within the tolerance; any other two only when they are the same text
// (both absent, or both one malformed value).
bool zorvSeriesGeometry::sameOrientation(const Text& a, const Text& b)
{
    if (!a.present || !b.present)
        return a.present == b.present;
    const Orientation oa = orientationOf(a.value);
    const Orientation ob = orientationOf(b.value);
    // The cosines are compared after orientationOf has brought them to unit length, so a row
    // written (2, 0, 0) agrees with one written (1, 0, 0).
    if (oa.fault.empty() && ob.fault.empty()) {
        for (std::size_t i = 0; i < 6; ++i)
            if (std::fabs(oa.cosines[i] - ob.cosines[i]) > ORIENTATION_TOLERANCE)
                return false;
        return true;
    }
    return zorvDecimalString::unpadded(a.value) == zorvDecimalString::unpadded(b.value);
}

zorvSeriesGeometry::Verdict zorvSeriesGeometry::check(const std::vector<Slice>& slices, const double normal[3],
                                                      double unplacedSpacing, const std::vector<Slice>& passedOver,
                                                      const Wording& w)
{
    Verdict verdict;
    // One slice has no neighbour to measure against: the verdict holds no refusal, but its spacing
    // stays 0, and the depth has to come from elsewhere.
    if (slices.size() < 2)
        return verdict;
    const Slice& head = slices.front();
    // Each slice is held against the first, not against its neighbour, so small differences cannot
    // add up unnoticed along a long stack.
    for (const Slice& slice : slices) {
        if (!sameOrientation(head.orientation, slice.orientation)) {
            verdict.refusal = std::string("The ") + w.one + slice.name + " lies in another orientation than " +
                              head.name + ": the " + w.whole + " is not one volume!";
            return verdict;
        }
        if (!samePixelSpacing(head.pixelSpacing, slice.pixelSpacing)) {
            verdict.refusal = std::string("The ") + w.one + slice.name + " has a Pixel Spacing of " +
                              pixelSpacingText(slice.pixelSpacing) + " where " + head.name + " has " +
                              pixelSpacingText(head.pixelSpacing) + ": the " + w.whole + " is not one volume!";
            return verdict;
        }
    }

    std::vector<Position> positions(slices.size());
    std::size_t placed = 0;
    const Slice* unplaced = nullptr;
    for (std::size_t k = 0; k < slices.size(); ++k) {
        if (positionOf(slices[k].position, positions[k]))
            ++placed;
        else if (!unplaced)
            unplaced = &slices[k];
    }
    // With no position at all there is nothing to contradict the order given, so the stack loads
    // with the declared spacing. The verdict's even stays false and its firstOffset 0.
    if (placed == 0) {
        verdict.spacing = unplacedSpacing;
        verdict.warnings.push_back(unplacedWarning(unplacedSpacing, w));
        return verdict;
    }
    // Some slices are placed and some are not. The unplaced ones still hold zeros in positions, so
    // this must return before any distance is taken.
    if (unplaced) {
        verdict.refusal = std::string("The ") + w.one + unplaced->name +
                          " gives no usable Image Position: where its slice lies in the " + w.whole + " is not known!";
        return verdict;
    }

    std::vector<double> distances(slices.size());
    std::vector<double> gaps(slices.size() - 1);
    // The first distance is 0 by construction, and the others are negative where the stack runs
    // against the normal.
    for (std::size_t k = 0; k < slices.size(); ++k)
        distances[k] = along(positions[k], positions[0], normal);
    for (std::size_t k = 0; k < gaps.size(); ++k)
        gaps[k] = distances[k + 1] - distances[k];
    const double span = distances.back();
    const double mean = std::fabs(span) / double(gaps.size());
    // With a mean of 5 mm, neighbours within 0.05 mm share a position. The fixed minimum matters
    // when the first and last slice coincide: the mean is then 0, and so would be the fraction of
    // it.
    const double samePosition = std::max(GAP_TOLERANCE * mean, SAME_POSITION_MM);
    // This must come before the check of direction, which counts a gap of 0 as falling and would
    // blame the sort keys for what is really a repeated position.
    for (std::size_t k = 0; k < gaps.size(); ++k) {
        if (std::fabs(gaps[k]) <= samePosition) {
            verdict.refusal = std::string("The ") + w.two + slices[k].name + " and " + slices[k + 1].name +
                              " lie at one position: the " + w.whole +
                              " holds several images at a position (echoes, time points or the like) and is not one "
                              "volume!";
            return verdict;
        }
    }
    const long against = stepAgainstTheRest(gaps);
    if (against >= 0) {
        const std::size_t k = std::size_t(against);
        verdict.refusal = std::string("The ") + w.two + slices[k].name + " and " + slices[k + 1].name +
                          " stack against the order of their positions (" + mm(distances[k]) + " and " +
                          mm(distances[k + 1]) +
                          " mm from the first slice along the normal): their sort keys and positions disagree!";
        return verdict;
    }

    const zorvSliceGrid grid(distances);
    const double step = std::fabs(grid.step());
    // At a step of 5 mm the fraction gives 0.05, the rounding raises it to 0.1 and the limit of
    // 0.5 leaves it there. At a step of 0.5 mm the rounding would again allow 0.1, but the limit
    // brings it down to 0.05.
    const double tolerance = std::min(std::max(GAP_TOLERANCE * step, POSITION_ROUNDING_MM), GAP_TOLERANCE_LIMIT * step);
    const bool even = grid.furthestOff() <= tolerance;
    const std::string sheared = shearWarning(positions, distances, normal, w);
    // Shear and uneven gaps are independent of each other, so this warning is added before the
    // even stack returns, and an uneven one can carry both.
    if (!sheared.empty())
        verdict.warnings.push_back(sheared);
    verdict.even = even;
    if (even) {
        // Spacing is always given without sign; the direction travels apart in againstNormal.
        verdict.spacing = step;
        verdict.againstNormal = grid.step() < 0;
        verdict.firstOffset = grid.first();
        return verdict;
    }
    // The mean keeps the stack's full length. Distances 0, 5, 10 and 20 fit a grid of step 6.5
    // starting at -1, from which the third slice lies 2 mm off, far more than the 0.1 allowed; the
    // spacing becomes 20 / 3, about 6.667 mm.
    verdict.spacing = mean;
    verdict.againstNormal = span < 0;
    // Compared without sign, since the gaps of a stack that runs against the normal are all
    // negative. Of equal gaps the first is named.
    const auto widest =
        std::max_element(gaps.begin(), gaps.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    const auto narrowest =
        std::min_element(gaps.begin(), gaps.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    const std::size_t wide = std::size_t(widest - gaps.begin());
    verdict.warnings.push_back(std::string("The ") + w.images +
                               " are not evenly spaced: the gaps between them run from " + mm(std::fabs(*narrowest)) +
                               " to " + mm(std::fabs(*widest)) + " mm, the widest between " + slices[wide].name +
                               " and " + slices[wide + 1].name + ". They are shown " + mm(mean) +
                               " mm apart, so distances across the slices are not to scale." +
                               passedOverInGaps(slices, distances, positions[0], normal, passedOver));
    return verdict;
}

// The cosines as written lie within this of their true values: twice the
// unit of the last digit of the least precise of the largest cosines (each
// direction has one of at least 1/sqrt(3); a small one written to more
// places tells nothing of them), which bringing them to unit length and
// perpendicular may move by about that much. Never more than
// ORTHONORMAL_TOLERANCE: cosines written as whole numbers are exact.
zorvSeriesGeometry::Orientation zorvSeriesGeometry::orientationOf(const std::string& text)
{
    std::vector<double> numbers;
    if (!zorvDecimalString::numbers(text, numbers) || numbers.size() != 6) {
        Orientation none;
        none.fault = "does not hold six numbers";
        return none;
    }
    const std::vector<std::string> values = zorvDecimalString::values(text);
    int places = std::numeric_limits<int>::max();
    // Only cosines of at least 0.5 count, and a unit vector has one of at least 0.577, so each
    // proper direction contributes.
    for (std::size_t k = 0; k < values.size(); ++k)
        if (std::fabs(numbers[k]) >= 0.5)
            places = std::min(places, zorvDecimalString::decimals(values[k]));
    // Cosines written as 0.7071 have four places and give 0.0002. Whole numbers give 2, which the
    // minimum below cuts to 0.001. Where no cosine reaches 0.5, places was never set and the
    // tolerance itself serves.
    const double rounding =
        places == std::numeric_limits<int>::max() ? ORTHONORMAL_TOLERANCE : 2 * std::pow(10.0, -places);
    return orientationOf(numbers.data(), std::min(rounding, ORTHONORMAL_TOLERANCE));
}

zorvSeriesGeometry::Orientation zorvSeriesGeometry::orientationOf(const double cosines[6], double rounding)
{
    Orientation taken;
    // This has to come first: comparisons with NaN are false, so it would pass the checks below
    // and end up in the cosines.
    if (!std::all_of(cosines, cosines + 6, [](double c) { return std::isfinite(c); })) {
        taken.fault = "does not hold six numbers";
        return taken;
    }
    if (std::all_of(cosines, cosines + 6, [](double c) { return c == 0; })) {
        taken.fault = "is all zero";
        return taken;
    }
    const double* r = cosines;
    const double* c = cosines + 3;
    const double rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double cc = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // One direction can be zero while the other is not; both lengths are divisors from here on.
    if (rr == 0 || cc == 0) {
        taken.fault = "has a direction of length zero";
        return taken;
    }
    // The cosine of the angle between the directions, independent of their lengths, so vectors
    // that are merely too long are not refused as oblique.
    const double rc = (r[0] * c[0] + r[1] * c[1] + r[2] * c[2]) / (rr * cc);
    if (std::fabs(rc) > PERPENDICULAR_TOLERANCE) {
        taken.fault = "is not two perpendicular vectors";
        return taken;
    }
    // Gram-Schmidt: the row kept in its direction, the column's part along
    // it taken away.
    double column[3];
    for (int i = 0; i < 3; ++i) {
        taken.cosines[i] = r[i] / rr;
        column[i] = c[i] / cc - rc * taken.cosines[i];
    }
    // Since rc is at most 0.01 in size, this length is hardly below 1 and can divide.
    const double length = std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
    double change = 0;
    for (int i = 0; i < 3; ++i) {
        taken.cosines[3 + i] = column[i] / length;
        change = std::max({change, std::fabs(taken.cosines[i] - r[i]), std::fabs(taken.cosines[3 + i] - c[i])});
    }
    // A row (1, 0, 0) with a column (0.005, 1, 0) gives rc of about 0.005; the column becomes (0,
    // 1, 0), a change of 0.005 that exceeds 0.001, so both flags are set. A row (2, 0, 0) with a
    // column (0, 2, 0) sets only this one.
    taken.normalised = change > rounding;
    taken.perpendicularised = taken.normalised && std::fabs(rc) > rounding;
    return taken;
}

std::string zorvSeriesGeometry::Orientation::normalisedText() const
{
    std::ostringstream text;
    text.precision(6);
    text << (perpendicularised ? "is not two perpendicular unit vectors" : "is not of unit length")
         << ": it is taken as (" << cosines[0] << ", " << cosines[1] << ", " << cosines[2] << "), (" << cosines[3]
         << ", " << cosines[4] << ", " << cosines[5] << ")";
    return text.str();
}

std::vector<std::size_t> zorvSeriesGeometry::orderAlongNormal(const std::vector<Slice>& slices, const double normal[3])
{
    // Holds indices into slices: order[i] is the slice that comes at place i. Until the sort below
    // it is the order given, which is also the answer when a position is missing.
    std::vector<std::size_t> order(slices.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::vector<Position> positions(slices.size());
    for (std::size_t k = 0; k < slices.size(); ++k)
        if (!positionOf(slices[k].position, positions[k]))
            return order;
    if (slices.empty())
        return order;
    std::vector<double> distances(slices.size());
    for (std::size_t k = 0; k < slices.size(); ++k)
        distances[k] = along(positions[k], positions[0], normal);
    // The last slice as given decides the direction, so the result does not flip a stack that runs
    // against the normal: distances 0, -10, -5 are sorted as 0, 5, 10 and give the order 0, 2, 1.
    const double sense = distances.back() < 0 ? -1.0 : 1.0;
    // Stable, so slices at one position keep the order they came in.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sense * distances[a] < sense * distances[b]; });
    return order;
}
