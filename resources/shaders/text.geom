#version 330

// Expands each character point into a quad as high as a glyph and as wide
// as the glyph cells it takes, placed after the cells before it, and cuts
// its glyph out of a texture: codes below 128 out of the font atlas (16
// cells per row, codes 32 to 47 in the lowest row of cells), the others out
// of the added glyphs (AddedColumns cells per row, from the top left).
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

flat in int vCharacter[1];
flat in int vPosition[1];
flat in int vCells[1];

uniform vec2 RenderSize;   // half a glyph, normalised device coordinates
uniform vec2 RenderOrigin; // centre of the first glyph
uniform vec2 CellSize;     // one atlas cell in texture coordinates
uniform vec2 CellOffset;
uniform vec2 AddedCellSize; // one cell of the added glyphs
uniform int AddedColumns;

out vec2 gTexCoord;
flat out int gAdded;

void main()
{
    float cells = float(vCells[0]);
    float centre = float(vPosition[0]) + (cells - 1.0) / 2.0;
    vec4 P = vec4(RenderOrigin.x + centre * RenderSize.x * 2.0, RenderOrigin.y, 0.0, 1.0);
    vec4 U = vec4(RenderSize.x * cells, 0.0, 0.0, 0.0);
    vec4 V = vec4(0.0, RenderSize.y, 0.0, 0.0);

    float S0, T0, S1, T1;
    if (vCharacter[0] < 128) {
        int letter = clamp(vCharacter[0] - 32, 0, 96);
        int row = letter / 16 + 1;
        int column = letter % 16;
        S0 = CellOffset.x + CellSize.x * float(column);
        T0 = CellOffset.y + 1.0 - CellSize.y * float(row);
        S1 = S0 + CellSize.x - CellOffset.x;
        T1 = T0 + CellSize.y;
        gAdded = 0;
    } else {
        int cell = vCharacter[0] - 128;
        // The picture's top row is the texture's first (t = 0), as in the
        // atlas: a cell's top has the lower t.
        S0 = AddedCellSize.x * float(cell % AddedColumns);
        T0 = AddedCellSize.y * float(cell / AddedColumns);
        S1 = S0 + AddedCellSize.x * cells;
        T1 = T0 + AddedCellSize.y;
        gAdded = 1;
    }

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
