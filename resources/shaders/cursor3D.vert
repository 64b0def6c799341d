#version 330

// The 3D cursor's cross, given in the view's model space.
layout(location = 0) in vec3 position;

uniform mat4 mvp_matrix;

void main()
{
    gl_Position = mvp_matrix * vec4(position, 1.0);
}
