/*
 * Turns a view's quaternion by one fixed step and writes its direction into a matrix.
 */
#include "zorvMouseRotation.h"

#include <cmath>

namespace {

// Cosine and sine of 1.5 degrees.
const float kHalfStepCos = 0.99965733f;
// A quaternion carries half the angle, so 1.5 degrees here turn the view by 3.
const float kHalfStepSin = 0.026176948f;

} // namespace

bool zorvMouseRotation::turn(vmath::Quaternion<float>& q, const vmath::Quaternion<float>& lastGood,
                             vmath::Vector3<float> axis)
{
    axis.normalize();
    q = vmath::Quaternion<float>(kHalfStepCos, axis * kHalfStepSin) * q;
    // Every axis component enters w, so one NaN among them shows here.
    if (!std::isnan(q.w)) {
        return true;
    }
    q = lastGood;
    q.w = static_cast<float>(static_cast<double>(q.w) + 0.001);
    return false;
}

void zorvMouseRotation::setRotation(vmath::Matrix4<float>& m, vmath::Quaternion<float> q)
{
    q.normalize();
    m.setRotation(q.rotMatrix());
}
