#ifndef ZORV_ZORVGRAYSCALE_H
#define ZORV_ZORVGRAYSCALE_H

// Grey-scale transfer-function tables. Each operation stores a new byte array
// (released with delete[]) in *table and its entry count in *size.
class zorvGrayScale {
public:
    // Kind 4: a 256-entry ramp rising linearly from node1 to node2, both given
    // in voxel values of a `bits`-deep volume and scaled onto the 256
    // entries; 0 outside. Other kinds leave *size and *table untouched.
    static void GetGrayScaleTF(int kind, int node1, int node2, int* size, unsigned char** table, unsigned short bits);

    // Kinds 0 to 3: the exponential, linear, square and cubic curves below,
    // over node2 - node1 + 2 entries. Other kinds leave both untouched.
    static void GetGrayScaleTF(int kind, int node1, int node2, int* size, unsigned char** table);

    static void GetGrayScaleTFE(int node1, int node2, int* size, unsigned char** table);
    static void GetGrayScaleTFL(int node1, int node2, int* size, unsigned char** table);
    static void GetGrayScaleTFS(int node1, int node2, int* size, unsigned char** table);
    static void GetGrayScaleTFC(int node1, int node2, int* size, unsigned char** table);
};

#endif
