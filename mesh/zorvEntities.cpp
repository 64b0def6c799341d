#include "zorvEntities.h"

namespace zorvEntities {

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
