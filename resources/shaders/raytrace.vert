#version 330

// Full-viewport quad of the ray-casting passes.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textCoord;

// The part of the face images that the pass reads, from their lower left
// corner: all of them, but for a frame drawn coarser while the pointer
// drags, which fills only as much of each image.
uniform vec2 drawn_extent = vec2(1.0);

out vec2 texCoord;

void main()
{
    texCoord = textCoord * drawn_extent;
    gl_Position = vec4(position, 0.0, 1.0);
}
