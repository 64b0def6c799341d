#ifndef ZORV_REGISTRATION_TRANSFORMFACTORY_H
#define ZORV_REGISTRATION_TRANSFORMFACTORY_H

#include <string>
#include <vector>

class Transform;

class TransformFactory {
public:
    // A new transform of the class named by key, owned by the caller; a key
    // that names no class gives a RigidTransform.
    static Transform* getTransform(const std::string& key);
};

// Appends the factory's transform for each white-space separated word of
// text; blanks, tabs and commas after a word are skipped.
void delimstr_to_vecT(const std::string& text, std::vector<Transform*>& transforms, const TransformFactory& factory);

#endif
