#ifndef ZORV_ACQUISITION_H
#define ZORV_ACQUISITION_H

#include "zorvAcquisitionAbstract.h"
#include "zorvVolumeGeometry.h"
#include "zorvVoxelFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The volume record: geometry, pixel format, rescale values, voxels (x
// fastest, then y, then z; 1 byte per voxel for 8 bits allocated, 2 in host
// order for 16), value range, noise threshold and descriptive texts. Axis
// arguments above 2 are logged as warnings and ignored.
class zorvAcquisition : public zorvAcquisitionAbstract {
public:
    zorvAcquisition();
    ~zorvAcquisition() override;
    zorvAcquisition(const zorvAcquisition&) = delete;
    zorvAcquisition& operator=(const zorvAcquisition&) = delete;

    // Writes the base's dump, then the geometry, voxel format and value
    // range, to out.
    void printAttributes(std::ostream& out) const;

    unsigned short getDimensions(unsigned short axis) const;
    void setDimensions(unsigned short axis, unsigned short value);
    double getPixelSpacing(unsigned short axis) const;
    void setPixelSpacing(unsigned short axis, double value);
    double getOrigin(unsigned short axis) const;
    void setOrigin(unsigned short axis, double value);
    double getDirCos(unsigned short row, unsigned short col) const;
    void setDirCos(unsigned short row, unsigned short col, double value);

    // The whole geometry and voxel format, as the registration engine takes
    // them.
    const zorvVolumeGeometry& getGeometry() const { return geometry; }
    const zorvVoxelFormat& getVoxelFormat() const { return voxelFormat; }

    unsigned short getSamplesPerPixel() const { return voxelFormat.samplesPerPixel; }
    void setSamplesPerPixel(unsigned short value) { voxelFormat.samplesPerPixel = value; }
    unsigned short getBitsAllocated() const { return voxelFormat.bitsAllocated; }
    void setBitsAllocated(unsigned short value) { voxelFormat.bitsAllocated = value; }
    unsigned short getBitsStored() const { return voxelFormat.bitsStored; }
    void setBitsStored(unsigned short value) { voxelFormat.bitsStored = value; }
    unsigned short getHighBit() const { return voxelFormat.highBit; }
    void setHighBit(unsigned short value) { voxelFormat.highBit = value; }
    float getRescaleSlope() const { return voxelFormat.rescaleSlope; }
    void setRescaleSlope(float value) { voxelFormat.rescaleSlope = value; }
    float getRescaleIntercept() const { return voxelFormat.rescaleIntercept; }
    void setRescaleIntercept(float value) { voxelFormat.rescaleIntercept = value; }
    std::uint32_t getImageBufferLength() const { return imageBufferLength; }
    void setImageBufferLength(std::uint32_t value) { imageBufferLength = value; }
    int getUmin() const { return umin; }
    void setUmin(int value) { umin = value; }
    int getUmax() const { return umax; }
    void setUmax(int value) { umax = value; }
    int getThreshold() const { return threshold; }
    void setThreshold(int value) { threshold = value; }

    // The record owns the buffers it is given; a setter does not free the
    // buffer it replaces, whoever replaces it does.
    char* getImageBuffer() { return imageBuffer.get(); }
    const char* getImageBuffer() const { return imageBuffer.get(); }
    void setImageBuffer(char* buffer);
    char* getEqualizedImageBuffer() { return equalizedImageBuffer.get(); }
    const char* getEqualizedImageBuffer() const { return equalizedImageBuffer.get(); }
    void setEqualizedImageBuffer(char* buffer);

    std::string getInstitutionName() const { return textOf(institutionName); }
    void setInstitutionName(const std::string& text) { institutionName = copyOf(text); }
    std::string getManufacturesModel() const { return textOf(manufacturesModel); }
    void setManufacturesModel(const std::string& text) { manufacturesModel = copyOf(text); }
    std::string getSeriesDescription() const { return textOf(seriesDescription); }
    void setSeriesDescription(const std::string& text) { seriesDescription = copyOf(text); }
    std::string getPatientID() const { return textOf(patientID); }
    void setPatientID(const std::string& text) { patientID = copyOf(text); }
    std::string getPatientBirthDate() const { return textOf(patientBirthDate); }
    void setPatientBirthDate(const std::string& text) { patientBirthDate = copyOf(text); }
    std::string getStudyDescription() const { return textOf(studyDescription); }
    void setStudyDescription(const std::string& text) { studyDescription = copyOf(text); }

    // What the user must know of a volume that loaded although its files
    // do not describe it exactly (uneven slices, an orientation assumed),
    // one sentence each, in the order the loader found them.
    const std::vector<std::string>& getLoadWarnings() const { return loadWarnings; }
    void addLoadWarning(const std::string& text) { loadWarnings.push_back(text); }
    // The warnings, each on a line of its own beginning with "Warning: ".
    std::string loadWarningLines() const;

    // Filled by the view model when the volume is opened; not owned.
    std::uint16_t* equalizationMap;
    std::uint16_t equalizationMapSize;

private:
    using Text = std::unique_ptr<std::string>;
    static std::string textOf(const Text& text) { return text ? *text : std::string(); }
    static Text copyOf(const std::string& text) { return std::make_unique<std::string>(text); }

    zorvVolumeGeometry geometry;
    zorvVoxelFormat voxelFormat;
    std::uint32_t imageBufferLength;
    std::unique_ptr<char[]> imageBuffer;
    std::unique_ptr<char[]> equalizedImageBuffer;
    int umin;
    int umax;
    int threshold;
    Text institutionName;
    Text manufacturesModel;
    Text seriesDescription;
    Text patientID;
    Text patientBirthDate;
    Text studyDescription;
    std::vector<std::string> loadWarnings;
};

#endif
