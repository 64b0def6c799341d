#version 330

in vec4 Color;

out vec4 fColor;

void main()
{
    fColor = Color;
}
