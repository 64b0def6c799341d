/*
 * Collects compiled stages, links them into a program and makes that program current for drawing.
 * The linking() overloads all end in link(), which records the link status; binding() consults
 * that status before it touches GL. Stages come either from setShader() or straight from the
 * arguments, never from both in one call.
 */
#include "zorvManagementShader.h"

#include <iostream>
#include <vector>

zorvManagementShader::zorvManagementShader()
    : m_shaders{0, 0, 0, 0}, m_count(0), m_program(0), m_linkStatus(GL_FALSE)
{
}

void zorvManagementShader::setShader(GLuint shader)
{
    if (m_count >= MaxShaders) {
        std::cerr << "zorvManagementShader::setShader -> a program holds at most " << MaxShaders
                  << " shaders; shader " << shader << " is not added" << std::endl;
        return;
    }
    m_shaders[m_count++] = shader;
}

bool zorvManagementShader::linking() { return link(m_shaders, m_count); }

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
    m_program = glCreateProgram();
    for (int i = 0; i < count; ++i) {
        glAttachShader(m_program, shaders[i]);
    }
    glLinkProgram(m_program);
    // Cleared before the query, so that a query that writes nothing counts as not linked and
    // binding() keeps refusing.
    m_linkStatus = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &m_linkStatus);
    if (m_linkStatus == GL_TRUE) {
        return true;
    }
    shaderInformation("Linking", m_program);
    std::cerr << "Failed to link shader program." << std::endl;
    return false;
}

bool zorvManagementShader::binding()
{
    // Both tests are needed: a program that failed to link still has a nonzero name.
    if (m_program == 0 || m_linkStatus != GL_TRUE) {
        return false;
    }
    glUseProgram(m_program);
    return true;
}

void zorvManagementShader::releasing() { glUseProgram(0); }

GLuint zorvManagementShader::getProgram() const { return m_program; }

void zorvManagementShader::shaderInformation(const char* name, GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        return;
    }
    // The reported length includes the terminating zero. The extra zeroed byte keeps the text
    // terminated in any case, as it is printed as a C string.
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, log.data());
    // Some drivers report a length of 1 for an empty log; nothing is printed then.
    if (written >= 1 && log[0] != '\0') {
        std::cerr << name << " Information \n" << log.data() << std::endl;
    }
}
