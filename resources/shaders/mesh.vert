#version 330

// Reformatting surfaces and their peeled layers, in the view's model space.
layout(location = 0) in vec4 position;

uniform mat4 mvp_matrix;

void main()
{
    gl_Position = mvp_matrix * position;
}
