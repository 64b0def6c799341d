#version 330

// The cross-hair is placed directly in normalised device coordinates, so it
// keeps its size whatever the view's zoom.
layout(location = 0) in vec4 position;

out vec2 texCoord;
out vec3 texCoord3D;

void main()
{
    texCoord = (position.xy + 1.0) / 2.0;
    texCoord3D = (position.xyz + 1.0) / 2.0;
    gl_Position = position;
}
