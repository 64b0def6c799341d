/*
 * Owns one GL vertex array and records in it where attributes and indices are read from.
 * Attributes and indices are set up first; a draw then only has to bind the array, issue the call
 * and unbind it. Moving passes the name on and leaves 0, which release() skips.
 */
#include "zorvVertexArray.h"

#include "zorvBufferObject.h"

#include <utility>

namespace {

// With a buffer bound, GL takes the pointer argument as a byte offset into that buffer.
const void* byteOffset(std::size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

// The array buffer binding is no part of a vertex array: an attribute set
// through it puts back the buffer found there.
GLuint arrayBuffer()
{
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

} // namespace

zorvVertexArray::zorvVertexArray() : m_name(0)
{
    glGenVertexArrays(1, &m_name);
}

zorvVertexArray::~zorvVertexArray()
{
    release();
}

zorvVertexArray::zorvVertexArray(zorvVertexArray&& other) noexcept : m_name(std::exchange(other.m_name, 0))
{
}

zorvVertexArray& zorvVertexArray::operator=(zorvVertexArray&& other) noexcept
{
    if (this != &other) {
        release();
        m_name = std::exchange(other.m_name, 0);
    }
    return *this;
}

void zorvVertexArray::release()
{
    if (m_name != 0) {
        glDeleteVertexArrays(1, &m_name);
        m_name = 0;
    }
}

void zorvVertexArray::setAttribute(zorvAttributeLocation location, const zorvBufferObject& buffer, GLint components,
                                   GLsizei stride, std::size_t offset)
{
    // The order matters: the vertex array must be bound to record the attribute, and the pointer
    // call captures the array buffer bound at that moment. Putting the previous buffer back
    // afterwards therefore leaves the attribute alone.
    const GLuint previous = arrayBuffer();
    bind();
    glBindBuffer(GL_ARRAY_BUFFER, buffer.name());
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride, byteOffset(offset));
    unbind();
    glBindBuffer(GL_ARRAY_BUFFER, previous);
}

void zorvVertexArray::setIntegerAttribute(zorvAttributeLocation location, const zorvBufferObject& buffer,
                                          GLint components, GLenum type, GLsizei stride, std::size_t offset)
{
    const GLuint previous = arrayBuffer();
    bind();
    glBindBuffer(GL_ARRAY_BUFFER, buffer.name());
    glEnableVertexAttribArray(location);
    glVertexAttribIPointer(location, components, type, stride, byteOffset(offset));
    unbind();
    glBindBuffer(GL_ARRAY_BUFFER, previous);
}

void zorvVertexArray::setIndices(const zorvBufferObject& indices)
{
    bind();
    // Unlike the array buffer, the index buffer binding is part of the vertex array, so it stays
    // recorded after unbind().
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.name());
    unbind();
}

void zorvVertexArray::bind() const
{
    glBindVertexArray(m_name);
}

void zorvVertexArray::unbind()
{
    glBindVertexArray(0);
}

void zorvVertexArray::drawElements(GLenum mode, GLsizei count, std::size_t firstIndex) const
{
    bind();
    // The offset is in bytes: a firstIndex of 6 starts at byte 12.
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, byteOffset(firstIndex * sizeof(GLushort)));
    unbind();
}

void zorvVertexArray::drawArrays(GLenum mode, GLint first, GLsizei count) const
{
    bind();
    glDrawArrays(mode, first, count);
    unbind();
}
