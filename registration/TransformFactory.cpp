/*
 * Turns class names into new transforms, singly or from a list. The pointers are raw, so whoever
 * holds the vector must delete them.
 */
#include "TransformFactory.h"

#include "AxialPlaneRigidTransform.h"
#include "ListOptions.h"
#include "SagittalPlaneTransform.h"
#include "TranslationAndAxialRotationTransform.h"
#include "TranslationTransform.h"

#include <sstream>

Transform* TransformFactory::getTransform(const std::string& key)
{
    // Names are compared exactly, including case.
    if (key == "Rigid")
        return new RigidTransform();
    if (key == "AxialPlaneRigid")
        return new AxialPlaneRigidTransform();
    if (key == "TranslationAndAxialRotation")
        return new TranslationAndAxialRotationTransform();
    if (key == "SagittalPlane")
        return new SagittalPlaneTransform();
    if (key == "Translation")
        return new TranslationTransform();
    return new RigidTransform();
}

void delimstr_to_vecT(const std::string& text, std::vector<Transform*>& transforms, const TransformFactory& factory)
{
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // Appends behind what the vector already holds: "Rigid Translation" adds two transforms in
        // that order, and an empty text adds none.
        transforms.push_back(factory.getTransform(word));
        skipListSeparators(in);
    }
}
