#version 330

// Quad that shows the ray-cast image in the view's centred square.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;

// The part of the ray-cast image that holds the picture, from its lower left
// corner: all of it, but for a frame drawn coarser while the pointer drags.
uniform vec2 drawn_extent = vec2(1.0);

out vec2 vTexCoord;

void main()
{
    vTexCoord = texCoord * drawn_extent;
    gl_Position = vec4(position, 0.0, 1.0);
}
