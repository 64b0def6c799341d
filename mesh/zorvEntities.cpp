#include "zorvEntities.h"

namespace zorvEntities {

bool walkAroundVertex(HalfEdge* start, std::size_t limit, std::vector<HalfEdge*>* fan)
{
    fan->clear();
    HalfEdge* h = start;
    for (std::size_t step = 0; h != nullptr && step < limit; ++step) {
        fan->push_back(h);
        if (h->twin == nullptr)
            return false;
        h = h->twin->next;
        if (h == start)
            return true;
    }
    return false;
}

} // namespace zorvEntities
