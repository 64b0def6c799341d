/*
 * Builds GLSL programs from compiled stages and sets their uniforms by name. The factories compile
 * each stage, hand it to setShader and finish in linkOwnedStages, while a caller with stages of
 * its own uses a linking overload; both ways end in link(), which replaces the program and records
 * the link status. That status gates binding() and lookUp(), so a failed program is neither made
 * current nor asked for locations. The setters go through uniformLocation(), whose cache each link
 * empties, and skip the GL call for a location of -1.
 */
#include "zorvManagementShader.h"

#include "QManagementResource.h"
#include "zorvRendererGlLog.h"

#include <algorithm>
#include <utility>
#include <vector>

zorvManagementShader::zorvManagementShader() : m_shaders{0, 0, 0, 0}, m_count(0), m_program(0), m_linkStatus(GL_FALSE)
{
}

zorvManagementShader::~zorvManagementShader()
{
    destroy();
}

// The object owns its program, so the name is swapped for 0 in other; otherwise both destructors
// would delete the same program. The stage names are plain numbers and are copied.
zorvManagementShader::zorvManagementShader(zorvManagementShader&& other) noexcept
    : m_uniforms(std::move(other.m_uniforms))
    , m_count(other.m_count)
    , m_program(std::exchange(other.m_program, 0))
    , m_linkStatus(std::exchange(other.m_linkStatus, GL_FALSE))
{
    std::copy(std::begin(other.m_shaders), std::end(other.m_shaders), m_shaders);
}

zorvManagementShader& zorvManagementShader::operator=(zorvManagementShader&& other) noexcept
{
    // Without this test a self-assignment would delete the program in destroy() and then keep 0 as
    // its name.
    if (this != &other) {
        destroy();
        m_uniforms = std::move(other.m_uniforms);
        std::copy(std::begin(other.m_shaders), std::end(other.m_shaders), m_shaders);
        m_count = other.m_count;
        m_program = std::exchange(other.m_program, 0);
        m_linkStatus = std::exchange(other.m_linkStatus, GL_FALSE);
    }
    return *this;
}

void zorvManagementShader::destroy()
{
    // GL defers the deletion of a program that is still current until it no longer is. Zeroing the
    // name makes a second call do nothing; m_linkStatus is left as it was, and link() and the move
    // assignment set it afterwards.
    if (m_program != 0) {
        glDeleteProgram(m_program);
        m_program = 0;
    }
}

void zorvManagementShader::linkOwnedStages()
{
    // The stages must be attached before they are deleted: glDeleteShader only flags an attached
    // shader, and GL frees it when the program goes. Deleted first, the names would be invalid by
    // the time link() attaches them. The link result is dropped here, so the factories return an
    // object even after a failure, and a caller learns of it from binding().
    linking();
    for (int i = 0; i < m_count; ++i) {
        glDeleteShader(m_shaders[i]);
    }
}

std::unique_ptr<zorvManagementShader> zorvManagementShader::fromResources(const std::string& vertex,
                                                                          const std::string& fragment)
{
    return fromResourcesWithCommon(vertex, fragment, std::string());
}

std::unique_ptr<zorvManagementShader>
zorvManagementShader::fromResources(const std::string& vertex, const std::string& geometry, const std::string& fragment)
{
    auto program = std::make_unique<zorvManagementShader>();
    for (const auto& stage :
         {std::make_pair(GLenum(GL_VERTEX_SHADER), &vertex), std::make_pair(GLenum(GL_GEOMETRY_SHADER), &geometry),
          std::make_pair(GLenum(GL_FRAGMENT_SHADER), &fragment)}) {
        QManagementResource loader;
        program->setShader(loader.compileResourceFileShader(stage.first, *stage.second));
    }
    program->linkOwnedStages();
    return program;
}

std::unique_ptr<zorvManagementShader> zorvManagementShader::fromResourcesWithCommon(const std::string& vertex,
                                                                                    const std::string& fragment,
                                                                                    const std::string& fragmentCommon)
{
    auto program = std::make_unique<zorvManagementShader>();
    QManagementResource vertexLoader;
    program->setShader(vertexLoader.compileResourceFileShader(GL_VERTEX_SHADER, vertex));
    QManagementResource fragmentLoader;
    program->setShader(fragmentCommon.empty()
                           ? fragmentLoader.compileResourceFileShader(GL_FRAGMENT_SHADER, fragment)
                           : fragmentLoader.compileResourceFileShader(GL_FRAGMENT_SHADER, fragment, fragmentCommon));
    program->linkOwnedStages();
    return program;
}

std::unique_ptr<zorvManagementShader> zorvManagementShader::fromSources(const std::string& vertex,
                                                                        const std::string& fragment)
{
    auto program = std::make_unique<zorvManagementShader>();
    QManagementResource vertexCompiler;
    program->setShader(vertexCompiler.compileSourceShader(GL_VERTEX_SHADER, vertex));
    QManagementResource fragmentCompiler;
    program->setShader(fragmentCompiler.compileSourceShader(GL_FRAGMENT_SHADER, fragment));
    program->linkOwnedStages();
    return program;
}

void zorvManagementShader::setShader(GLuint shader)
{
    // m_count is both the number of stages and the next free slot: the fourth stage goes into
    // m_shaders[3], and a fifth leaves the array and the count untouched.
    if (m_count >= MaxShaders) {
        qCWarning(zorvRendererGlLog,
                  "zorvManagementShader::setShader -> a program holds at most %d shaders; shader %u is not added",
                  MaxShaders, shader);
        return;
    }
    m_shaders[m_count++] = shader;
}

bool zorvManagementShader::linking()
{
    return link(m_shaders, m_count);
}

bool zorvManagementShader::linking(GLuint s1)
{
    const GLuint shaders[] = {s1};
    return link(shaders, 1);
}

bool zorvManagementShader::linking(GLuint s1, GLuint s2)
{
    const GLuint shaders[] = {s1, s2};
    return link(shaders, 2);
}

bool zorvManagementShader::linking(GLuint s1, GLuint s2, GLuint s3)
{
    const GLuint shaders[] = {s1, s2, s3};
    return link(shaders, 3);
}

bool zorvManagementShader::linking(GLuint s1, GLuint s2, GLuint s3, GLuint s4)
{
    const GLuint shaders[] = {s1, s2, s3, s4};
    return link(shaders, 4);
}

bool zorvManagementShader::link(const GLuint* shaders, int count)
{
    // Locations belong to one link of one program, so the old ones, including the -1 entries, must
    // not answer for the new program.
    m_uniforms.clear();
    destroy();
    m_program = glCreateProgram();
    for (int i = 0; i < count; ++i) {
        glAttachShader(m_program, shaders[i]);
    }
    glLinkProgram(m_program);
    // glGetProgramiv writes nothing when it fails, for example for program 0 after a failed
    // glCreateProgram, so the status starts as a failure.
    m_linkStatus = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &m_linkStatus);
    if (m_linkStatus == GL_TRUE) {
        return true;
    }
    shaderInformation("Linking", m_program);
    qCWarning(zorvRendererGlLog, "Failed to link shader program.");
    return false;
}

bool zorvManagementShader::binding()
{
    // A name other than 0 is not enough, as a failed link leaves one behind. On false the program
    // current before stays current, so the caller has to skip its drawing.
    if (m_program == 0 || m_linkStatus != GL_TRUE) {
        return false;
    }
    glUseProgram(m_program);
    return true;
}

void zorvManagementShader::releasing()
{
    glUseProgram(0);
}

GLuint zorvManagementShader::getProgram() const
{
    return m_program;
}

void zorvManagementShader::shaderInformation(const char* name, GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports counts the closing zero, so 0 means no log. A log of one byte holds
    // just that zero and is dropped by the test after the read, because written leaves the zero
    // out.
    if (length < 1) {
        return;
    }
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, log.data());
    if (written >= 1 && log[0] != '\0') {
        qCWarning(zorvRendererGlLog, "%s Information \n%s", name, log.data());
    }
}

GLint zorvManagementShader::lookUp(const std::string& name) const
{
    if (m_program == 0 || m_linkStatus != GL_TRUE) {
        return -1;
    }
    return glGetUniformLocation(m_program, name.c_str());
}

GLint zorvManagementShader::uniformLocation(const std::string& name)
{
    const auto known = m_uniforms.find(name);
    if (known != m_uniforms.end()) {
        return known->second;
    }
    const GLint location = lookUp(name);
    if (location < 0) {
        qCWarning(zorvRendererGlLog, "zorvManagementShader::uniformLocation -> program %u has no uniform \"%s\"",
                  m_program, name.c_str());
    }
    // A location of -1 is stored as well, so a missing name costs one query and one warning per
    // link, even when it is set every frame.
    m_uniforms.emplace(name, location);
    return location;
}

bool zorvManagementShader::hasUniform(const std::string& name) const
{
    // Asks the cache first but adds nothing to it and prints nothing, so a uniform that only some
    // programs have can be probed without a warning.
    const auto known = m_uniforms.find(name);
    return (known != m_uniforms.end() ? known->second : lookUp(name)) >= 0;
}

void zorvManagementShader::setUniform(const std::string& name, int value)
{
    // Integers need glUniform1i: GL rejects the float calls for int and sampler uniforms, and a
    // sampler is given its texture unit this way.
    const GLint location = uniformLocation(name);
    if (location >= 0) {
        glUniform1i(location, value);
    }
}

void zorvManagementShader::setUniform(const std::string& name, float value)
{
    setUniformVector(name, &value, 1);
}

void zorvManagementShader::setUniform(const std::string& name, const vmath::Vector2<float>& value)
{
    const float values[2] = {value.x, value.y};
    setUniformVector(name, values, 2);
}

void zorvManagementShader::setUniform(const std::string& name, const vmath::Vector3<float>& value)
{
    const float values[3] = {value.x, value.y, value.z};
    setUniformVector(name, values, 3);
}

void zorvManagementShader::setUniform(const std::string& name, const vmath::Vector4<float>& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    setUniformVector(name, values, 4);
}

void zorvManagementShader::setUniform(const std::string& name, const vmath::Matrix3<float>& value)
{
    const GLint location = uniformLocation(name);
    if (location >= 0) {
        glUniformMatrix3fv(location, 1, GL_FALSE, value.data);
    }
}

void zorvManagementShader::setUniform(const std::string& name, const vmath::Matrix4<float>& value, bool transpose)
{
    setUniformMatrix4(name, value.data, transpose);
}

void zorvManagementShader::setUniformVector(const std::string& name, const float* values, int count)
{
    const GLint location = uniformLocation(name);
    if (location < 0) {
        return;
    }
    switch (count) {
    case 1:
        glUniform1fv(location, 1, values);
        break;
    case 2:
        glUniform2fv(location, 1, values);
        break;
    case 3:
        glUniform3fv(location, 1, values);
        break;
    case 4:
        glUniform4fv(location, 1, values);
        break;
    default:
        // Unlike a missing name, a wrong count is reported at each call; the uniform keeps its
        // value.
        qCWarning(zorvRendererGlLog,
                  "zorvManagementShader::setUniformVector -> %d components for \"%s\"; a vector has 1 to 4", count,
                  name.c_str());
        break;
    }
}

void zorvManagementShader::setUniformMatrix4(const std::string& name, const float* values, bool transpose)
{
    const GLint location = uniformLocation(name);
    if (location >= 0) {
        // With transpose, values[3] is the last element of the first row; without it, the last of
        // the first column.
        glUniformMatrix4fv(location, 1, transpose ? GL_TRUE : GL_FALSE, values);
    }
}
