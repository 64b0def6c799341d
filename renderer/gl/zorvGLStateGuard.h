#ifndef ZORV_ZORVGLSTATEGUARD_H
#define ZORV_ZORVGLSTATEGUARD_H

#include <GL/glew.h>

#include <array>
#include <vector>

// The GL state one drawing pass needs, set through the guard and put back as
// it was when the guard goes out of scope. A pass thus neither depends on
// what the previous pass left enabled nor leaves its own settings to the
// next one. Only what the pass sets is read and restored; everything is
// read back at the first change, so nesting guards works.
class zorvGLStateGuard {
public:
    zorvGLStateGuard() = default;
    ~zorvGLStateGuard();

    zorvGLStateGuard(const zorvGLStateGuard&) = delete;
    zorvGLStateGuard& operator=(const zorvGLStateGuard&) = delete;

    // GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, ... for the rest of the pass.
    void enable(GLenum capability);
    void disable(GLenum capability);
    void blendFunc(GLenum source, GLenum destination);
    void cullFace(GLenum face);
    void depthFunc(GLenum function);
    void depthMask(bool write);
    void viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    // x, y, width, height.
    void viewport(const std::array<int, 4>& box);
    // The box GL_SCISSOR_TEST, enabled apart, keeps drawing and clearing
    // to.
    void scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void scissor(const std::array<int, 4>& box);
    // For both faces: core profiles know no other.
    void polygonMode(GLenum mode);
    void pointSize(float size);
    // Binds `framebuffer` for drawing and reading.
    void bindFramebuffer(GLuint framebuffer);
    // Binds `read` for reading and `draw` for drawing, as a blit takes them.
    void bindFramebuffers(GLuint read, GLuint draw);
    // The colour buffer glReadPixels reads (GL_BACK, GL_COLOR_ATTACHMENT0,
    // ...) of the framebuffer bound for reading: a setting of that
    // framebuffer's own, put back on it whatever is bound at the end.
    void readBuffer(GLenum buffer);
    // The values glClear writes.
    void clearColor(float red, float green, float blue, float alpha);
    void clearDepth(double depth);
    // GL_PACK_ALIGNMENT or GL_UNPACK_ALIGNMENT, ... for the transfers of
    // the pass.
    void pixelStore(GLenum name, GLint value);
    // Binds texture `name` (0 for none) to `target` (GL_TEXTURE_1D, 2D or
    // 3D) on texture unit `unit` (0 for GL_TEXTURE0), which stays active for
    // the rest of the pass; the unit's binding found and the unit active
    // before are put back.
    void bindTexture(int unit, GLenum target, GLuint name);

private:
    struct Capability {
        GLenum name;
        GLboolean wasEnabled;
    };

    void setCapability(GLenum capability, bool enabled);
    void saveFramebuffers();
    void restoreReadBuffers() const;

    std::vector<Capability> m_capabilities;
    bool m_blendSaved = false;
    std::array<GLint, 4> m_blend{};
    bool m_cullFaceSaved = false;
    GLint m_cullFace = GL_BACK;
    bool m_depthFuncSaved = false;
    GLint m_depthFunc = GL_LESS;
    bool m_depthMaskSaved = false;
    GLboolean m_depthMask = GL_TRUE;
    bool m_viewportSaved = false;
    std::array<GLint, 4> m_viewport{};
    bool m_scissorSaved = false;
    std::array<GLint, 4> m_scissor{};
    bool m_polygonModeSaved = false;
    // Front and back, as GL reports them.
    std::array<GLint, 2> m_polygonMode{};
    bool m_pointSizeSaved = false;
    GLfloat m_pointSize = 1.0f;
    bool m_framebufferSaved = false;
    GLint m_drawFramebuffer = 0;
    GLint m_readFramebuffer = 0;
    struct ReadBuffer {
        GLint framebuffer;
        GLint buffer;
    };
    std::vector<ReadBuffer> m_readBuffers;
    bool m_clearColorSaved = false;
    std::array<GLfloat, 4> m_clearColor{};
    bool m_clearDepthSaved = false;
    GLdouble m_clearDepth = 1.0;
    struct PixelStore {
        GLenum name;
        GLint value;
    };
    std::vector<PixelStore> m_pixelStores;
    bool m_activeTextureSaved = false;
    GLint m_activeTexture = GL_TEXTURE0;
    struct TextureBinding {
        int unit;
        GLenum target;
        GLint name;
    };
    std::vector<TextureBinding> m_textures;
};

#endif
