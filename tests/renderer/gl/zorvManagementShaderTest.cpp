/*
 * Follows shader stages from resource file to usable program, and checks what happens when a step
 * fails. QManagementResource loads and compiles a stage; zorvManagementShader collects the stages
 * through setShader, creates the program in linking and makes it current in binding. The two kinds
 * of failure differ: a link that fails is logged and leaves the object unusable, while a missing
 * or broken source ends the process. The latter is therefore tested in a child process.
 */
#include "GLTestHarness.h"

#include "QManagementResource.h"
#include "QtLogCapture.h"
#include "zorvManagementShader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zorvtest::GLTest;

GLint currentProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

class ShaderResources : public GLTest {
protected:
    // The capture lives only for this call, and its text is copied to lastReport, which the next
    // call overwrites. A caller that wants the report has to look at it before compiling another
    // stage.
    GLuint compile(QManagementResource::TypeOfShader type, const std::string& name)
    {
        QManagementResource resource;
        const QtLogCapture log("zorv.renderer.gl");
        const GLuint shader = resource.compileResourceFileShader(type, name);
        lastReport = log.text();
        return shader;
    }

    std::string lastReport;
};

TEST_F(ShaderResources, TextStagesCompileFromTheirResourcesAndLinkInStageOrder)
{
    struct Stage {
        GLenum type;
        const char* name;
        const char* stageName;
    };
    const Stage stages[] = {{GL_VERTEX_SHADER, ":/text_vert", "vertex"},
                            {GL_GEOMETRY_SHADER, ":/text_geom", "geometry"},
                            {GL_FRAGMENT_SHADER, ":/text_frag", "fragment"}};
    zorvManagementShader program;
    for (const Stage& stage : stages) {
        const GLuint shader = compile(stage.type, stage.name);
        ASSERT_NE(shader, 0u) << stage.name;
        GLint type = 0;
        glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        EXPECT_EQ(static_cast<GLenum>(type), stage.type);
        EXPECT_EQ(lastReport,
                  std::string(stage.stageName) + " shader successfully compiled.\nFile: " + stage.name + "\n");
        program.setShader(shader);
    }
    // Collecting stages creates no program yet; the name stays 0 until linking.
    EXPECT_EQ(program.getProgram(), 0u);
    ASSERT_TRUE(program.linking());
    ASSERT_NE(program.getProgram(), 0u);
    GLint attached = 0;
    glGetProgramiv(program.getProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 3);

    EXPECT_TRUE(program.binding());
    EXPECT_EQ(currentProgram(), static_cast<GLint>(program.getProgram()));
    program.releasing();
    EXPECT_EQ(currentProgram(), 0);
}

TEST_F(ShaderResources, SourceTextOutlivesTheCompilation)
{
    QManagementResource resource;
    resource.compileResourceFileShader(GL_FRAGMENT_SHADER, ":/crlf_frag");
    const std::string source = resource.getSourceCode();
    // rfind limited to position 0 is a test for the beginning of the text. The expected \r\n shows
    // that the line endings of the resource are kept as they are.
    EXPECT_EQ(source.rfind("#version 330\r\n", 0), 0u) << source;
    EXPECT_NE(source.find("FragColor = vec4(0.0, 1.0, 0.0, 1.0);"), std::string::npos);
    EXPECT_STREQ(resource.getNameTypeShader(), "fragment");
}

TEST_F(ShaderResources, NeverLinkedProgramIsNotBound)
{
    zorvManagementShader program;
    const GLint before = currentProgram();
    EXPECT_FALSE(program.binding());
    EXPECT_EQ(currentProgram(), before);
}

TEST_F(ShaderResources, FailedLinkReportsAndLeavesTheProgramUnusable)
{
    zorvtest::FullscreenQuad quad;
    // A second, working program is needed so that something is current when the failed one is
    // tried.
    const auto other = zorvManagementShader::fromSources(
        "#version 330\nlayout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n",
        "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");

    zorvManagementShader program;
    // This stage has to compile, since a compile failure would end the process. The error appears
    // only at link time, where a vertex stage needs a main.
    program.setShader(compile(GL_VERTEX_SHADER, ":/no_main_vert"));
    const QtLogCapture log("zorv.renderer.gl", QtWarningMsg);
    EXPECT_FALSE(program.linking());
    const std::string errors = log.text();
    EXPECT_NE(errors.find("Linking Information \n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Failed to link shader program.\n"), std::string::npos) << errors;

    ASSERT_TRUE(other->binding());
    EXPECT_FALSE(program.binding());
    EXPECT_EQ(currentProgram(), static_cast<GLint>(other->getProgram()))
        << "a failed program must not replace the current one";
    other->releasing();
}

TEST_F(ShaderResources, FifthStageIsRefused)
{
    zorvManagementShader program;
    // Plain numbers take the place of compiled shaders, because the test stops before linking.
    // Four of them fill the program, so the next one is refused.
    for (GLuint shader = 1; shader <= 4; ++shader)
        program.setShader(shader);
    const QtLogCapture log("zorv.renderer.gl", QtWarningMsg);
    program.setShader(5);
    EXPECT_NE(log.text().find("at most 4 shaders"), std::string::npos);
}

// A stage that does not compile ends the program with status 1 after the
// compiler's report, which Qt's handler writes to standard error as the
// program ends; the child process gets its own GL context.
class ShaderResourcesDeathTest : public ShaderResources {
protected:
    void SetUp() override
    {
        // In this style the child starts the test binary anew and comes through SetUp itself,
        // where a plain fork would carry on with the parent's state. It has to be chosen before
        // EXPECT_EXIT runs.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ShaderResources::SetUp();
    }
};

TEST_F(ShaderResourcesDeathTest, BrokenSourceEndsTheProgramWithItsLog)
{
    // The last argument is a regular expression matched against the child's standard error. The .+
    // stands for the compiler's message, whose wording depends on the driver.
    EXPECT_EXIT(
        {
            QManagementResource resource;
            resource.compileResourceFileShader(GL_FRAGMENT_SHADER, ":/broken_frag");
        },
        testing::ExitedWithCode(1),
        "zorv.renderer.gl: Failed to compile fragment shader - Filename: :/broken_frag\n"
        "Shader compilation failed: .+\nSource: \n#version 330");
}

TEST_F(ShaderResourcesDeathTest, MissingResourceEndsTheProgram)
{
    // Both messages are expected in this order: the file that could not be opened is reported
    // first, then the compilation that failed because of it.
    EXPECT_EXIT(
        {
            QManagementResource resource;
            resource.compileResourceFileShader(GL_VERTEX_SHADER, ":/no_such_vert");
        },
        testing::ExitedWithCode(1),
        "zorv.renderer.gl: Unable to open file: ':/no_such_vert'\n"
        "zorv.renderer.gl: Failed to compile vertex shader - Filename: :/no_such_vert");
}

} // namespace

TEST_F(ShaderResources, RayCastingStagesCompileWithTheirCommonCodeAfterTheVersionLine)
{
    for (const char* name : {":/raytrace_with_planar_clipping_frag", ":/raytrace_crop_frag"}) {
        QManagementResource resource;
        // The third argument names a second resource, whose text is inserted into the stage before
        // it is compiled.
        const GLuint shader = resource.compileResourceFileShader(GL_FRAGMENT_SHADER, name, ":/raytrace_common_frag");
        EXPECT_NE(shader, 0u) << name;
        const std::string source = resource.getSourceCode();
        // GLSL wants #version ahead of any other code, so the common part has to go in after that
        // line. It also has to come before main, because a function must be declared before it is
        // called.
        EXPECT_EQ(source.rfind("#version 330\n", 0), 0u) << name;
        const std::size_t common = source.find("void composite(");
        const std::size_t own = source.find("void main()");
        ASSERT_NE(common, std::string::npos) << name;
        ASSERT_NE(own, std::string::npos) << name;
        EXPECT_LT(common, own) << name;
        // Starting the search at 1 skips the directive at position 0, so any further hit would
        // mean that the inserted text brought its own.
        EXPECT_EQ(source.find("#version", 1), std::string::npos) << name;
    }
}
