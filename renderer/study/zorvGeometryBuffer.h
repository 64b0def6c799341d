#ifndef ZORV_ZORVGEOMETRYBUFFER_H
#define ZORV_ZORVGEOMETRYBUFFER_H

#include <GL/glew.h>

#include "zorvAttributeLocation.h"
#include "zorvBufferObject.h"
#include "zorvVertexArray.h"

#include <cstddef>

// One vertex array with its vertex buffer and index buffer, the shape of
// most things a renderer draws. Vertex arrays are not shared between GL
// contexts: make, draw and destroy one in the context of the view that draws
// with it. Attribute locations are fixed (zorvAttributeLocation), so one
// array serves every program that reads the same layout.
class zorvGeometryBuffer {
public:
    zorvGeometryBuffer();

    // Allocates the vertex buffer and fills it (data may be null).
    void setVertices(const void* data, GLsizeiptr bytes, GLenum usage);
    // Replaces the first `bytes` of the vertex buffer.
    void updateVertices(const void* data, GLsizeiptr bytes);
    void setIndices(const GLushort* indices, GLsizei count, GLenum usage);
    // Float attribute read from the vertex buffer.
    void setAttribute(zorvAttributeLocation location, GLint components, GLsizei stride, std::size_t offset);

    // Binds the vertex array (its index buffer comes with it).
    void bind() const;
    void drawElements(GLenum mode, GLsizei count, std::size_t firstIndex) const;

private:
    zorvVertexArray m_vao;
    zorvBufferObject m_vbo;
    zorvBufferObject m_ibo;
};

#endif
