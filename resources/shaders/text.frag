#version 330

// Both glyph textures are white on black: the red channel is the glyph's
// coverage.
in vec2 gTexCoord;
flat in int gAdded;

uniform sampler2D Sampler;
uniform sampler2D AddedSampler;
uniform vec4 TextColor;

out vec4 FragColor;

void main()
{
    float atlas = texture(Sampler, gTexCoord).r;
    float added = texture(AddedSampler, gTexCoord).r;
    float A = mix(atlas, added, float(gAdded));
    FragColor = vec4(TextColor.rgb, A * TextColor.a);
}
