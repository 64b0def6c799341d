#ifndef ZORV_DICOM_HEADER_EXTRACTION_H
#define ZORV_DICOM_HEADER_EXTRACTION_H

#include <cstddef>
#include <string>

struct zorvDicomFileHandle;

// The header of the open file copied into the volume record: the texts,
// where the image lies, its spacing, its samples, its orientation and its
// rescale. Each value comes from the loader's own reading of the file;
// GDCM's stands in only where the file gives none, and then only as far
// as the file bears it out (zorvDicomHelperReplyCheck).
class zorvDicomHeaderExtraction {
public:
    zorvDicomHeaderExtraction(const zorvDicomFileHandle& file, const std::string& fileName);

    template <class Record>
    void getPatientInfo(Record& record) const;
    template <class Record>
    void getImageOrigin(Record& record) const;
    // Also finds whether the frames of a classic multi-frame file run
    // against the normal, which getOrientation then turns round.
    template <class Record>
    void getPixelSpacing(Record& record);
    // Also finds the samples' scalar type.
    template <class Record>
    void getPixelFormat(Record& record);
    template <class Record>
    void getOrientation(Record& record) const;
    template <class Record>
    void getRescaleSlopeIntercept(Record& record) const;

    // The gdcm::PixelFormat scalar type getPixelFormat found, -1 before.
    int scalarType() const { return samples; }
    // The stored frame of a multi-frame file whose values stand for the
    // volume's (its first kept frame); the first stored one by default.
    void takeValuesOf(std::size_t frame) { firstFrame = frame; }

    // Where the loader takes a number of GDCM's, the file it read must
    // confirm it (zorvDicomHelperReplyCheck): the helper may have been
    // taken over. why is the reply check's answer, empty where it does.
    static void refuseUnconfirmed(const char* step, const std::string& fileName, const std::string& why);

private:
    void refuseUnusablePixelSpacing() const;

    const zorvDicomFileHandle& file;
    const std::string fileName;
    int samples = -1;
    bool frameStepAgainstNormal = false;
    std::size_t firstFrame = 0;
};

#endif
