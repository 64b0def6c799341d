#ifndef ZORV_DICOM_FILE_HANDLE_H
#define ZORV_DICOM_FILE_HANDLE_H

#include <gdcmImageReader.h>

#include <memory>

// The file a processor has open: the reader that read it owns the file,
// its data set and its image; the handle owns the reader.
struct zorvDicomFileHandle
{
    explicit zorvDicomFileHandle(std::unique_ptr<gdcm::ImageReader> imageReader)
        : reader(std::move(imageReader)), file(&reader->GetFile()), dataSet(&file->GetDataSet()),
          image(&reader->GetImage())
    {
    }

    std::unique_ptr<gdcm::ImageReader> reader;
    gdcm::File* file;
    gdcm::DataSet* dataSet;
    gdcm::Image* image;
};

#endif
