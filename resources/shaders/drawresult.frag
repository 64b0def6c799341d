#version 330

in vec2 vTexCoord;

uniform sampler2D raycast_fbo;
// The centre of the last texel of the picture on each axis: the filtering
// takes nothing from beyond it, where an earlier frame's pixels lie.
uniform vec2 drawn_limit = vec2(1.0);

out vec4 fragColor;

void main()
{
    fragColor = texture(raycast_fbo, min(vTexCoord, drawn_limit));
}
