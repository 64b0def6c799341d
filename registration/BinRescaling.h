#ifndef ZORV_REGISTRATION_BINRESCALING_H
#define ZORV_REGISTRATION_BINRESCALING_H

#include "Metric.h"

// Maps a volume's grey levels onto histogram bins 0 ... bins - 1.
class BinRescaling {
public:
    // The smallest value becomes 0 and the largest bins - 1, in single
    // precision truncated toward zero; a flat volume becomes all 0, and one
    // that already spans 0 ... bins - 1 is left alone.
    static void rescale(CImg<int>& volume, int bins);
};

#endif
