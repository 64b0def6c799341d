#ifndef ZORV_DICOM_HELPER_SERVER_H
#define ZORV_DICOM_HELPER_SERVER_H

#include <gdcmImageReader.h>

#include <istream>
#include <memory>

class zorvDicomHelperMessage;

// The DICOM helper program's side: GDCM's image reader and codecs for the
// loader's files, one request at a time. OPEN reads a file and answers its
// header; DECODE decodes the open file's pixel data into the shared memory
// the loader sized for it. Whatever GDCM does to the process (an
// assertion, a crash, an endless loop) ends this process only.
class zorvDicomHelperServer
{
public:
    // requests and replies are the pipe ends, voxels the shared memory.
    zorvDicomHelperServer(int requests, int replies, int voxels);

    // Serves until the loader closes its end; the process's exit status.
    int run();

private:
    zorvDicomHelperMessage open(zorvDicomHelperMessage& request);
    zorvDicomHelperMessage decode(zorvDicomHelperMessage& request) const;
    void describe(zorvDicomHelperMessage& reply) const;

    int requests;
    int replies;
    int voxels;
    std::unique_ptr<gdcm::ImageReader> reader;
    // What the reader reads from when it is not the file itself.
    std::unique_ptr<std::istream> stream;
    bool opened = false;
};

#endif
