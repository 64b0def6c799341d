#ifndef ZORV_DICOM_HELPER_SERVER_H
#define ZORV_DICOM_HELPER_SERVER_H

#include "zorvStoredBits.h"

#include <gdcmImageReader.h>

#include <istream>
#include <memory>
#include <string>

class zorvDicomHelperMessage;

// The DICOM helper program's side: GDCM's image reader and codecs for the
// loader's files, one request at a time. OPEN reads the file whose
// descriptor came with it (up to its pixel data, where the loader asks
// so) and answers its header; DECODE decodes the open file's pixel data
// into the shared memory the loader sized for it.
// Whatever GDCM does to the process (an assertion, a crash, an endless
// loop) ends this process only. RLE is decoded here rather than by GDCM
// (zorvRleDecoder), and samples whose stored bits GDCM would lose come
// whole (zorvStoredBits).
class zorvDicomHelperServer {
public:
    // requests and replies are the pipe ends, voxels the shared memory,
    // files the socket each file's descriptor comes over; unconfined says
    // why the helper could not be confined, and is empty when it is.
    zorvDicomHelperServer(int requests, int replies, int voxels, int files, const std::string& unconfined);

    static zorvDicomHelperMessage failure(const std::string& why);

    // The reply to one request.
    zorvDicomHelperMessage answer(zorvDicomHelperMessage& request);
    // Serves until the loader closes its end; the process's exit status.
    // A helper that is not confined answers the loader's first request
    // with why, and nothing more.
    int run();

private:
    zorvDicomHelperMessage open(zorvDicomHelperMessage& request);
    zorvDicomHelperMessage decode(zorvDicomHelperMessage& request);
    void describe(zorvDicomHelperMessage& reply) const;
    // Reads what the file gives of its samples' bits into fileBits, and
    // returns the content GDCM is to read, its first contentLength bytes
    // (all for 0), when GDCM cannot read the file as it is: 8-bit RLE
    // samples of fewer stored bits are given as 8, as GDCM decodes RLE
    // while it reads a file and asserts on them, and a data set written in
    // explicit VR under a meta information naming implicit VR, or the
    // reverse, is given under one that names it (zorvRelabelledMeta).
    // Empty otherwise.
    std::string contentForGdcm(int fd, std::uint64_t contentLength);
    // Why the open image's pixel data cannot be decoded into out, or
    // nothing once it is.
    std::string decodeRle(const gdcm::Image& image, char* out, std::uint64_t length) const;
    std::string decodeWithGdcm(gdcm::Image& image, char* out) const;

    int requests;
    int replies;
    int voxels;
    int files;
    std::string unconfined;
    std::unique_ptr<gdcm::ImageReader> reader;
    // What the reader reads from: the file's descriptor, or its content
    // without the padding.
    std::unique_ptr<std::streambuf> source;
    std::unique_ptr<std::istream> stream;
    bool opened = false;
    // The open file was read with its pixel data.
    bool withPixelData = true;
    // What the open file itself gives, as GDCM reports the samples'
    // stored bits changed.
    zorvStoredBits fileBits;
};

#endif
