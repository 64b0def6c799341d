#ifndef ZORV_DICOM_HELPER_SERVER_H
#define ZORV_DICOM_HELPER_SERVER_H

#include <gdcmImageReader.h>

#include <istream>
#include <memory>
#include <string>

class zorvDicomHelperMessage;

// The DICOM helper program's side: GDCM's image reader and codecs for the
// loader's files, one request at a time. OPEN reads the file whose
// descriptor came with it and answers its header; DECODE decodes the open
// file's pixel data into the shared memory the loader sized for it.
// Whatever GDCM does to the process (an assertion, a crash, an endless
// loop) ends this process only.
class zorvDicomHelperServer
{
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
    zorvDicomHelperMessage decode(zorvDicomHelperMessage& request) const;
    void describe(zorvDicomHelperMessage& reply) const;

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
};

#endif
