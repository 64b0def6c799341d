#version 330

// One point per character: its code and its position in the text.
layout(location = 0) in int Character;

flat out int vCharacter;
flat out int vPosition;

void main()
{
    vCharacter = Character;
    vPosition = gl_VertexID;
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
