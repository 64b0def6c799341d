#version 330

// The atlas is white on black: its red channel is the glyph's coverage.
in vec2 gTexCoord;

uniform sampler2D Sampler;
uniform vec4 TextColor;

out vec4 FragColor;

void main()
{
    float A = texture(Sampler, gTexCoord).r;
    FragColor = vec4(TextColor.rgb, A * TextColor.a);
}
