#ifndef ZORV_ZORVVERTEXARRAY_H
#define ZORV_ZORVVERTEXARRAY_H

#include <GL/glew.h>

#include "zorvAttributeLocation.h"

#include <cstddef>

class zorvBufferObject;

// One GL vertex array object, created with the object and deleted with it.
// Vertex arrays are not shared between GL contexts: make, draw and destroy
// one in the context of the view that draws with it. Attributes go to the
// fixed locations of zorvAttributeLocation, which every program declares.
//
// Every operation leaves no vertex array bound, and the array buffer bound
// as it found it.
class zorvVertexArray {
public:
    zorvVertexArray();
    ~zorvVertexArray();

    zorvVertexArray(const zorvVertexArray&) = delete;
    zorvVertexArray& operator=(const zorvVertexArray&) = delete;
    zorvVertexArray(zorvVertexArray&& other) noexcept;
    zorvVertexArray& operator=(zorvVertexArray&& other) noexcept;

    // A float attribute of `components` values read from `buffer`.
    void setAttribute(zorvAttributeLocation location, const zorvBufferObject& buffer, GLint components,
                      GLsizei stride = 0, std::size_t offset = 0);
    // An integer attribute (GLSL int or uint inputs), read without
    // conversion to float.
    void setIntegerAttribute(zorvAttributeLocation location, const zorvBufferObject& buffer, GLint components,
                             GLenum type, GLsizei stride = 0, std::size_t offset = 0);
    // The index buffer that drawElements reads (unsigned 16-bit indices).
    void setIndices(const zorvBufferObject& indices);

    void bind() const;
    static void unbind();

    void drawElements(GLenum mode, GLsizei count, std::size_t firstIndex = 0) const;
    void drawArrays(GLenum mode, GLint first, GLsizei count) const;

    GLuint name() const { return m_name; }

private:
    void release();

    GLuint m_name;
};

#endif
