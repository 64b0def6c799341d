/*
 * Picks, once in the constructor, the floating axis and mirroring for each reference axis, and
 * keeps them as indices and signs as well as letters. The align methods then apply that stored
 * choice to directions, per-axis values and positions, so all three stay consistent.
 */
#include "FloatingAxisAlignment.h"

#include <algorithm>
#include <cmath>

namespace {

const char axisLetters[] = "xyz";

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

FloatingAxisAlignment::FloatingAxisAlignment(const double referenceDirCos[3][3], const double floatingDirCos[3][3])
{
    double agreement[3][3];
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 3; ++k)
            agreement[l][k] = dot(referenceDirCos[l], floatingDirCos[k]);

    // Six candidates, the identity first: on a tie the earlier one stays.
    int candidate[3] = {0, 1, 2};
    // Below any sum of absolute values, so the identity is accepted first and m_source gets
    // filled.
    double best = -1.0;
    do {
        double total = 0.0;
        for (int l = 0; l < 3; ++l)
            total += std::fabs(agreement[l][candidate[l]]);
        if (total > best) {
            best = total;
            std::copy(candidate, candidate + 3, m_source);
        }
    } while (std::next_permutation(candidate, candidate + 3));

    // Example: against an identity reference, floating rows (0,1,0), (-1,0,0), (0,0,1) give
    // sources 1, 0, 2, permutation "yxz" and flips "x".
    for (int l = 0; l < 3; ++l) {
        m_flipped[l] = agreement[l][m_source[l]] < 0.0;
        m_permutation += axisLetters[m_source[l]];
        if (m_flipped[l])
            m_flips += axisLetters[l];
    }
}

void FloatingAxisAlignment::alignDirCos(const double floatingDirCos[3][3], double aligned[3][3]) const
{
    for (int l = 0; l < 3; ++l) {
        const double sign = m_flipped[l] ? -1.0 : 1.0;
        for (int j = 0; j < 3; ++j)
            aligned[l][j] = sign * floatingDirCos[m_source[l]][j];
    }
}

void FloatingAxisAlignment::alignPerAxis(const double delivered[3], double aligned[3]) const
{
    for (int l = 0; l < 3; ++l)
        aligned[l] = delivered[m_source[l]];
}

void FloatingAxisAlignment::alignIndex(const double index[3], const std::uint16_t dimensions[3],
                                       double aligned[3]) const
{
    for (int l = 0; l < 3; ++l) {
        const int axis = m_source[l];
        // The size is that of the delivered axis: with 256 voxels, index 10 mirrors to 245.
        aligned[l] = m_flipped[l] ? (dimensions[axis] - 1) - index[axis] : index[axis];
    }
}
