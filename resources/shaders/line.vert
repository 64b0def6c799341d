#version 330

// The reslicing plane's trace follows the view's zoom, rotation and move.
layout(location = 0) in vec4 position;

uniform mat4 mvp_matrix;
uniform vec4 color;

out vec4 Color;

void main()
{
    Color = color;
    gl_Position = mvp_matrix * position;
}
