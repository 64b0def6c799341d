/*
 * Builds byte tables in two ways: a ramp of fixed length placed between two scaled nodes, and
 * curves whose length follows from the distance between the nodes. The four curve methods only
 * supply a shape to one shared filler, and the overload without a bit depth picks among them by
 * kind. As an unknown kind writes nothing, a caller should initialise the size and the pointer
 * beforehand.
 */
#include "zorvGrayScale.h"

#include "zorvRendererTablesLog.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kRampEntries = 256;
constexpr int kRampKind = 4;

// Entry 0 is 0 and entry j of the n + 1 others is 255 f(j / (n + 1)),
// saturated at 255. A negative span gives no table.
void curveTable(int node1, int node2, int* size, unsigned char** table, const std::function<double(double)>& f)
{
    const int n = node2 - node1;
    if (n < 0) {
        *size = 0;
        *table = nullptr;
        return;
    }
    // Nodes 10 and 13 give n = 3 and 5 entries; the linear curve fills them with 0, 63, 127, 191,
    // 255.
    const int entries = n + 2;
    unsigned char* const result = new unsigned char[entries]();
    for (int j = 1; j < entries; ++j) {
        const double value = 255.0 * f(static_cast<double>(j) / (n + 1));
        // The logarithm needs the limit: at t = 1 it is log(10) = 2.30, or 587 after scaling. It
        // reaches 255 at t of about 0.19.
        result[j] = static_cast<unsigned char>(std::min(value, 255.0));
    }
    *size = entries;
    *table = result;
}

} // namespace

void zorvGrayScale::GetGrayScaleTF(int kind, int node1, int node2, int* size, unsigned char** table,
                                   unsigned short bits)
{
    if (kind != kRampKind) {
        return;
    }
    // For 12 bits the scale is 256 / 4096, so nodes 800 and 2400 become entries 50 and 150.
    const double scale = kRampEntries / std::pow(2.0, bits);
    const int lo = static_cast<int>(node1 * scale);
    const int hi = static_cast<int>(node2 * scale);
    zorvRendererTablesLog().debug() << "node1 = " << lo << ", node2 = " << hi;

    // Nodes outside the volume's range would run past the table's ends.
    const int first = std::min(std::max(lo, 0), kRampEntries);
    const int last = std::min(std::max(hi, 0), kRampEntries);
    unsigned char* const result = new unsigned char[kRampEntries]();
    // Nodes that meet after scaling leave the table at 0 and would otherwise divide by zero below.
    if (lo < hi) {
        for (int entry = first; entry < last; ++entry) {
            // Counted from the unclipped node, so that clipping keeps the slope: with nodes at -50
            // and 150, entry 0 is 50 / 200 x 255, cut to 63.
            const int j = entry - lo;
            result[entry] = static_cast<unsigned char>(static_cast<double>(j) / (hi - lo) * 255.0);
        }
    }
    *size = kRampEntries;
    *table = result;
}

void zorvGrayScale::GetGrayScaleTF(int kind, int node1, int node2, int* size, unsigned char** table)
{
    switch (kind) {
    case 0:
        GetGrayScaleTFE(node1, node2, size, table);
        break;
    case 1:
        GetGrayScaleTFL(node1, node2, size, table);
        break;
    case 2:
        GetGrayScaleTFS(node1, node2, size, table);
        break;
    case 3:
        GetGrayScaleTFC(node1, node2, size, table);
        break;
    default:
        break;
    }
}

void zorvGrayScale::GetGrayScaleTFE(int node1, int node2, int* size, unsigned char** table)
{
    curveTable(node1, node2, size, table, [](double t) { return std::log(9.0 * t + 1.0); });
}

void zorvGrayScale::GetGrayScaleTFL(int node1, int node2, int* size, unsigned char** table)
{
    curveTable(node1, node2, size, table, [](double t) { return t; });
}

void zorvGrayScale::GetGrayScaleTFS(int node1, int node2, int* size, unsigned char** table)
{
    curveTable(node1, node2, size, table, [](double t) { return t * t; });
}

void zorvGrayScale::GetGrayScaleTFC(int node1, int node2, int* size, unsigned char** table)
{
    curveTable(node1, node2, size, table, [](double t) { return t * t * t; });
}
