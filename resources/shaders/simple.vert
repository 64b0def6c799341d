#version 330

// The slice quad: model-space corners carrying their 3D texture coordinates.
layout(location = 0) in vec4 position;
layout(location = 1) in vec3 texCoord;

uniform mat4 mvp_matrix;
uniform vec4 scaleFactors;

out vec3 TexCoord;

void main()
{
    TexCoord = texCoord;
    gl_Position = mvp_matrix * position;
}
