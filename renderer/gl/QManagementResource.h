#ifndef ZORV_QMANAGEMENTRESOURCE_H
#define ZORV_QMANAGEMENTRESOURCE_H

#include <GL/glew.h>

#include <iosfwd>
#include <string>

// Reads one GLSL stage from a Qt resource (or, on request, a plain file) and
// compiles it into a GL shader object in the current context. A stage that
// does not compile is fatal: the log and the source are printed and the
// program ends with status 1, because a viewer without its shaders cannot
// draw anything meaningful.
class QManagementResource {
public:
    // The GL stage enumerator itself (GL_VERTEX_SHADER, GL_GEOMETRY_SHADER,
    // GL_FRAGMENT_SHADER, GL_TESS_CONTROL_SHADER).
    using TypeOfShader = GLenum;

    QManagementResource();

    // Compiles the resource `name` (for example ":/text_vert") as the given
    // stage and returns the shader name.
    GLuint compileResourceFileShader(TypeOfShader type, std::string name);
    // The same with the source of the resource `commonName` (code that
    // several stages share, without a version line of its own) inserted
    // right after the version line of `name`. Line numbers in the compiler's
    // messages stay those of `name`.
    GLuint compileResourceFileShader(TypeOfShader type, std::string name, const std::string& commonName);

    // The same for a file on disk.
    GLuint compileFileShader(TypeOfShader type, std::string path);
    // The same for a GLSL text held in memory.
    GLuint compileSourceShader(TypeOfShader type, std::string source);

    // Reads a whole file into a new zero-terminated array that the caller
    // releases with delete[]; null for an empty or unreadable file.
    char* loadFileShader(const char* path);

    // The stage and the source last read, to `out`.
    void printSourceCode(std::ostream& out) const;

    const char* getNameTypeShader() const;
    void setNameTypeShader(TypeOfShader type);
    // The source last read; it stays valid as long as this object does.
    const char* getSourceCode() const;

private:
    static std::string readResourceSource(const std::string& name);
    static std::string withCommonCode(const std::string& source, const std::string& common);
    GLuint compileSource(TypeOfShader type);
    [[noreturn]] void reportCompileFailure() const;

    const char* m_nameTypeShader;
    // The text is kept here, not borrowed: GL copies it at glShaderSource,
    // but the failure report and printSourceCode read it afterwards.
    std::string m_source;
    GLuint m_shader;
    bool m_fromResource;
    std::string m_resourceName;
};

#endif
