#version 330

// Proxy box of the background removal: positions and the texture
// coordinates of its corners.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 texCoord0;

uniform mat4 viewMatrix;
uniform mat4 projMatrix;

out vec3 texCoord;

void main()
{
    texCoord = texCoord0;
    gl_Position = projMatrix * viewMatrix * vec4(position, 1.0);
}
