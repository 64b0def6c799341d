/*
 * Bundles a vertex array with its two buffers and forwards each call to the one concerned. The
 * vertex buffer needs its storage before updateVertices, and indices before drawElements.
 */
#include "zorvGeometryBuffer.h"

zorvGeometryBuffer::zorvGeometryBuffer() : m_vbo(GL_ARRAY_BUFFER), m_ibo(GL_ELEMENT_ARRAY_BUFFER)
{
    // The index buffer is tied to the array once, here; setIndices fills it later.
    m_vao.setIndices(m_ibo);
}

void zorvGeometryBuffer::setVertices(const void* data, GLsizeiptr bytes, GLenum usage)
{
    m_vbo.allocate(data, bytes, usage);
}

void zorvGeometryBuffer::updateVertices(const void* data, GLsizeiptr bytes)
{
    m_vbo.update(data, bytes);
}

void zorvGeometryBuffer::setIndices(const GLushort* indices, GLsizei count, GLenum usage)
{
    // GL takes bytes: 24 indices of two bytes make 48.
    m_ibo.allocate(indices, static_cast<GLsizeiptr>(count * sizeof(GLushort)), usage);
}

void zorvGeometryBuffer::setAttribute(zorvAttributeLocation location, GLint components, GLsizei stride,
                                      std::size_t offset)
{
    m_vao.setAttribute(location, m_vbo, components, stride, offset);
}

void zorvGeometryBuffer::bind() const
{
    m_vao.bind();
}

void zorvGeometryBuffer::drawElements(GLenum mode, GLsizei count, std::size_t firstIndex) const
{
    m_vao.drawElements(mode, count, firstIndex);
}
