/*
 * Issues ids from one atomic counter, and collects a vertex's half-edges by running
 * findAroundVertex() with a predicate that records each and never matches.
 */
#include "zorvEntities.h"

#include <atomic>

namespace zorvEntities {

long nextId()
{
    static std::atomic<long> next(1L << 32);
    return next.fetch_add(1);
}

bool walkAroundVertex(HalfEdge* start, std::size_t limit, std::vector<HalfEdge*>* fan)
{
    fan->clear();
    bool closed = false;
    findAroundVertex(
        start, limit,
        [fan](HalfEdge* h) {
            fan->push_back(h);
            return false;
        },
        &closed);
    return closed;
}

} // namespace zorvEntities
