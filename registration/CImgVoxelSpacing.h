// Member added to every CImg of the registration engine (included inside the
// CImg class body through cimg_plugin).
//
// The physical distance between neighbouring voxel centres along x, y and z,
// in millimetres. CImg's own copy, resize and move operations know nothing of
// it: every engine operation that makes a new image sets it explicitly.
double voxelSpacing[3] = {1.0, 1.0, 1.0};
