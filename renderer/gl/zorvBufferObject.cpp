/*
 * Owns one GL buffer name and fills its store without disturbing the target's binding. allocate()
 * and update() both go through bindForData(), which binds this buffer and returns the previous one
 * for them to bind again. allocate() sets the size that update() checks against, so it has to come
 * first.
 */
#include "zorvBufferObject.h"

#include "zorvRendererGlLog.h"

#include <utility>

zorvBufferObject::zorvBufferObject(GLenum target) : m_target(target), m_name(0), m_size(0)
{
    glGenBuffers(1, &m_name);
}

zorvBufferObject::~zorvBufferObject()
{
    release();
}

// The source is left with name 0, so its destructor deletes nothing.
zorvBufferObject::zorvBufferObject(zorvBufferObject&& other) noexcept
    : m_target(other.m_target), m_name(std::exchange(other.m_name, 0)), m_size(std::exchange(other.m_size, 0))
{
}

zorvBufferObject& zorvBufferObject::operator=(zorvBufferObject&& other) noexcept
{
    // Without this test, self-assignment would delete the buffer it is about to keep.
    if (this != &other) {
        release();
        m_target = other.m_target;
        m_name = std::exchange(other.m_name, 0);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void zorvBufferObject::release()
{
    if (m_name != 0) {
        glDeleteBuffers(1, &m_name);
        m_name = 0;
    }
}

void zorvBufferObject::bind() const
{
    glBindBuffer(m_target, m_name);
}

namespace {

GLenum bufferBinding(GLenum target)
{
    return target == GL_ELEMENT_ARRAY_BUFFER ? GL_ELEMENT_ARRAY_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING;
}

} // namespace

// The index buffer binding belongs to the bound vertex array: filling one
// must not re-point whatever array happens to be bound, so it is filled with
// none bound.
GLuint zorvBufferObject::bindForData() const
{
    if (m_target == GL_ELEMENT_ARRAY_BUFFER) {
        glBindVertexArray(0);
    }
    GLint previous = 0;
    // Read after the vertex array is unbound, because the index binding differs between vertex
    // arrays.
    glGetIntegerv(bufferBinding(m_target), &previous);
    bind();
    return static_cast<GLuint>(previous);
}

void zorvBufferObject::allocate(const void* data, GLsizeiptr bytes, GLenum usage)
{
    const GLuint previous = bindForData();
    glBufferData(m_target, bytes, data, usage);
    glBindBuffer(m_target, previous);
    m_size = bytes;
}

void zorvBufferObject::update(const void* data, GLsizeiptr bytes, GLintptr offset)
{
    // With a store of 100 bytes, 40 bytes at 60 fit and 41 do not. Negative values are tested
    // apart, since their sum could still pass.
    if (offset < 0 || bytes < 0 || offset + bytes > m_size) {
        qCWarning(zorvRendererGlLog, "zorvBufferObject::update -> %lld bytes at %lld do not fit a buffer of %lld bytes",
                  static_cast<long long>(bytes), static_cast<long long>(offset), static_cast<long long>(m_size));
        return;
    }
    const GLuint previous = bindForData();
    glBufferSubData(m_target, offset, bytes, data);
    glBindBuffer(m_target, previous);
}
