#ifndef ZORV_ZORVMOUSEROTATION_H
#define ZORV_ZORVMOUSEROTATION_H

#include "vmath.h"

// The rotate tools of the views turn by a fixed 3 degrees per pointer event,
// whatever the distance moved: users steer by direction, not by speed.
class zorvMouseRotation {
public:
    zorvMouseRotation() = delete;

    // q becomes r x q, r the 3-degree turn about `axis` (normalised here).
    // An undefined axis (the pointer did not move) leaves q at `lastGood`
    // with 0.001 added to its w and returns false.
    static bool turn(vmath::Quaternion<float>& q, const vmath::Quaternion<float>& lastGood, vmath::Vector3<float> axis);

    // The rotation of q's direction in the upper-left 3x3 of `m`; the rest of
    // `m` is kept. q itself may have grown through the fallback of `turn`,
    // and a grown quaternion's matrix would scale and shear the volume.
    static void setRotation(vmath::Matrix4<float>& m, vmath::Quaternion<float> q);
};

#endif
