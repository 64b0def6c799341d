/*
 * Ties a GL texture name to one owning object, which deletes it on destruction or when another
 * texture is moved in. Moving or releasing leaves 0 behind, and 0 marks an object that owns
 * nothing. The calls that define or sample the image bind the texture first and leave it bound on
 * the active unit, so the caller chooses the unit beforehand.
 */
#include "zorvTexture.h"

#include <utility>

zorvTexture::zorvTexture(GLenum target) : m_target(target), m_name(0)
{
    // This only reserves a name; the texture takes its dimensionality from the first bind to
    // m_target.
    glGenTextures(1, &m_name);
}

zorvTexture::zorvTexture(GLenum target, GLuint adopted) : m_target(target), m_name(adopted)
{
}

zorvTexture::~zorvTexture()
{
    destroy();
}

zorvTexture::zorvTexture(zorvTexture&& other) noexcept
    : m_target(other.m_target), m_name(std::exchange(other.m_name, 0))
{
}

zorvTexture& zorvTexture::operator=(zorvTexture&& other) noexcept
{
    // Without this test, moving an object into itself would delete its own texture.
    if (this != &other) {
        destroy();
        m_target = other.m_target;
        m_name = std::exchange(other.m_name, 0);
    }
    return *this;
}

void zorvTexture::destroy()
{
    if (m_name != 0) {
        glDeleteTextures(1, &m_name);
        m_name = 0;
    }
}

GLuint zorvTexture::release()
{
    return std::exchange(m_name, 0);
}

void zorvTexture::bind() const
{
    glBindTexture(m_target, m_name);
}

void zorvTexture::unbind() const
{
    glBindTexture(m_target, 0);
}

void zorvTexture::activateUnit(int unit)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
}

void zorvTexture::setSampling(GLenum filter, GLenum wrap) const
{
    bind();
    // GL's default minifying filter reads mipmaps, and setImage() defines level 0 alone: with that
    // default the texture would be incomplete.
    glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(m_target, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    if (m_target != GL_TEXTURE_1D) {
        glTexParameteri(m_target, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    }
    if (m_target == GL_TEXTURE_3D) {
        glTexParameteri(m_target, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrap));
    }
}

void zorvTexture::setFilter(GLenum target, GLuint name, GLenum filter)
{
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glBindTexture(target, 0);
}

void zorvTexture::setImage(GLint internalFormat, const std::array<int, 3>& size, GLenum format, GLenum type,
                           const void* pixels) const
{
    bind();
    switch (m_target) {
    case GL_TEXTURE_1D:
        glTexImage1D(m_target, 0, internalFormat, size[0], 0, format, type, pixels);
        break;
    case GL_TEXTURE_3D:
        glTexImage3D(m_target, 0, internalFormat, size[0], size[1], size[2], 0, format, type, pixels);
        break;
    // Targets other than 1D and 3D are defined as 2D.
    default:
        glTexImage2D(m_target, 0, internalFormat, size[0], size[1], 0, format, type, pixels);
        break;
    }
}
