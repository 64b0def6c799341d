#ifndef ZORV_ZORVATTRIBUTELOCATION_H
#define ZORV_ZORVATTRIBUTELOCATION_H

#include <GL/glew.h>

// The vertex attribute locations every program of the viewer declares with
// layout qualifiers. Fixing them lets one vertex array serve every program
// that reads the same layout, and lets a renderer fill its arrays before (or
// without) asking a program where its inputs are.
enum zorvAttributeLocation : GLuint {
    ZORV_ATTRIBUTE_POSITION = 0, // vertex position (or the character code of the text overlay)
    ZORV_ATTRIBUTE_TEXCOORD = 1  // texture coordinate carried with the position
};

#endif
