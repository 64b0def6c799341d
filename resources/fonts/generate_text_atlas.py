#!/usr/bin/python3
"""Generates the bitmap-font atlas of the text overlay (resource ":/text_bmp").

The atlas is a 256 x 256 uncompressed 24-bit BMP (40-byte information header,
rows stored bottom-up), white glyphs on black so that the red channel is the
glyph's coverage. It holds the 96 characters with codes 32 to 127 in 6 rows of
16 cells; a cell is 16 pixels wide and 33 1/3 pixels high; the cell rows fill
the lowest 200 pixel rows of the picture, codes 32 to 47 in the lowest row and
112 to 127 in the highest. The 56 pixel rows above them stay black.

The glyphs are DejaVu Sans Mono Bold (bold stays legible at the small sizes
the views draw text at) from Debian's fonts-dejavu-core, rasterised by
FreeType through Pillow (python3-pil). Regenerate with

    /usr/bin/python3 resources/fonts/generate_text_atlas.py resources/fonts/text_atlas.bmp

The output depends only on the font file and the FreeType and Pillow versions
of Debian 12, so rerunning it gives the committed file byte for byte.
"""

import struct
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
SIZE = 256
COLUMNS = 16
ROWS = 6
CELL_WIDTH = 16
CELL_HEIGHT = 100.0 / 3.0
FIRST_CODE = 32
# Pixel size at which a glyph's advance fits the cell width and its ascent
# plus descent fit the cell height.
FONT_PIXELS = 26
TOP_MARGIN = 1


def cell_rows(row):
    """Top and bottom (exclusive) picture rows of cell row `row` (1 = lowest)."""
    top = round(SIZE - row * CELL_HEIGHT)
    bottom = round(SIZE - (row - 1) * CELL_HEIGHT)
    return top, bottom


def render_atlas():
    font = ImageFont.truetype(FONT, FONT_PIXELS)
    ascent, _ = font.getmetrics()
    atlas = Image.new("L", (SIZE, SIZE), 0)
    for index in range(COLUMNS * ROWS):
        code = FIRST_CODE + index
        row = index // COLUMNS + 1
        column = index % COLUMNS
        top, bottom = cell_rows(row)
        # Each glyph is drawn into its own cell-sized image, so nothing of it
        # can reach a neighbouring cell.
        cell = Image.new("L", (CELL_WIDTH, bottom - top), 0)
        if code != 127:
            draw = ImageDraw.Draw(cell)
            draw.text((CELL_WIDTH / 2, TOP_MARGIN + ascent), chr(code), font=font, fill=255, anchor="ms")
        atlas.paste(cell, (column * CELL_WIDTH, top))
    return atlas


def bmp_bytes(image):
    width, height = image.size
    row_bytes = width * 3
    padding = (4 - row_bytes % 4) % 4
    image_size = (row_bytes + padding) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + image_size, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, image_size, 2835, 2835, 0, 0)
    pixels = image.load()
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            value = pixels[x, y]
            row += bytes((value, value, value))
        rows.append(bytes(row) + b"\0" * padding)
    return header + info + b"".join(rows)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: generate_text_atlas.py OUTPUT.bmp")
    with open(sys.argv[1], "wb") as out:
        out.write(bmp_bytes(render_atlas()))


if __name__ == "__main__":
    main()
