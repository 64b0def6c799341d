#ifndef ZORV_ZORVEQUALIZER_H
#define ZORV_ZORVEQUALIZER_H

// Histogram equalisation of a volume: maps every voxel value from 0 to the
// largest onto the full range of the volume's bit depth, so that the volume
// texture uses that range evenly.
class zorvEqualizer {
public:
    // Stores in *table a new array (released with delete[]) of the returned
    // number of entries: max + 1, or 1 when max is negative. Entry v is the
    // equalised value of voxel value v.
    //
    // `voxels` holds width x height x depth values, x fastest; with 8 bits or
    // fewer it is read as one byte per voxel, otherwise as unsigned 16-bit
    // values. The histogram has 2^bits levels (at most 65536); a voxel beyond
    // the top level counts at the top level, and entries beyond it repeat the
    // top level's value. A volume whose voxels all hold one value gives a
    // table of zeros.
    static unsigned int EqualizeHistogram(int width, int height, int depth, const unsigned short* voxels, int bits,
                                          int max, unsigned short** table);
};

#endif
