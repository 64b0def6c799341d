#ifndef ZORV_DICOM_HELPER_MEMORY_H
#define ZORV_DICOM_HELPER_MEMORY_H

#include <cstdint>
#include <map>
#include <mutex>

// The address space the DICOM helpers of one load may hold together, shared
// by every helper of the load's pool: each helper's limit is set from
// outside before every request, and the helper cannot raise it, so the
// limits given out bound what the load's helpers can take, whatever a file
// makes them do. A helper is counted at the highest limit it was given
// since it started (what it took then it may still hold); a helper alone
// gets what it asks for, so that a share smaller than one helper's need
// refuses no file a single helper would read.
class zorvDicomHelperMemory {
public:
    explicit zorvDicomHelperMemory(std::uint64_t total);

    // The share of a load: half of the machine's memory.
    static std::uint64_t machineShare();

    // The limit holder gets when it asks for wanted: at most what the other
    // holders leave.
    std::uint64_t grant(const void* holder, std::uint64_t wanted);
    // Whether one more helper could be given bytes beside the holders.
    bool hasRoomFor(std::uint64_t bytes) const;
    // holder holds nothing any more (it ended, or was started afresh).
    void release(const void* holder);

private:
    std::uint64_t heldByOthers(const void* holder) const;

    mutable std::mutex lock;
    const std::uint64_t total;
    std::map<const void*, std::uint64_t> held;
};

#endif
