#version 330

// One point per character: its code, the glyph cell it starts at from the
// text's first, and the cells it takes.
layout(location = 0) in uvec3 Character;

flat out int vCharacter;
flat out int vPosition;
flat out int vCells;

void main()
{
    vCharacter = int(Character.x);
    vPosition = int(Character.y);
    vCells = int(Character.z);
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
