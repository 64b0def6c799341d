/*
 * Turns GLSL text into compiled shader objects. Whether the text comes from a Qt resource, a file
 * on disk or memory, it ends up in m_source, which compileSource hands to GL. The object remembers
 * only the latest stage: the failure report and the source accessors read the same members, and
 * each compile overwrites them. An unreadable input only logs a warning and goes on to the
 * compiler as empty text.
 */
#include "QManagementResource.h"

#include "zorvRendererGlLog.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// The results are string literals, so callers can keep the pointer without owning it. The name is
// only a label: a stage reported as "unknown" is still passed to GL unchanged.
const char* stageName(GLenum type)
{
    switch (type) {
    case GL_VERTEX_SHADER:
        return "vertex";
    case GL_FRAGMENT_SHADER:
        return "fragment";
    case GL_GEOMETRY_SHADER:
        return "geometry";
    case GL_TESS_CONTROL_SHADER:
        return "tessControl";
    default:
        return "unknown";
    }
}

void printUnableToOpen(const std::string& name)
{
    qCWarning(zorvRendererGlLog, "Unable to open file: '%s'", name.c_str());
}

} // namespace

// Makes no GL call, so an object can be created before a context is current.
QManagementResource::QManagementResource() : m_nameTypeShader(nullptr), m_shader(0), m_fromResource(false)
{
}

GLuint QManagementResource::compileResourceFileShader(TypeOfShader type, std::string name)
{
    m_fromResource = true;
    m_resourceName = std::move(name);
    m_source = readResourceSource(m_resourceName);
    return compileSource(type);
}

GLuint QManagementResource::compileResourceFileShader(TypeOfShader type, std::string name,
                                                      const std::string& commonName)
{
    m_fromResource = true;
    m_resourceName = std::move(name);
    // If the common resource cannot be read, its text is empty and the stage is compiled without
    // it, after a warning.
    m_source = withCommonCode(readResourceSource(m_resourceName), readResourceSource(commonName));
    return compileSource(type);
}

std::string QManagementResource::withCommonCode(const std::string& source, const std::string& common)
{
    // GLSL wants the version line first; the common code goes after it and
    // the #line directive numbers the rest as in the original.
    const std::size_t lineEnd = source.find('\n');
    // Without a line break there is no place after the version line, so the source is returned as
    // it is.
    if (lineEnd == std::string::npos || common.empty()) {
        return source;
    }
    // With "#version 330" as first line, the break is at index 12 and the first 13 characters go
    // ahead of the common code. The added line break keeps #line on a line of its own even if the
    // common code does not end with one.
    return source.substr(0, lineEnd + 1) + common + "\n#line 2\n" + source.substr(lineEnd + 1);
}

GLuint QManagementResource::compileFileShader(TypeOfShader type, std::string path)
{
    m_fromResource = false;
    m_resourceName = std::move(path);
    // The array comes from new[], so the array form of unique_ptr is needed to release it. A null
    // result becomes an empty source.
    const std::unique_ptr<char[]> bytes(loadFileShader(m_resourceName.c_str()));
    m_source = bytes ? std::string(bytes.get()) : std::string();
    return compileSource(type);
}

GLuint QManagementResource::compileSourceShader(TypeOfShader type, std::string source)
{
    m_fromResource = false;
    m_resourceName = "(a text in memory)";
    m_source = std::move(source);
    return compileSource(type);
}

std::string QManagementResource::readResourceSource(const std::string& name)
{
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) {
        printUnableToOpen(name);
        return {};
    }
    QByteArray bytes = file.readAll();
    file.close();
    // Text is cut at the first zero byte because GL receives it as a zero-terminated string: a
    // zero inside the common code would otherwise hide the whole stage that follows it.
    const int end = bytes.indexOf('\0');
    if (end >= 0) {
        bytes.truncate(end);
    }
    return QString::fromUtf8(bytes).toStdString();
}

char* QManagementResource::loadFileShader(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        printUnableToOpen(path);
        return nullptr;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return nullptr;
    }
    // One byte more than the file for the terminator: 5 bytes of text take an array of 6.
    char* text = new char[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), text);
    text[bytes.size()] = '\0';
    return text;
}

GLuint QManagementResource::compileSource(TypeOfShader type)
{
    // Set before compiling, because the failure report prints the stage name.
    setNameTypeShader(type);
    m_shader = glCreateShader(type);
    const char* text = m_source.c_str();
    glShaderSource(m_shader, 1, &text, nullptr);
    glCompileShader(m_shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(m_shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        // Does not return, so the success message and the return below are reached only with a
        // compiled shader.
        reportCompileFailure();
    }
    qCInfo(zorvRendererGlLog, "%s shader successfully compiled.\nFile: %s", m_nameTypeShader, m_resourceName.c_str());
    // The object keeps this name but never deletes the shader; that is left to the caller.
    return m_shader;
}

void QManagementResource::reportCompileFailure() const
{
    GLint length = 0;
    glGetShaderiv(m_shader, GL_INFO_LOG_LENGTH, &length);
    // The buffer has at least one zero byte, so a log length of 0 prints as an empty string.
    std::vector<char> log(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    glGetShaderInfoLog(m_shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    // One message, so that the compiler's log and the source stay together.
    qCCritical(zorvRendererGlLog,
               "Failed to compile %s shader - Filename: %s\nShader compilation failed: %s\nSource: \n%s",
               m_nameTypeShader, m_resourceName.c_str(), log.data(), m_source.c_str());
    // Destructors of objects on the stack do not run on this way out.
    std::exit(1);
}

void QManagementResource::printSourceCode(std::ostream& out) const
{
    // The stage name is null until a stage has been set, and a null pointer must not be streamed.
    out << "***Printing source " << (m_nameTypeShader ? m_nameTypeShader : "") << " shader***" << std::endl
        << m_source << std::endl;
}

const char* QManagementResource::getNameTypeShader() const
{
    return m_nameTypeShader;
}

void QManagementResource::setNameTypeShader(TypeOfShader type)
{
    m_nameTypeShader = stageName(type);
}

// The next compile replaces m_source, so fetch the pointer again after each one.
const char* QManagementResource::getSourceCode() const
{
    return m_source.c_str();
}
