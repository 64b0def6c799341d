#version 330

// Colour cube of the clip box: each corner's colour is its texture
// coordinate, so a face pass stores the entry or exit point of every ray.
layout(location = 0) in vec3 position;

uniform mat4 mvp_matrix;
uniform vec4 scaleFactors;

out vec4 color;

void main()
{
    color = vec4((position + 1.0) * 0.5, 1.0);
    gl_Position = mvp_matrix * (scaleFactors * vec4(position, 1.0));
}
