#version 330

// Expands each character point into a quad one glyph wide and high, placed
// after the characters before it, and cuts its cell out of the font atlas:
// 16 cells per row, codes 32 to 47 in the lowest row of cells.
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

flat in int vCharacter[1];
flat in int vPosition[1];

uniform vec2 RenderSize;   // half a glyph, normalised device coordinates
uniform vec2 RenderOrigin; // centre of the first glyph
uniform vec2 CellSize;     // one atlas cell in texture coordinates
uniform vec2 CellOffset;

out vec2 gTexCoord;

void main()
{
    vec4 P = vec4(RenderOrigin.x + float(vPosition[0]) * RenderSize.x * 2.0, RenderOrigin.y, 0.0, 1.0);
    vec4 U = vec4(RenderSize.x, 0.0, 0.0, 0.0);
    vec4 V = vec4(0.0, RenderSize.y, 0.0, 0.0);

    int letter = clamp(vCharacter[0] - 32, 0, 96);
    int row = letter / 16 + 1;
    int column = letter % 16;

    float S0 = CellOffset.x + CellSize.x * float(column);
    float T0 = CellOffset.y + 1.0 - CellSize.y * float(row);
    float S1 = S0 + CellSize.x - CellOffset.x;
    float T1 = T0 + CellSize.y;

    gTexCoord = vec2(S0, T1);
    gl_Position = P - U - V;
    EmitVertex();

    gTexCoord = vec2(S1, T1);
    gl_Position = P + U - V;
    EmitVertex();

    gTexCoord = vec2(S0, T0);
    gl_Position = P - U + V;
    EmitVertex();

    gTexCoord = vec2(S1, T0);
    gl_Position = P + U + V;
    EmitVertex();

    EndPrimitive();
}
