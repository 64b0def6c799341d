#ifndef ZORV_ZORVTEXTURE_H
#define ZORV_ZORVTEXTURE_H

#include <GL/glew.h>

#include <array>

// One GL texture name of a renderer's own (the shared volume and
// transfer-function textures belong to zorvOpenGLSharedTextureManager),
// created with the object and deleted with it.
class zorvTexture {
public:
    // `target`: GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_3D.
    explicit zorvTexture(GLenum target);
    // Takes over a texture name made elsewhere (0 holds nothing).
    zorvTexture(GLenum target, GLuint adopted);
    ~zorvTexture();

    zorvTexture(const zorvTexture&) = delete;
    zorvTexture& operator=(const zorvTexture&) = delete;
    zorvTexture(zorvTexture&& other) noexcept;
    zorvTexture& operator=(zorvTexture&& other) noexcept;

    // Binds the texture to its target on the active unit; a pass binds the
    // textures it samples through its zorvGLStateGuard (bindTexture), which
    // puts the units' bindings back.
    void bind() const;
    // Leaves the target on the active unit without a texture.
    void unbind() const;
    // Makes `unit` (0 for GL_TEXTURE0) active.
    static void activateUnit(int unit);

    // Binds the texture and sets its filters and its wrap on every axis the
    // target has.
    void setSampling(GLenum filter, GLenum wrap) const;
    // Sets the filters of a texture this object does not hold (one of the
    // shared textures) and leaves its target unbound on the active unit.
    static void setFilter(GLenum target, GLuint name, GLenum filter);

    // Binds the texture and defines its level 0 as `size` texels along the
    // axes its target has (the others are not read) of `internalFormat`,
    // from `pixels` in `format` and `type` (null: left undefined), read at
    // the unpack alignment in force.
    void setImage(GLint internalFormat, const std::array<int, 3>& size, GLenum format, GLenum type,
                  const void* pixels) const;

    GLuint name() const { return m_name; }
    GLenum target() const { return m_target; }

    // Hands the name to the caller, who deletes it; the object then holds
    // none.
    GLuint release();

private:
    void destroy();

    GLenum m_target;
    GLuint m_name;
};

#endif
