#version 330

// Colours the equalised density through the transfer function; the slice
// is always opaque, whatever opacity the table gives.
in vec3 TexCoord;

uniform sampler3D volumetexture;
uniform sampler1D transferfunction;

out vec4 fColor;

void main()
{
    float density = texture(volumetexture, TexCoord).r;
    fColor = vec4(texture(transferfunction, density).rgb, 1.0);
}
