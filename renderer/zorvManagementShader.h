#ifndef ZORV_ZORVMANAGEMENTSHADER_H
#define ZORV_ZORVMANAGEMENTSHADER_H

#include <GL/glew.h>

// One GLSL program made of up to four compiled stages. A program that fails
// to link is reported and stays unusable: binding() refuses it, so a renderer
// draws nothing with it instead of drawing with whatever program was current.
// The shaders and the program live as long as the GL objects they are shared
// with, so neither is deleted here.
class zorvManagementShader {
public:
    static constexpr int MaxShaders = 4;

    zorvManagementShader();

    // Adds a stage; stages are attached in the order they were added. A fifth
    // stage is refused with a message on standard error.
    void setShader(GLuint shader);

    // Creates the program, attaches the added stages and links it.
    bool linking();
    // The same with the given stages instead of the added ones.
    bool linking(GLuint s1);
    bool linking(GLuint s1, GLuint s2);
    bool linking(GLuint s1, GLuint s2, GLuint s3);
    bool linking(GLuint s1, GLuint s2, GLuint s3, GLuint s4);

    // Makes the program current; false (and no GL call) when it was never
    // linked or did not link.
    bool binding();
    void releasing();

    GLuint getProgram() const;

    // Prints the program's info log, headed by `name`, when it is not empty.
    void shaderInformation(const char* name, GLuint program);

private:
    bool link(const GLuint* shaders, int count);

    GLuint m_shaders[MaxShaders];
    int m_count;
    GLuint m_program;
    GLint m_linkStatus;
};

#endif
