#include "zorvFramePartsStack.h"

#include "zorvAcquisition.h"
#include "zorvDicomProcessor.h"
#include "zorvFrameParts.h"
#include "zorvFrameStack.h"
#include "zorvFrameValues.h"
#include "zorvRescaleRules.h"
#include "zorvValueMultiplicity.h"
#include "zorvVolumeScale.h"

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

using Entry = zorvDicomWalkedFile;

[[noreturn]] void refuse(zorvDicomProcessor& processor, const std::string& message)
{
    processor.clean();
    throw std::runtime_error(zorvDicomProcessor::DIRECTORY_PREFIX + message);
}

} // namespace

zorvVoxelPlacement zorvFramePartsStack::stack(zorvDicomProcessor& processor, zorvAcquisition& record,
                                              const std::vector<const Entry*>& parts,
                                              const std::vector<zorvSeriesGeometry::Slice>& passedOver,
                                              const Progress& progress)
{
    const std::vector<zorvSeriesGeometry::Slice> frames = zorvFrameParts::slicesOf(parts);
    std::uint64_t claimed = 0;
    for (const Entry* part : parts)
        claimed += zorvDicomWalkedFile::pixelLengthOf(part->facts);
    if (claimed > std::numeric_limits<std::uint32_t>::max() ||
        frames.size() > std::numeric_limits<std::uint16_t>::max())
        refuse(processor, "The " + std::to_string(parts.size()) + " files of this series claim " +
                              std::to_string((claimed + (1 << 20) - 1) >> 20) + " MB of voxels in " +
                              std::to_string(frames.size()) +
                              " frames, where a volume holds at most 4096 MB in 65535 slices: the volume is too large "
                              "to be loaded!");
    std::unique_ptr<char[]> volume;
    std::uint64_t frameLength = 0;
    double normal[3] = {0, 0, 1};
    // Where each frame of the concatenation stacks, and what it stacks as.
    std::vector<std::size_t> order;
    std::vector<std::size_t> slot(frames.size());
    std::vector<zorvVolumeScale::Part> scaled(frames.size());
    std::vector<std::string> names(frames.size());
    std::vector<zorvSampleConverter::Format> formats(frames.size());
    double origin[3] = {0, 0, 0};
    unsigned bitsStored = 0;
    unsigned highBit = 0;
    std::size_t done = 0;
    for (const Entry* part : parts) {
        processor.openWalked(*part);
        if (!zorvDicomProcessor::validateMediaStorageIsImage(processor.openFile()))
            refuse(processor, "validateMediaStorageIsImage failed!");
        processor.processFramesOfPart();
        const std::unique_ptr<char[]> read(record.getImageBuffer());
        record.setImageBuffer(nullptr);
        const std::size_t count = record.getDimensions(2);
        const std::uint64_t length = record.getImageBufferLength();
        if (!volume) {
            frameLength = length / count;
            for (unsigned short i = 0; i < 3; ++i) {
                normal[i] = record.getDirCos(2, i);
                origin[i] = record.getOrigin(i);
            }
            order = zorvSeriesGeometry::orderAlongNormal(frames, normal);
            for (std::size_t z = 0; z < order.size(); ++z)
                slot[order[z]] = z;
            volume.reset(processor.reallocMem(nullptr, 0, frameLength * frames.size()));
            if (!volume)
                refuse(processor, "Can't realloc memory!");
        }
        if (count != zorvDicomWalkedFile::framesOf(part->facts) || length != count * frameLength)
            refuse(processor, "The file " + part->name +
                                  " does not fit the volume: its frames differ in size or pixel "
                                  "format from those of " +
                                  parts.front()->name + "!");
        // The record says how wide the widest part's values are.
        if (record.getBitsStored() > bitsStored) {
            bitsStored = record.getBitsStored();
            highBit = record.getHighBit();
        }
        const zorvSampleConverter::Format format =
            processor.sampleFormatOf(part->facts, record.getBitsStored(), record.getHighBit());
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t z = slot[done + k];
            std::memcpy(volume.get() + z * frameLength, read.get() + k * frameLength, std::size_t(frameLength));
            scaled[z] = processor.framesOfPart()[k];
            names[z] = frames[done + k].name;
            formats[z] = format;
        }
        done += count;
        progress(part->name, float(done) / float(frames.size()));
    }
    std::vector<zorvSeriesGeometry::Slice> stacked;
    stacked.reserve(frames.size());
    for (const std::size_t k : order)
        stacked.push_back(frames[k]);
    const double declared = zorvFrameValues::declaredFrameSpacing(parts.front()->facts);
    const zorvSeriesGeometry::Verdict verdict = zorvSeriesGeometry::check(
        stacked, normal, declared > 0 ? declared : record.getPixelSpacing(2), passedOver, zorvFrameParts::WORDING);
    if (!verdict.refusal.empty())
        refuse(processor, verdict.refusal);
    for (const std::string& warning : verdict.warnings)
        record.addLoadWarning(warning);
    for (unsigned short i = 0; i < 3; ++i)
        record.setOrigin(i, origin[i]);
    zorvFrameStack::place(record, stacked.front(), verdict);
    record.setBitsStored(static_cast<std::uint16_t>(bitsStored));
    record.setHighBit(static_cast<std::uint16_t>(highBit));
    record.setDimensions(2, static_cast<std::uint16_t>(frames.size()));
    record.setImageBuffer(volume.release());
    record.setImageBufferLength(static_cast<std::uint32_t>(frameLength * frames.size()));

    std::vector<std::string> mapped;
    std::vector<zorvValueMultiplicity::File> cut;
    for (const Entry* part : parts) {
        if (part->facts.modalityLutSequence)
            mapped.push_back(part->name);
        cut.push_back({&part->name, &part->cuts});
    }
    zorvDicomProcessor::warnOfModalityLut(record, mapped);
    zorvRescaleRules::warnOfAbsence(record, parts);
    for (const std::string& warning : zorvValueMultiplicity::warningsOf(cut))
        record.addLoadWarning(warning);

    zorvRescaleRules::checkTrueValues(scaled, names);
    const unsigned width = zorvSampleConverter::bytesPerSample(processor.imageScalarType());
    const zorvVolumeScale scale(scaled, width);
    if (!scale.usable())
        refuse(processor, zorvFrameValues::unscaled(scaled, names, "The ", "this series", width));
    const zorvVoxelPlacement placement;
    if (!scale.keepsValues()) {
        processor.setCurrentStep("rescaling the frames of the series");
        for (std::size_t z = 0; z < frames.size(); ++z)
            placement.map(record.getImageBuffer(), formats[z], scale.mappingOf(z), z, z * frameLength,
                          std::size_t(frameLength));
    }
    scale.setOn(record);
    return placement;
}
