#ifndef ZORV_VOLUME_MEMORY_H
#define ZORV_VOLUME_MEMORY_H

#include <cstddef>

// How the process holds the memory of its volumes. On a virtual machine the
// first touch of a fresh 4 KiB page costs more than the work done in it, and
// a study allocates, fills and frees volumes of tens of megabytes over and
// over (working copies, int images, resampling passes, pyramid levels).
class zorvVolumeMemory {
public:
    // Called once at start-up: freed blocks of up to 32 MiB stay in the heap
    // for the next ones, and the heap's next gigabyte of address space is
    // laid in huge pages where the system grants them.
    static void keepFreedVolumes();

    // Asks for huge pages over the whole 2 MiB pages of a fresh buffer, so
    // that the kernel faults it in 2 MiB at a time; a system without them
    // refuses and nothing changes.
    static void adviseHugePages(void* buffer, std::size_t length);
};

#endif
