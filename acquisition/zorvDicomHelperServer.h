#ifndef ZORV_DICOM_HELPER_SERVER_H
#define ZORV_DICOM_HELPER_SERVER_H

#include "zorvStoredBits.h"

#include <gdcmImageReader.h>

#include <istream>
#include <memory>
#include <string>

class zorvDicomHelperMessage;

// The DICOM helper program's side: GDCM's image reader and codecs for the
// loader's files, one request at a time. OPEN reads a file and answers its
// header; DECODE decodes the open file's pixel data into the shared memory
// the loader sized for it. Whatever GDCM does to the process (an
// assertion, a crash, an endless loop) ends this process only. RLE is
// decoded here rather than by GDCM (zorvRleDecoder), and samples whose
// stored bits GDCM would lose come whole (zorvStoredBits).
class zorvDicomHelperServer
{
public:
    // requests and replies are the pipe ends, voxels the shared memory.
    zorvDicomHelperServer(int requests, int replies, int voxels);

    // Serves until the loader closes its end; the process's exit status.
    int run();

private:
    zorvDicomHelperMessage open(zorvDicomHelperMessage& request);
    zorvDicomHelperMessage decode(zorvDicomHelperMessage& request);
    void describe(zorvDicomHelperMessage& reply) const;
    // Reads what the file gives of its samples' bits into fileBits, and
    // returns the content GDCM is to read, its first contentLength bytes
    // (all for 0), when GDCM cannot read the file as it is: 8-bit RLE
    // samples of fewer stored bits are given as 8, as GDCM decodes RLE
    // while it reads a file and asserts on them. Empty otherwise.
    std::string contentForGdcm(const std::string& fileName, std::uint64_t contentLength);
    // Why the open image's pixel data cannot be decoded into out, or
    // nothing once it is.
    std::string decodeRle(const gdcm::Image& image, char* out, std::uint64_t length) const;
    std::string decodeWithGdcm(gdcm::Image& image, char* out) const;

    int requests;
    int replies;
    int voxels;
    std::unique_ptr<gdcm::ImageReader> reader;
    // What the reader reads from when it is not the file itself.
    std::unique_ptr<std::istream> stream;
    bool opened = false;
    // What the open file itself gives, as GDCM reports the samples'
    // stored bits changed.
    zorvStoredBits fileBits;
};

#endif
