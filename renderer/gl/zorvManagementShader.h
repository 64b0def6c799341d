#ifndef ZORV_ZORVMANAGEMENTSHADER_H
#define ZORV_ZORVMANAGEMENTSHADER_H

#include <GL/glew.h>

#include "vmath.h"

#include <memory>
#include <string>
#include <unordered_map>

// One GLSL program made of up to four compiled stages. A program that fails
// to link is reported and stays unusable: binding() refuses it, so a renderer
// draws nothing with it instead of drawing with whatever program was current.
// The program is deleted with the object (or when it is linked again), in
// whichever context is current then: the view contexts share programs. The
// stages added with setShader stay their maker's; the ones the fromResources
// factories compile go with the program.
//
// Uniforms are set by name through checked setters: the location is looked
// up once and kept, and a name the program does not have (misspelt, or
// optimised away by the compiler) is reported once on standard error instead
// of being silently ignored. The setters act on the current program: call
// them between binding() and releasing().
class zorvManagementShader {
public:
    static constexpr int MaxShaders = 4;

    zorvManagementShader();
    ~zorvManagementShader();

    zorvManagementShader(const zorvManagementShader&) = delete;
    zorvManagementShader& operator=(const zorvManagementShader&) = delete;
    zorvManagementShader(zorvManagementShader&& other) noexcept;
    zorvManagementShader& operator=(zorvManagementShader&& other) noexcept;

    // A linked program of the given stage resources (for example
    // ":/raytrace_vert"), compiled through QManagementResource; the variant
    // with `fragmentCommon` inserts that resource's code into the fragment
    // stage after its version line.
    static std::unique_ptr<zorvManagementShader> fromResources(const std::string& vertex, const std::string& fragment);
    static std::unique_ptr<zorvManagementShader> fromResources(const std::string& vertex, const std::string& geometry,
                                                               const std::string& fragment);
    static std::unique_ptr<zorvManagementShader>
    fromResourcesWithCommon(const std::string& vertex, const std::string& fragment, const std::string& fragmentCommon);
    // The same from the GLSL texts of the two stages, held in memory.
    static std::unique_ptr<zorvManagementShader> fromSources(const std::string& vertex, const std::string& fragment);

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

    // The location of a uniform, -1 (reported once) when the program has
    // none of that name.
    GLint uniformLocation(const std::string& name);
    bool hasUniform(const std::string& name) const;

    void setUniform(const std::string& name, int value);
    void setUniform(const std::string& name, float value);
    void setUniform(const std::string& name, const vmath::Vector2<float>& value);
    void setUniform(const std::string& name, const vmath::Vector3<float>& value);
    void setUniform(const std::string& name, const vmath::Vector4<float>& value);
    void setUniform(const std::string& name, const vmath::Matrix3<float>& value);
    // vmath matrices are column-major, as GL expects; `transpose` is for
    // matrices stored row by row (the co-registration matrices).
    void setUniform(const std::string& name, const vmath::Matrix4<float>& value, bool transpose = false);
    // `count` consecutive values (1 to 4) from `values`, a float or vecN.
    void setUniformVector(const std::string& name, const float* values, int count);
    // Sixteen values of a 4x4 matrix, column by column unless `transpose`.
    void setUniformMatrix4(const std::string& name, const float* values, bool transpose);

    // Prints the program's info log, headed by `name`, when it is not empty.
    void shaderInformation(const char* name, GLuint program);

private:
    bool link(const GLuint* shaders, int count);
    void destroy();
    // Links the added stages and deletes them: the program keeps them as
    // long as it lives.
    void linkOwnedStages();
    GLint lookUp(const std::string& name) const;

    // Locations already asked for, -1 for the names the program lacks.
    std::unordered_map<std::string, GLint> m_uniforms;

    GLuint m_shaders[MaxShaders];
    int m_count;
    GLuint m_program;
    GLint m_linkStatus;
};

#endif
