#ifndef ZORV_DICOM_FILE_HANDLE_H
#define ZORV_DICOM_FILE_HANDLE_H

#include "zorvCodestreamCheck.h"
#include "zorvDicomHeader.h"
#include "zorvDicomImageDescription.h"
#include "zorvDicomWalkedFile.h"

#include <gdcmDataSet.h>

#include <functional>
#include <memory>
#include <string>

class zorvDicomHelperProcess;

// The file a processor has open: what the loader's own walk learnt of it,
// what GDCM made of it in the DICOM helper, and the attributes the header
// extraction reads, as a data set of their own. The helper may have been
// taken over by the file it reads: the attributes (the Modality, the
// texts, those that place and rescale the image) are the walk's, and the
// helper's answer had to fit them (zorvDicomHelperReplyCheck).
struct zorvDicomFileHandle {
    // Opens a walked file: with the walk's own header where it gives all
    // a load takes (zorvWalkedHeader), through the helper otherwise, which
    // is asked for only then. A file the walk found not to be DICOM or
    // damaged, or whose codestreams are not the image its header
    // describes, never reaches GDCM. Null when the file cannot be read,
    // with why saying what was wrong with it.
    static std::unique_ptr<zorvDicomFileHandle> open(const std::function<zorvDicomHelperProcess&()>& helper,
                                                     const zorvDicomWalkedFile& walked, std::string& why);

    zorvDicomFileHandle(const zorvDicomWalkedFile& walked, std::shared_ptr<const zorvDicomHeader> header);

    // Why a file the walk found readable is refused all the same for what
    // it holds, or nothing: open refuses it so, and a series holding it.
    static std::string refusalOf(const zorvDicomFileFacts& facts);

    // A value the walk read, as a data element of the tag.
    static gdcm::DataElement elementOf(const gdcm::Tag& tag, const zorvDicomFileFacts::Value& value);

    // GDCM's image reader refuses files that hold no image, yet reads their
    // data set: such a file is opened all the same so that the media
    // storage check reports it as what it is.
    bool readAsNonImage() const;
    // The pixel data lies in the file as stored samples, where the walk
    // found it, in either byte order (GDCM's answer fits the walk,
    // zorvDicomHelperReplyCheck).
    bool pixelDataInPlace() const;
    // The loader reads the pixel data of such a walked file itself, and
    // GDCM, where it reads the file at all, reads it up to it only.
    static bool readsItsPixelData(const zorvDicomWalkedFile& walked);
    // The frames of the image: the file's count, or GDCM's where the file's
    // is no count.
    unsigned frames() const;
    bool multiFrame() const { return frames() > 1; }
    // Its decoded pixel data, in bytes.
    std::uint64_t decodedLength() const { return description.decodedLength(frames()); }

    zorvDicomWalkedFile walk;
    std::shared_ptr<const zorvDicomHeader> header;
    gdcm::DataSet dataSet;
    zorvDicomImageDescription description;
    // What its compressed frames say of themselves, read by the loader.
    zorvCodestreamCheck codestreams;
};

#endif
