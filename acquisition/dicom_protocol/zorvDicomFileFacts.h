#ifndef ZORV_DICOM_FILE_FACTS_H
#define ZORV_DICOM_FILE_FACTS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the file check learns of a file while it walks it: the attributes a
// directory load chooses, sorts and stacks its files by, and where the
// pixel data lies, so that a later slice needs no second parse. Only
// attributes of the top-level data set count.
struct zorvDicomFileFacts {
    // A value as stored: its bytes (the first KEPT of a longer one) and,
    // in explicit VR files, its VR.
    struct Value {
        // Room for the longest text of the record in any character set.
        static constexpr std::size_t KEPT = 1024;
        bool present = false;
        char vr[2] = {0, 0};
        std::string bytes;
    };

    std::string transferSyntax;
    // The data set's SOP class, or the meta information's when it has none.
    std::string sopClass;
    std::string metaSopClass;
    Value modality;
    Value seriesUid;
    Value triggerTime;
    Value sliceLocation;
    Value instanceNumber;
    Value imagePosition;
    Value imageOrientation;
    Value numberOfFrames;
    Value photometric;
    Value rescaleSlope;
    Value rescaleIntercept;
    Value pixelSpacing;
    Value sliceThickness;
    Value spacingBetweenSlices;
    Value seriesDescription;
    // What a listing of a folder's series shows of each, and what tells a
    // copy of an image from another image.
    Value seriesNumber;
    // With the Patient ID, what a series is of: files of one Series
    // Instance UID but of two patients or studies are two series.
    Value studyUid;
    Value seriesDate;
    Value seriesTime;
    Value sopInstanceUid;
    Value frameOfReferenceUid;
    // What may tell apart images of a series that lie at one position
    // (echoes, time points, diffusion weightings, magnitude and phase).
    Value temporalPositionIndex;
    Value temporalPositionIdentifier;
    Value acquisitionNumber;
    Value diffusionBValue;
    Value echoNumbers;
    Value echoTime;
    Value inversionTime;
    Value acquisitionTime;
    // What an image is (a mosaic of slices, a planar or a tomographic NM
    // image).
    Value imageType;
    // The indices of an NM file's frames (its NM Multi-frame module): the
    // vectors that give each frame's energy window, detector, phase,
    // rotation, R-R interval, time slot, slice or time slice, by the tag
    // of the vector, each with its count (Number of Energy Windows and so
    // on, the element after its vector's), and the Frame Increment
    // Pointer, which lists the vectors that index the frames. A vector is
    // kept whole, up to a value for each of 65535 frames.
    struct FrameIndex {
        // -1 where the file gives no count.
        int count = -1;
        bool vectorGiven = false;
        // Its values, where it holds unsigned shorts (empty otherwise, or
        // where it holds more than 65535).
        std::vector<std::uint16_t> vector;
    };
    std::map<std::uint32_t, FrameIndex> frameIndices;
    bool frameIncrementPointerGiven = false;
    // Its tags, group << 16 | element.
    std::vector<std::uint32_t> frameIncrementPointer;
    // The character sets of the texts (Specific Character Set).
    Value specificCharacterSet;
    // The texts the volume record keeps.
    Value acquisitionContrast;
    Value institutionName;
    Value manufacturerModel;
    Value patientName;
    Value patientId;
    Value patientBirthDate;
    Value studyDescription;
    // Elements GDCM's image reader derives a spacing, origin or orientation
    // from, by the SOP class, where the file lacks the ones above: Imager
    // and Nominal Scanned Pixel Spacing, the Frame Time and Grid Frame
    // Offset Vector of a multi-frame file, the Image Position and
    // Orientation of the first Detector Information item, and the first
    // ultrasound region's Physical Delta X and Y (in that order, those it
    // holds).
    Value imagerPixelSpacing;
    Value nominalScannedPixelSpacing;
    Value frameTime;
    Value gridFrameOffsets;
    Value detectorPosition;
    Value detectorOrientation;
    std::vector<double> regionDeltas;
    // The first ultrasound region's Physical Units X and Y Direction (3
    // for centimetres), -1 where it gives none.
    int regionUnits[2] = {-1, -1};
    // A Modality LUT Sequence maps the stored values instead of a rescale.
    bool modalityLutSequence = false;

    // What private elements say of the tiles of a mosaic (the slices of a
    // volume stored as the tiles of one picture).
    struct Mosaic {
        // Of an image whose Image Type holds MOSAIC, one vendor's CSA Image
        // Header Info ((0029,xx10) of the creator "SIEMENS CSA HEADER"):
        // whether the file holds it, why it cannot be read (empty where it
        // was), and its NumberOfImagesInMosaic and SliceNormalVector as
        // texts of values separated by backslashes, absent where it has
        // none.
        bool csaGiven = false;
        std::string csaFault;
        Value csaCount;
        Value csaSliceNormal;
        // The same vendor's older count, (0019,xx0A) of "SIEMENS MR HEADER".
        Value olderCount;
        // Another vendor's grid: its tile count (0065,1050) and, where the
        // Image Type holds VFRAME, the number of items of its (0065,1051)
        // and the Image Position of each of the first MOST_TILES items
        // (absent in an item without one).
        Value gridCount;
        std::size_t gridItems = 0;
        std::vector<Value> gridPositions;
        // A volume holds no more slices.
        static constexpr std::size_t MOST_TILES = 65535;
    };
    Mosaic mosaic;

    // The geometry an enhanced multi-frame file gives in its functional
    // groups (Plane Position, Plane Orientation and Pixel Measures), with
    // the rescale of its Pixel Value Transformation: the shared one, and
    // each frame's in the order the frames are stored.
    struct FrameGeometry {
        Value position;
        Value orientation;
        Value pixelSpacing;
        Value sliceThickness;
        Value spacingBetweenSlices;
        Value rescaleSlope;
        Value rescaleIntercept;
    };
    bool functionalGroups = false;
    // It holds a Shared or Per-frame Functional Groups Sequence, with items
    // or without.
    bool functionalGroupsGiven = false;
    FrameGeometry sharedFrame;
    std::vector<FrameGeometry> frames;

    // What tells the frames of an enhanced file apart, as each frame's
    // functional groups give it (its Frame Content, MR Diffusion and MR
    // Echo), in the order the frames are stored, beside frames; a number
    // the frame does not give is an empty list.
    struct FrameContent {
        Value stackId;
        std::vector<std::uint32_t> dimensionIndexValues;
        std::vector<std::uint32_t> temporalPositionIndex;
        std::vector<double> diffusionBValue;
        std::vector<double> diffusionDirection;
        std::vector<double> effectiveEchoTime;
    };
    std::vector<FrameContent> frameContents;
    // The Dimension Index Sequence: what each of a frame's Dimension Index
    // Values indexes (the attribute's tag, group << 16 | element, 0 where
    // the item gives none) and its label.
    struct DimensionIndex {
        std::uint32_t pointer = 0;
        std::uint32_t functionalGroup = 0;
        Value label;
    };
    std::vector<DimensionIndex> dimensionIndex;
    // The Dimension Organization Type: 3D, 3D_TEMPORAL, or TILED_FULL and
    // TILED_SPARSE, whose frames are the tiles of one picture.
    Value dimensionOrganizationType;

    // Of a part of a concatenation (one instance's frames split over
    // several files): its Concatenation UID, its In-concatenation Number
    // and Total Number, and its Concatenation Frame Offset Number (the
    // frames of the parts before it), each -1 when absent.
    Value concatenationUid;
    int inConcatenationNumber = -1;
    int inConcatenationTotal = -1;
    std::int64_t concatenationFrameOffset = -1;

    // Unsigned attributes of the image pixel description, -1 when absent.
    int rows = -1;
    int columns = -1;
    int samplesPerPixel = -1;
    int planarConfiguration = -1;
    int bitsAllocated = -1;
    int bitsStored = -1;
    int highBit = -1;
    int pixelRepresentation = -1;
    // One of those, or fallback where the file does not give it.
    static int valueOr(int attribute, int fallback) { return attribute < 0 ? fallback : attribute; }
    // Of the red, green and blue palette colour tables (bits 0, 1 and 2),
    // those with a descriptor and those with data, plain or segmented.
    unsigned paletteDescriptors = 0;
    unsigned paletteData = 0;

    bool hasPixelData = false;
    // Float or Double Float Pixel Data instead of Pixel Data: the bits of
    // its samples (32 or 64), 0 when the file holds neither.
    int floatPixelBits = 0;
    // The first element's group, or Pixel Data's tag, reads byte-swapped:
    // the elements are stored in the other byte order than the transfer
    // syntax gives.
    bool swappedByteOrder = false;
    // The meta information names Implicit VR Little Endian, but the data
    // set is written in explicit VR: it is read as it is written.
    bool explicitUnderImplicitMeta = false;
    // The meta information names Explicit VR Little Endian, but the data
    // set's first element has no value representation. It is written in
    // implicit VR where it walks so from its start
    // (implicitUnderExplicitMeta), and read then as written; any other is
    // read as GDCM reads it, explicit VR where an element has one and
    // implicit VR elsewhere.
    bool dataSetStartsWithoutVR = false;
    bool implicitUnderExplicitMeta = false;
    bool encapsulated = false;
    // Native little-endian pixel data, read where it lies in the file.
    bool pixelDataInPlace = false;
    // Native big-endian pixel data where it lies in the file, and the
    // width of its value representation's words (2 for OW, 1 for OB).
    bool pixelDataBigEndian = false;
    unsigned pixelDataWord = 0;
    // Encapsulated pixel data: where each fragment's bytes lie, its Basic
    // Offset Table first; empty where there are more than MAX_FRAGMENTS.
    struct Fragment {
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    static constexpr std::size_t MAX_FRAGMENTS = 65536;
    std::vector<Fragment> fragments;
    std::size_t pixelDataOffset = 0;
    std::size_t pixelDataLength = 0;
    // Where the file's elements end: its size, unless zero padding follows.
    std::size_t contentLength = 0;
};

#endif
