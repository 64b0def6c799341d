/*
 * Keeps a ledger of bytes by holder address under one mutex: grant raises an entry, release erases
 * it, and the others' sum is taken afresh at each call.
 */
#include "zorvDicomHelperMemory.h"

#include <algorithm>
#include <sys/sysinfo.h>

zorvDicomHelperMemory::zorvDicomHelperMemory(std::uint64_t total) : total(total)
{
}

std::uint64_t zorvDicomHelperMemory::machineShare()
{
    struct sysinfo machine {};
    if (::sysinfo(&machine) != 0)
        return UINT64_MAX;
    return std::uint64_t(machine.totalram) * machine.mem_unit / 2;
}

std::uint64_t zorvDicomHelperMemory::heldByOthers(const void* holder) const
{
    std::uint64_t others = 0;
    for (const auto& [who, bytes] : held)
        if (who != holder)
            others += bytes;
    return others;
}

std::uint64_t zorvDicomHelperMemory::grant(const void* holder, std::uint64_t wanted)
{
    const std::lock_guard<std::mutex> guard(lock);
    const std::uint64_t others = heldByOthers(holder);
    const std::uint64_t left = others < total ? total - others : 0;
    // With a total of 8 and others at 6, a wish for 4 gets 2; with no others it gets 4, even from
    // a total of 3.
    const std::uint64_t granted = others == 0 ? wanted : std::min(wanted, left);
    std::uint64_t& mine = held[holder];
    mine = std::max(mine, granted);
    return granted;
}

bool zorvDicomHelperMemory::hasRoomFor(std::uint64_t bytes) const
{
    const std::lock_guard<std::mutex> guard(lock);
    // No helper is entered under null, so this sums every holder.
    const std::uint64_t others = heldByOthers(nullptr);
    return others < total && total - others >= bytes;
}

void zorvDicomHelperMemory::release(const void* holder)
{
    const std::lock_guard<std::mutex> guard(lock);
    held.erase(holder);
}
