/*
 * Sizes the node grid and tells which nodes start a cell; negative sizes become 0 and steps below
 * 1 become 1.
 */
#include "zorvSurfaceGrid.h"

#include <algorithm>

namespace {

// Nodes at 0, step, 2 step, ... below `pixels`.
int nodesAlong(int pixels, int step)
{
    // Ten pixels at step 3 give 9 / 3 + 1 = 4 nodes: 0, 3, 6 and 9.
    return pixels > 0 ? (pixels - 1) / step + 1 : 0;
}

} // namespace

zorvSurfaceGrid::zorvSurfaceGrid(int width, int height, int step)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_step(std::max(step, 1))
    , m_columns(nodesAlong(m_width, m_step))
    , m_rows(nodesAlong(m_height, m_step))
    , m_ids(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), 0)
{
}

bool zorvSurfaceGrid::cornersCell(int row, int column) const
{
    return (row + 1) * m_step < m_height && (column + 1) * m_step < m_width;
}
