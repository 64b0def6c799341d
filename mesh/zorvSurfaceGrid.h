#ifndef ZORV_MESH_ZORVSURFACEGRID_H
#define ZORV_MESH_ZORVSURFACEGRID_H

#include <cstddef>
#include <vector>

// The vertex ids of a surface build's grid: one per node, the pixels every
// `step` pixels along the rows and the columns of a view from its first
// pixel; 0 for a node without a vertex. Nodes are numbered row by row, so
// their numbers run in the view's raster order. Only the nodes are kept: an
// id for every pixel of a large view costs more to allocate than the rest
// of the build.
class zorvSurfaceGrid {
public:
    zorvSurfaceGrid(int width, int height, int step);

    int step() const { return m_step; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    std::size_t count() const { return m_ids.size(); }

    // Whether the node is the lower left corner of a cell: the view holds
    // the nodes a step above it and a step to its right.
    bool cornersCell(int row, int column) const;

    long& at(int row, int column) { return m_ids[index(row, column)]; }
    long at(int row, int column) const { return m_ids[index(row, column)]; }
    long& operator[](std::size_t node) { return m_ids[node]; }
    long operator[](std::size_t node) const { return m_ids[node]; }

private:
    std::size_t index(int row, int column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column);
    }

    int m_width;
    int m_height;
    int m_step;
    int m_columns;
    int m_rows;
    std::vector<long> m_ids;
};

#endif
