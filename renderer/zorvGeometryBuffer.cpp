/*
 * Wraps one vertex array with its vertex and index buffer. Fill the buffers and set the attributes
 * first, then draw; updateVertices() may replace vertex data between draws. Most methods leave no
 * vertex array bound, bind() being the exception.
 */
#include "zorvGeometryBuffer.h"

zorvGeometryBuffer::zorvGeometryBuffer()
    : m_vao(0), m_vbo(0), m_ibo(0)
{
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
}

zorvGeometryBuffer::~zorvGeometryBuffer()
{
    glDeleteBuffers(1, &m_ibo);
    glDeleteBuffers(1, &m_vbo);
    glDeleteVertexArrays(1, &m_vao);
}

void zorvGeometryBuffer::setVertices(const void* data, GLsizeiptr bytes, GLenum usage)
{
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, bytes, data, usage);
    glBindVertexArray(0);
}

void zorvGeometryBuffer::updateVertices(const void* data, GLsizeiptr bytes)
{
    // No vertex array is needed, as the GL_ARRAY_BUFFER binding is not part of its state. The data
    // must fit the storage that setVertices() reserved.
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

void zorvGeometryBuffer::setIndices(const GLushort* indices, GLsizei count, GLenum usage)
{
    glBindVertexArray(m_vao);
    // The index buffer binding is recorded in the vertex array, so the array has to be bound
    // first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(GLushort)), indices, usage);
    glBindVertexArray(0);
}

void zorvGeometryBuffer::setAttribute(GLuint location, GLint components, GLsizei stride, std::size_t offset)
{
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    glBindVertexArray(0);
}

void zorvGeometryBuffer::bind() const
{
    glBindVertexArray(m_vao);
}

void zorvGeometryBuffer::drawElements(GLenum mode, GLsizei count, std::size_t firstIndex) const
{
    glBindVertexArray(m_vao);
    // GL wants a byte offset: first index 6 becomes 12.
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(firstIndex * sizeof(GLushort)));
    glBindVertexArray(0);
}
