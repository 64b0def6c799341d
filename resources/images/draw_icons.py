#!/usr/bin/python3
"""Draws the viewer's icons, splitter handles and style-sheet pictures.

Run with Debian's python3 (python3-pil) from this folder; the PNGs it writes
are committed, so the build needs neither Python nor PIL. Every picture is
drawn here from simple shapes in the viewer's own palette: light grey strokes
with the orange accent of the style sheet, on a transparent background.
"""
import math
import os

from PIL import Image, ImageDraw

SCALE = 4  # drawn large and shrunk, for smooth edges
LIGHT = (235, 235, 235, 255)
ORANGE = (255, 160, 47, 255)
DARK = (40, 40, 40, 255)
GREY = (150, 150, 150, 255)


def canvas(w, h):
    img = Image.new("RGBA", (w * SCALE, h * SCALE), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def save(img, name, w, h):
    img.resize((w, h), Image.LANCZOS).save(os.path.join(os.path.dirname(__file__), name))


def s(*values):
    return [v * SCALE for v in values]


def arrow_head(d, tip, angle, size, fill):
    a = math.radians(angle)
    left = (tip[0] - size * math.cos(a - 0.5), tip[1] - size * math.sin(a - 0.5))
    right = (tip[0] - size * math.cos(a + 0.5), tip[1] - size * math.sin(a + 0.5))
    d.polygon([tuple(s(*tip)), tuple(s(*left)), tuple(s(*right))], fill=fill)


def circular_arrow(d, box, start, end, width, colour):
    d.arc(s(*box), start, end, fill=colour, width=width * SCALE)
    cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    r = (box[2] - box[0]) / 2
    a = math.radians(end)
    tip = (cx + r * math.cos(a), cy + r * math.sin(a))
    arrow_head(d, tip, end + 90, 9, colour)


def file_icon():
    img, d = canvas(32, 32)
    d.polygon([tuple(s(7, 3)), tuple(s(19, 3)), tuple(s(25, 9)), tuple(s(25, 29)), tuple(s(7, 29))], fill=LIGHT)
    d.polygon([tuple(s(19, 3)), tuple(s(19, 9)), tuple(s(25, 9))], fill=GREY)
    for y in (14, 18, 22):
        d.line(s(10, y, 22, y), fill=ORANGE, width=2 * SCALE)
    save(img, "file1.png", 32, 32)


def folder_icon():
    img, d = canvas(32, 32)
    d.rectangle(s(3, 9, 29, 27), fill=LIGHT)
    d.polygon([tuple(s(3, 9)), tuple(s(3, 6)), tuple(s(12, 6)), tuple(s(14, 9))], fill=LIGHT)
    for i, x in enumerate((8, 14, 20)):
        d.rectangle(s(x, 13 + i, x + 5, 24), fill=ORANGE, outline=DARK, width=SCALE)
    save(img, "folder_files.png", 32, 32)


def restart_icon():
    img, d = canvas(32, 32)
    circular_arrow(d, (5, 5, 27, 27), 40, 320, 3, ORANGE)
    save(img, "restart.png", 32, 32)


def camera_icon():
    img, d = canvas(32, 32)
    d.rounded_rectangle(s(3, 9, 29, 26), radius=3 * SCALE, fill=LIGHT)
    d.rectangle(s(11, 6, 20, 9), fill=LIGHT)
    d.ellipse(s(10, 11, 22, 23), fill=DARK)
    d.ellipse(s(13, 14, 19, 20), fill=ORANGE)
    save(img, "camera.png", 32, 32)


def save_icon():
    img, d = canvas(32, 32)
    d.rounded_rectangle(s(4, 4, 28, 28), radius=2 * SCALE, fill=LIGHT)
    d.rectangle(s(9, 4, 23, 12), fill=GREY)
    d.rectangle(s(18, 6, 21, 10), fill=DARK)
    d.rectangle(s(8, 17, 24, 26), fill=ORANGE)
    save(img, "save.png", 32, 32)


def print_icon():
    img, d = canvas(32, 32)
    d.rectangle(s(9, 4, 23, 12), fill=LIGHT)
    d.rounded_rectangle(s(3, 11, 29, 23), radius=2 * SCALE, fill=GREY)
    d.rectangle(s(9, 18, 23, 28), fill=LIGHT)
    d.ellipse(s(24, 14, 27, 17), fill=ORANGE)
    save(img, "print.png", 32, 32)


def layout_icon(name, cells):
    img, d = canvas(16, 16)
    for box in cells:
        d.rectangle(s(*box), fill=LIGHT, outline=DARK, width=SCALE)
    save(img, name, 16, 16)


def mouse_rotation_icon():
    img, d = canvas(32, 32)
    d.ellipse(s(10, 6, 22, 26), outline=LIGHT, width=2 * SCALE)
    circular_arrow(d, (3, 10, 29, 22), 200, 520, 2, ORANGE)
    save(img, "mouse_rotation.png", 32, 32)


def rotation2d_icon():
    img, d = canvas(32, 32)
    d.rectangle(s(10, 10, 22, 22), outline=LIGHT, width=2 * SCALE)
    circular_arrow(d, (4, 4, 28, 28), 190, 440, 2, ORANGE)
    save(img, "rotation2D.png", 32, 32)


def move_icon():
    img, d = canvas(32, 32)
    d.line(s(16, 6, 16, 26), fill=LIGHT, width=2 * SCALE)
    d.line(s(6, 16, 26, 16), fill=LIGHT, width=2 * SCALE)
    for tip, angle in (((16, 2), -90), ((16, 30), 90), ((2, 16), 180), ((30, 16), 0)):
        arrow_head(d, tip, angle, 8, ORANGE)
    save(img, "move.png", 32, 32)


def zoom_icon():
    img, d = canvas(32, 32)
    d.ellipse(s(4, 4, 21, 21), outline=LIGHT, width=3 * SCALE)
    d.line(s(19, 19, 28, 28), fill=ORANGE, width=4 * SCALE)
    d.line(s(9, 12.5, 16, 12.5), fill=ORANGE, width=2 * SCALE)
    d.line(s(12.5, 9, 12.5, 16), fill=ORANGE, width=2 * SCALE)
    save(img, "zoom.png", 32, 32)


def reset_icon():
    img, d = canvas(32, 32)
    circular_arrow(d, (6, 6, 26, 26), 300, 600, 3, LIGHT)
    d.ellipse(s(13, 13, 19, 19), fill=ORANGE)
    save(img, "reset1.png", 32, 32)


def volume_icon():
    img, d = canvas(48, 48)
    front = [(8, 16), (32, 16), (32, 40), (8, 40)]
    top = [(8, 16), (18, 6), (42, 6), (32, 16)]
    side = [(32, 16), (42, 6), (42, 30), (32, 40)]
    d.polygon([tuple(s(*p)) for p in front], fill=LIGHT)
    d.polygon([tuple(s(*p)) for p in top], fill=GREY)
    d.polygon([tuple(s(*p)) for p in side], fill=ORANGE)
    save(img, "volume.png", 48, 48)


def slide_down_icon():
    img, d = canvas(300, 16)
    d.rounded_rectangle(s(0, 1, 299, 14), radius=6 * SCALE, fill=(80, 80, 80, 255))
    for i in range(256):
        d.rectangle(s(22 + i, 4, 23 + i, 11), fill=(i, i, i, 255))
    d.polygon([tuple(s(140, 4)), tuple(s(160, 4)), tuple(s(150, 12))], fill=ORANGE)
    save(img, "slide_down1.png", 300, 16)


def player_icon(name, shapes):
    img, d = canvas(20, 10)
    for kind, points in shapes:
        if kind == "tri":
            d.polygon([tuple(s(*p)) for p in points], fill=LIGHT)
        else:
            d.rectangle(s(*points), fill=ORANGE)
    save(img, name, 20, 10)


def splitter(name, vertical):
    img, d = canvas(16, 16)
    for i in (4, 8, 12):
        box = (7, i - 1, 9, i + 1) if not vertical else (i - 1, 7, i + 1, 9)
        d.ellipse(s(*box), fill=ORANGE)
    save(img, name, 16, 16)


def down_arrow():
    img, d = canvas(10, 8)
    d.polygon([tuple(s(1, 1)), tuple(s(9, 1)), tuple(s(5, 7))], fill=DARK)
    save(img, "down_arrow.png", 10, 8)


def checkbox():
    img, d = canvas(9, 9)
    d.line(s(1.5, 4.5, 3.5, 7, 7.5, 1.5), fill=ORANGE, width=2 * SCALE)
    save(img, "checkbox.png", 9, 9)


def handle():
    img, d = canvas(8, 16)
    for y in (3, 7, 11):
        d.line(s(2, y, 6, y), fill=GREY, width=SCALE)
    save(img, "handle.png", 8, 16)


if __name__ == "__main__":
    file_icon()
    folder_icon()
    restart_icon()
    camera_icon()
    save_icon()
    print_icon()
    layout_icon("one.png", [(1, 1, 14, 14)])
    layout_icon("two.png", [(1, 1, 7, 14), (8, 1, 14, 14)])
    layout_icon("four.png", [(1, 1, 7, 7), (8, 1, 14, 7), (1, 8, 7, 14), (8, 8, 14, 14)])
    layout_icon("vertical6.png", [(1, 1, 7, 5), (8, 1, 14, 5), (1, 6, 7, 10), (8, 6, 14, 10),
                                  (1, 11, 7, 14), (8, 11, 14, 14)])
    mouse_rotation_icon()
    rotation2d_icon()
    move_icon()
    zoom_icon()
    reset_icon()
    volume_icon()
    slide_down_icon()
    player_icon("lasttrack1.png", [("bar", (3, 1, 5, 9)), ("tri", [(15, 1), (15, 9), (6, 5)])])
    player_icon("rewind7.png", [("tri", [(10, 1), (10, 9), (3, 5)]), ("tri", [(17, 1), (17, 9), (10, 5)])])
    player_icon("play128.png", [("tri", [(6, 1), (6, 9), (15, 5)])])
    player_icon("pause52.png", [("bar", (6, 1, 8, 9)), ("bar", (12, 1, 14, 9))])
    player_icon("forward.png", [("tri", [(3, 1), (3, 9), (10, 5)]), ("tri", [(10, 1), (10, 9), (17, 5)])])
    player_icon("skip3.png", [("tri", [(5, 1), (5, 9), (14, 5)]), ("bar", (15, 1, 17, 9))])
    splitter("splitter_h.png", vertical=True)
    splitter("splitter_v.png", vertical=False)
    down_arrow()
    checkbox()
    handle()
