#version 330

in vec2 vTexCoord;

uniform sampler2D raycast_fbo;

out vec4 fragColor;

void main()
{
    fragColor = texture(raycast_fbo, vTexCoord);
}
