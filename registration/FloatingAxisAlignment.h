#ifndef ZORV_REGISTRATION_FLOATINGAXISALIGNMENT_H
#define ZORV_REGISTRATION_FLOATINGAXISALIGNMENT_H

#include <cstdint>
#include <string>

// Which axis of the floating volume, mirrored or not, runs along each axis of
// the reference volume. Direction cosines are given as in ImgFormat: row i is
// the patient-space direction of image axis i.
//
// Every reference axis gets the floating axis whose direction lies closest to
// its own (largest absolute dot product), mirrored when the two point in
// opposite directions. When two reference axes would pick the same floating
// axis (axes about halfway between each other) the permutation with the
// largest total agreement is taken, so the result is always a permutation;
// the rotation left over is carried by the pre-alignment.
class FloatingAxisAlignment {
public:
    FloatingAxisAlignment(const double referenceDirCos[3][3], const double floatingDirCos[3][3]);

    // Letter l names the floating axis as delivered that becomes axis l.
    const std::string& permutation() const { return m_permutation; }
    // Letters of the axes, after the permutation, along which the floating
    // volume is mirrored; empty when none is.
    const std::string& flips() const { return m_flips; }

    // The floating volume's direction cosines after the permutation and the
    // mirroring.
    void alignDirCos(const double floatingDirCos[3][3], double aligned[3][3]) const;
    // Values given per delivered axis (spacing, dimensions), reordered.
    void alignPerAxis(const double delivered[3], double aligned[3]) const;
    // A continuous voxel position of the delivered floating volume, as a
    // position of the permuted and mirrored one.
    void alignIndex(const double index[3], const std::uint16_t dimensions[3], double aligned[3]) const;

private:
    int m_source[3];
    bool m_flipped[3];
    std::string m_permutation;
    std::string m_flips;
};

#endif
