/*
 * Holds the range checks, the buffer replacement and the text dumps of the volume record. Each
 * access to a dimension, spacing, origin or direction cosine passes through axisInRange or
 * cellInRange first, so a bad index never reaches the geometry arrays: a getter then returns 0 and
 * a setter changes nothing. The buffer setters change ownership only, and leave the lengths and
 * the value range to the caller.
 */
#include "zorvAcquisition.h"

#include "zorvAcquisitionRecordLog.h"
#include "zorvTerminalText.h"

namespace {

// The argument is unsigned, so one comparison is enough: a caller's -1 arrives as 65535 and is
// refused. The operation's name goes into the warning to show which accessor was misused.
bool axisInRange(const char* operation, unsigned short axis)
{
    if (axis <= 2)
        return true;
    zorvAcquisitionRecordLog().warning() << "zorvAcquisition::" << operation
                                         << " -> Index out of range! Value = " << axis;
    return false;
}

bool cellInRange(const char* operation, unsigned short row, unsigned short col)
{
    if (row <= 2 && col <= 2)
        return true;
    zorvAcquisitionRecordLog().warning() << "zorvAcquisition::" << operation << " -> Index out of range! Value = ["
                                         << row << "][" << col << "]";
    return false;
}

void printTriple(std::ostream& out, const char* label, const double* values)
{
    out << label << "(" << values[0] << "," << values[1] << "," << values[2] << ")" << std::endl;
}

} // namespace

// Fields the loader writes start defined too, so a record is never read
// with indeterminate values.
zorvAcquisition::zorvAcquisition()
    : equalizationMap(nullptr)
    , equalizationMapSize(0)
    , geometry{}
    , voxelFormat{0, 0, 0, 0, 1, 0}
    , imageBufferLength(0)
    , umin(0)
    , umax(0)
    , threshold(0)
{
}

// The two voxel buffers are freed here with delete[], so they must come from new char[]. The
// equalization map is a plain pointer and is left alone.
zorvAcquisition::~zorvAcquisition() = default;

// Gives an empty string when there are no warnings. The line break is added after withoutControls
// has run, so it is not subject to that filter.
std::string zorvAcquisition::loadWarningLines() const
{
    std::string lines;
    for (const std::string& warning : loadWarnings)
        lines += "Warning: " + zorvTerminalText::withoutControls(warning) + "\n";
    return lines;
}

// Not virtual: a call through a zorvAcquisitionAbstract reference writes the base's part alone.
// The base's version is called by its qualified name, as the plain name would call this method
// again.
void zorvAcquisition::printAttributes(std::ostream& out) const
{
    out << "************************* zorvAcquisition Attributes *************************" << std::endl;
    zorvAcquisitionAbstract::printAttributes(out);
    const std::uint16_t* const size = geometry.dimensions;
    out << "Dimensions: (" << size[0] << "," << size[1] << "," << size[2] << ")" << std::endl;
    printTriple(out, "Origin: ", geometry.origin);
    printTriple(out, "Spacing: ", geometry.pixelSpacing);
    out << "Samples per pixel: " << voxelFormat.samplesPerPixel << std::endl;
    out << "Bits Allocated: " << voxelFormat.bitsAllocated << std::endl;
    out << "Bits Stored: " << voxelFormat.bitsStored << std::endl;
    out << "High Bit: " << voxelFormat.highBit << std::endl;
    printTriple(out, "X: ", geometry.dirCos[0]);
    printTriple(out, "Y: ", geometry.dirCos[1]);
    printTriple(out, "Z: ", geometry.dirCos[2]);
    out << "Rescale Slope: " << voxelFormat.rescaleSlope << std::endl;
    out << "Rescale Intercept: " << voxelFormat.rescaleIntercept << std::endl;
    out << "umin : " << umin << "; umax : " << umax << std::endl;
    out << std::string(78, '*') << std::endl;
}

// A returned 0 can mean a bad axis or a dimension that was never set; only the logged warning
// tells them apart.
unsigned short zorvAcquisition::getDimensions(unsigned short axis) const
{
    return axisInRange("getDimensions", axis) ? geometry.dimensions[axis] : 0;
}

void zorvAcquisition::setDimensions(unsigned short axis, unsigned short value)
{
    if (axisInRange("setDimensions", axis))
        geometry.dimensions[axis] = value;
}

double zorvAcquisition::getPixelSpacing(unsigned short axis) const
{
    return axisInRange("getPixelSpacing", axis) ? geometry.pixelSpacing[axis] : 0.0;
}

void zorvAcquisition::setPixelSpacing(unsigned short axis, double value)
{
    if (axisInRange("setPixelSpacing", axis))
        geometry.pixelSpacing[axis] = value;
}

double zorvAcquisition::getOrigin(unsigned short axis) const
{
    return axisInRange("getOrigin", axis) ? geometry.origin[axis] : 0.0;
}

void zorvAcquisition::setOrigin(unsigned short axis, double value)
{
    if (axisInRange("setOrigin", axis))
        geometry.origin[axis] = value;
}

double zorvAcquisition::getDirCos(unsigned short row, unsigned short col) const
{
    return cellInRange("getDirCos", row, col) ? geometry.dirCos[row][col] : 0.0;
}

// The row is the volume's axis and the column the patient's. Values are stored as given, without
// being normalised.
void zorvAcquisition::setDirCos(unsigned short row, unsigned short col, double value)
{
    if (cellInRange("setDirCos", row, col))
        geometry.dirCos[row][col] = value;
}

// release() gives up the old array without deleting it, so a caller that replaces a buffer must
// have kept its pointer to free it. It also lets the same pointer be set again, which reset()
// alone would delete. The buffer length is not updated here.
void zorvAcquisition::setImageBuffer(char* buffer)
{
    (void)imageBuffer.release();
    imageBuffer.reset(buffer);
}

// Hands over ownership as setImageBuffer does: the array replaced is not freed.
void zorvAcquisition::setEqualizedImageBuffer(char* buffer)
{
    (void)equalizedImageBuffer.release();
    equalizedImageBuffer.reset(buffer);
}
