#include "zorvAcquisition.h"

#include "zorvTerminalText.h"

#include <iostream>

namespace {

bool axisInRange(const char* operation, unsigned short axis)
{
    if (axis <= 2)
        return true;
    std::cerr << "zorvAcquisition::" << operation << " -> Index out of range! Value = " << axis << std::endl;
    return false;
}

bool cellInRange(const char* operation, unsigned short row, unsigned short col)
{
    if (row <= 2 && col <= 2)
        return true;
    std::cerr << "zorvAcquisition::" << operation << " -> Index out of range! Value = [" << row << "][" << col << "]"
              << std::endl;
    return false;
}

void printTriple(const char* label, const double* values)
{
    std::cout << label << "(" << values[0] << "," << values[1] << "," << values[2] << ")" << std::endl;
}

} // namespace

// Fields the loader writes start defined too, so a record is never read
// with indeterminate values.
zorvAcquisition::zorvAcquisition()
    : equalizationMap(nullptr), equalizationMapSize(0), dimensions{0, 0, 0}, pixelSpacing{0, 0, 0}, origin{0, 0, 0},
      dirCos{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, samplesPerPixel(0), bitsAllocated(0), bitsStored(0), highBit(0),
      rescaleSlope(1), rescaleIntercept(0), imageBufferLength(0), umin(0), umax(0), threshold(0)
{
}

zorvAcquisition::~zorvAcquisition() = default;

std::string zorvAcquisition::loadWarningLines() const
{
    std::string lines;
    for (const std::string& warning : loadWarnings)
        lines += "Warning: " + zorvTerminalText::withoutControls(warning) + "\n";
    return lines;
}

void zorvAcquisition::printAttributes() const
{
    std::cout << "************************* zorvAcquisition Attributes *************************" << std::endl;
    zorvAcquisitionAbstract::printAttributes();
    std::cout << "Dimensions: (" << dimensions[0] << "," << dimensions[1] << "," << dimensions[2] << ")" << std::endl;
    printTriple("Origin: ", origin);
    printTriple("Spacing: ", pixelSpacing);
    std::cout << "Samples per pixel: " << samplesPerPixel << std::endl;
    std::cout << "Bits Allocated: " << bitsAllocated << std::endl;
    std::cout << "Bits Stored: " << bitsStored << std::endl;
    std::cout << "High Bit: " << highBit << std::endl;
    printTriple("X: ", dirCos[0]);
    printTriple("Y: ", dirCos[1]);
    printTriple("Z: ", dirCos[2]);
    std::cout << "Rescale Slope: " << rescaleSlope << std::endl;
    std::cout << "Rescale Intercept: " << rescaleIntercept << std::endl;
    std::cout << "umin : " << umin << "; umax : " << umax << std::endl;
    std::cout << std::string(78, '*') << std::endl;
}

unsigned short zorvAcquisition::getDimensions(unsigned short axis) const
{
    return axisInRange("getDimensions", axis) ? dimensions[axis] : 0;
}

void zorvAcquisition::setDimensions(unsigned short axis, unsigned short value)
{
    if (axisInRange("setDimensions", axis))
        dimensions[axis] = value;
}

double zorvAcquisition::getPixelSpacing(unsigned short axis) const
{
    return axisInRange("getPixelSpacing", axis) ? pixelSpacing[axis] : 0.0;
}

void zorvAcquisition::setPixelSpacing(unsigned short axis, double value)
{
    if (axisInRange("setPixelSpacing", axis))
        pixelSpacing[axis] = value;
}

double zorvAcquisition::getOrigin(unsigned short axis) const
{
    return axisInRange("getOrigin", axis) ? origin[axis] : 0.0;
}

void zorvAcquisition::setOrigin(unsigned short axis, double value)
{
    if (axisInRange("setOrigin", axis))
        origin[axis] = value;
}

double zorvAcquisition::getDirCos(unsigned short row, unsigned short col) const
{
    return cellInRange("getDirCos", row, col) ? dirCos[row][col] : 0.0;
}

void zorvAcquisition::setDirCos(unsigned short row, unsigned short col, double value)
{
    if (cellInRange("setDirCos", row, col))
        dirCos[row][col] = value;
}

void zorvAcquisition::setImageBuffer(char* buffer)
{
    (void)imageBuffer.release();
    imageBuffer.reset(buffer);
}

void zorvAcquisition::setEqualizedImageBuffer(char* buffer)
{
    (void)equalizedImageBuffer.release();
    equalizedImageBuffer.reset(buffer);
}
