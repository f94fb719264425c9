#!/usr/bin/python3
"""TGA pictures for the document tests, with the pixels Pillow reads from them.

Writes tests/data/document/tga/NAME.tga and NAME.rgba (Pillow's decode, converted to RGBA, rows
from the top, 4 bytes per pixel).  Most pictures are written by Pillow (Debian python3-pil); two
are written by hand because Pillow writes neither form: a 16-bit true-colour picture and a 3 x 2
run-length picture whose packet runs across a scan line.

Run once with the system Python that has python3-pil:  /usr/bin/python3 tools/gen_tga_fixtures.py
"""
import io
import os
import struct

from PIL import Image

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "document", "tga")


def pattern_rgba(w, h):
    im = Image.new("RGBA", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            # runs of equal pixels (for RLE) mixed with changing ones
            if (x // 7 + y // 5) % 3 == 0:
                px[x, y] = (200, 30, 60, 255)
            else:
                px[x, y] = ((x * 9) % 256, (y * 13) % 256, ((x + y) * 5) % 256, (x * 3 + y * 7) % 256)
    return im


def save(name, data, rgba=None):
    """Writes the picture and its pixels: Pillow's decode, or `rgba` where Pillow cannot read it."""
    with open(os.path.join(OUT, name + ".tga"), "wb") as f:
        f.write(data)
    if rgba is None:
        im = Image.open(io.BytesIO(data))
        im.load()
        rgba = im.convert("RGBA").tobytes()
        print(name, im.format, im.mode, im.size, len(data), "bytes")
    with open(os.path.join(OUT, name + ".rgba"), "wb") as f:
        f.write(rgba)


def pillow(im, **kw):
    b = io.BytesIO()
    im.save(b, format="TGA", **kw)
    return b.getvalue()


def main():
    os.makedirs(OUT, exist_ok=True)
    base = pattern_rgba(40, 24)
    pal = base.convert("RGB").quantize(colors=16)
    # type 1: colour-mapped, raw, bottom-left
    save("type1_p8", pillow(pal, compression=None))
    # type 2: 32 bpp with alpha, top-left origin, raw
    save("type2_rgba32_topleft", pillow(base, compression=None, orientation=1))
    # type 3: grey, raw
    save("type3_l8", pillow(base.convert("L"), compression=None))
    # type 9: colour-mapped, RLE
    save("type9_p8_rle", pillow(pal, compression="tga_rle"))
    # type 10: 24 bpp, bottom-left, RLE, 120 x 80
    save("type10_rgb24_120x80", pillow(pattern_rgba(120, 80).convert("RGB"), compression="tga_rle"))
    # type 11: grey, RLE
    save("type11_l8_rle", pillow(base.convert("L"), compression="tga_rle"))

    # By hand: 16-bit (5-5-5) true colour, run-length encoded, top-left, 4 x 2.
    hdr = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, 4, 2, 16, 0x20)
    body = bytes([0x81]) + struct.pack("<H", 0x7C00)          # 2 x red
    body += bytes([0x01]) + struct.pack("<HH", 0x03E0, 0x001F)  # green, blue
    body += bytes([0x83]) + struct.pack("<H", 0x4210)          # 4 x (16, 16, 16)
    save("type10_rgb16_hand", hdr + body)

    # By hand: 3 x 2, 24 bpp, bottom-left, one run packet of 4 crossing the first scan line.
    hdr = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, 3, 2, 24, 0x00)
    body = bytes([0x83, 10, 20, 30])          # 4 x (B10 G20 R30)
    body += bytes([0x01, 1, 2, 3, 4, 5, 6])   # two raw pixels
    # Pillow 9.4 refuses packets that cross a scan line ("buffer overrun"), so the pixels are
    # written out here: the file's first row is the bottom one.
    top = bytes([30, 20, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255])
    bottom = bytes([30, 20, 10, 255] * 3)
    save("type10_rle_crossing_line", hdr + body, rgba=top + bottom)


if __name__ == "__main__":
    main()
