#ifndef ZORV_DICOM_FILE_HANDLE_H
#define ZORV_DICOM_FILE_HANDLE_H

#include <gdcmImageReader.h>

#include <istream>
#include <memory>

// The file a processor has open: the reader that read it owns the file,
// its data set and its image; the handle owns the reader.
struct zorvDicomFileHandle
{
    zorvDicomFileHandle(std::unique_ptr<gdcm::ImageReader> imageReader, std::unique_ptr<std::istream> source)
        : reader(std::move(imageReader)), file(&reader->GetFile()), dataSet(&file->GetDataSet()),
          image(&reader->GetImage()), stream(std::move(source))
    {
    }

    std::unique_ptr<gdcm::ImageReader> reader;
    gdcm::File* file;
    gdcm::DataSet* dataSet;
    gdcm::Image* image;
    // What the reader read from, when it was not the file itself.
    std::unique_ptr<std::istream> stream;
};

#endif
