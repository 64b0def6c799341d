#version 330

// Full-viewport quad of the ray-casting passes.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textCoord;

out vec2 texCoord;

void main()
{
    texCoord = textCoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
