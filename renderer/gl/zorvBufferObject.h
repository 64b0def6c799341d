#ifndef ZORV_ZORVBUFFEROBJECT_H
#define ZORV_ZORVBUFFEROBJECT_H

#include <GL/glew.h>

// One GL buffer object (vertex or index data), created with the object and
// deleted with it. Buffers are shared between the view contexts, but the
// vertex arrays that refer to them are not: keep a buffer with the vertex
// array that reads it.
class zorvBufferObject {
public:
    // `target` is the binding point the buffer is filled through:
    // GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
    explicit zorvBufferObject(GLenum target);
    ~zorvBufferObject();

    zorvBufferObject(const zorvBufferObject&) = delete;
    zorvBufferObject& operator=(const zorvBufferObject&) = delete;
    zorvBufferObject(zorvBufferObject&& other) noexcept;
    zorvBufferObject& operator=(zorvBufferObject&& other) noexcept;

    // Binding an index buffer changes the vertex array bound at the time;
    // allocate and update unbind the vertex array first for index buffers,
    // and leave the target's binding as they found it.
    void bind() const;

    // (Re)allocates the store and fills it; `data` may be null.
    void allocate(const void* data, GLsizeiptr bytes, GLenum usage);
    // Replaces `bytes` of the store from `offset` on; a range outside the
    // allocated store is refused with a message and changes nothing.
    void update(const void* data, GLsizeiptr bytes, GLintptr offset = 0);

    GLuint name() const { return m_name; }
    GLsizeiptr size() const { return m_size; }

private:
    // Binds the buffer to its target and returns the buffer bound there
    // before, which the caller binds again.
    GLuint bindForData() const;
    void release();

    GLenum m_target;
    GLuint m_name;
    GLsizeiptr m_size;
};

#endif
