#!/usr/bin/env python3
"""Writes the program's own recordings and pictures into resources/.

Run by hand after changing a sound or a picture; the outputs are committed and
embedded by the build. Standard library only, and deterministic: running it
twice gives the same bytes.
"""

import math
import os
import struct
import zlib

RATE = 11025
CLICK_SAMPLES = 1220
WIN_SAMPLES = 5188

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


# ---------------------------------------------------------------- sounds


def wave_image(samples):
    """A plain 44-byte-header RIFF WAVE: PCM, mono, 11025 Hz, 8-bit unsigned."""
    data = bytes(samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE, 1, 8)
    header += b"data" + struct.pack("<I", len(data))
    return header + data


def to_u8(signal):
    """Maps floats in [-1, 1] to unsigned 8-bit samples, silence at 128."""
    return [max(0, min(255, 128 + round(127 * v))) for v in signal]


def noise(seed):
    """A small fixed LCG so the click is the same on every run."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield (state / 0x3FFFFFFF) - 1.0


def click():
    # A woody tap: a short noise transient over two decaying partials, then a
    # quiet tail fading to exact silence well before the end.
    rnd = noise(2024)
    out = []
    for i in range(CLICK_SAMPLES):
        t = i / RATE
        body = 0.55 * math.sin(2 * math.pi * 1400 * t) * math.exp(-t / 0.006)
        body += 0.30 * math.sin(2 * math.pi * 620 * t) * math.exp(-t / 0.012)
        tap = 0.35 * next(rnd) * math.exp(-t / 0.0015)
        attack = min(1.0, i / 6)
        out.append(attack * (body + tap))
    fade = 200
    for k in range(fade):
        out[CLICK_SAMPLES - fade + k] *= 1 - (k + 1) / fade
    return to_u8(out)


def win():
    # A rising major arpeggio (C5 E5 G5 C6); each note is a soft bell (a few
    # harmonics under an attack/decay envelope) that rings on under the next.
    notes = [523.25, 659.25, 783.99, 1046.50]
    step = 1050
    signal = [0.0] * WIN_SAMPLES
    for n, freq in enumerate(notes):
        start = n * step
        last = n == len(notes) - 1
        decay = 0.16 if last else 0.09
        for i in range(start, WIN_SAMPLES):
            t = (i - start) / RATE
            env = min(1.0, t / 0.004) * math.exp(-t / decay)
            tone = math.sin(2 * math.pi * freq * t)
            tone += 0.35 * math.sin(2 * math.pi * 2 * freq * t)
            tone += 0.12 * math.sin(2 * math.pi * 3 * freq * t)
            signal[i] += 0.42 * env * tone
    fade = 600
    for k in range(fade):
        signal[WIN_SAMPLES - fade + k] *= 1 - (k + 1) / fade
    peak = max(abs(v) for v in signal)
    return to_u8([0.9 * v / peak for v in signal])


# ---------------------------------------------------------------- bitmaps


def bmp_headers(width, height, bits, palette_entries, pixel_bytes):
    offset = 14 + 40 + 4 * palette_entries
    file_header = b"BM" + struct.pack("<IHHI", offset + pixel_bytes, 0, 0, offset)
    info = struct.pack(
        "<IiiHHIIiiII",
        40, width, height, 1, bits, 0, pixel_bytes, 2835, 2835, palette_entries, 0,
    )
    return file_header + info


def bmp24(pixels):
    """pixels[y][x] = (r, g, b), top row first; stored bottom-up as BGR."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    rows = []
    for row in reversed(pixels):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        rows.append(line + b"\0" * (stride - len(line)))
    data = b"".join(rows)
    return bmp_headers(width, height, 24, 0, len(data)) + data


def bmp4(indices, palette):
    """indices[y][x] into a 16-colour palette, top row first; 4 bits a pixel."""
    height, width = len(indices), len(indices[0])
    stride = ((width + 1) // 2 + 3) & ~3
    rows = []
    for row in reversed(indices):
        padded = row + [0] * (width % 2)
        line = bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
        rows.append(line + b"\0" * (stride - len(line)))
    data = b"".join(rows)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return bmp_headers(width, height, 4, 16, len(data)) + pal + data


def dist_to_segment(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def tick_mask(size):
    """The check mark as a set of (x, y) cells inside a size x size square: drawn for 18,
    its stroke and width scaled for other sizes."""
    k = size / 18
    stroke = [(3.5 * k, 8.5 * k), (7.0 * k, 12.0 * k), (14.5 * k, 4.5 * k)]
    cells = set()
    for y in range(size):
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            d = min(dist_to_segment(cx, cy, stroke[i], stroke[i + 1]) for i in range(2))
            if d <= 1.45 * k:
                cells.add((x, y))
    return cells


def start_glyph():
    olive = (127, 127, 0)
    green = (0, 160, 0)
    navy = (0, 0, 128)
    white = (255, 255, 255)
    grey = (128, 128, 128)
    size = 18
    pixels = [[olive] * (2 * size) for _ in range(size)]
    tick = tick_mask(size)

    # Enabled: the green mark with a dark blue shadow one pixel under its lower edge.
    for x, y in tick:
        pixels[y][x] = green
        if (x, y + 1) not in tick and y + 1 < size:
            pixels[y + 1][x] = navy

    # Disabled: the same mark filled white and outlined in grey.
    for x, y in tick:
        edge = any(n not in tick for n in neighbours((x, y)))
        pixels[y][size + x] = grey if edge else white

    assert pixels[size - 1][0] == olive, "the bottom-left pixel is the transparent colour"
    return bmp24(pixels)


# ---------------------------------------------------------------- the 2x picture of Start
#
# For screens with a device pixel ratio above 1: the same design as start_glyph on a
# grid twice as fine (36 x 36 a tick, the two side by side), so that it stays crisp
# where the 18 x 18 one would be enlarged. Drawn on its own; the 1x picture is untouched.


def start_glyph_2x():
    olive = (127, 127, 0)
    green = (0, 160, 0)
    navy = (0, 0, 128)
    white = (255, 255, 255)
    grey = (128, 128, 128)
    size = 36
    pixels = [[olive] * (2 * size) for _ in range(size)]
    tick = tick_mask(size)

    # Enabled: the green mark with a dark blue shadow two pixels deep under its lower edge.
    for x, y in tick:
        pixels[y][x] = green
    for x, y in tick:
        if (x, y + 1) not in tick:
            for depth in (1, 2):
                if y + depth < size and (x, y + depth) not in tick:
                    pixels[y + depth][x] = navy

    # Disabled: the same mark filled white and outlined in grey two pixels wide.
    near = [(dx, dy) for dx in range(-2, 3) for dy in range(-2, 3) if 0 < abs(dx) + abs(dy) <= 2]
    for x, y in tick:
        edge = any((x + dx, y + dy) not in tick for dx, dy in near)
        pixels[y][size + x] = grey if edge else white

    assert pixels[size - 1][0] == olive, "the bottom-left pixel is the transparent colour"
    return bmp24(pixels)


def neighbours(cell):
    x, y = cell
    return [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]


VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, DARK_GREY, LIGHT_GREY, RED, WHITE = 0, 4, 8, 7, 9, 15

DIGITS = {
    1: ["010", "110", "010", "010", "111"],
    2: ["111", "001", "111", "100", "111"],
    3: ["111", "001", "011", "001", "111"],
    4: ["101", "101", "111", "001", "001"],
    5: ["111", "100", "111", "001", "111"],
    6: ["111", "100", "111", "101", "111"],
    7: ["111", "001", "010", "010", "010"],
    8: ["111", "101", "111", "101", "111"],
}


def main_icon():
    # A 3 x 3 board in a navy frame: tiles 1 to 8 as raised grey squares with
    # red numbers and the empty cell bottom right.
    img = [[NAVY] * 32 for _ in range(32)]
    for row in range(3):
        for col in range(3):
            x0, y0 = 1 + 10 * col, 1 + 10 * row
            tile = row * 3 + col + 1
            if tile == 9:
                for y in range(y0, y0 + 10):
                    for x in range(x0, x0 + 10):
                        img[y][x] = BLACK
                continue
            for y in range(y0, y0 + 10):
                for x in range(x0, x0 + 10):
                    if y == y0 or x == x0:
                        img[y][x] = WHITE
                    elif y == y0 + 9 or x == x0 + 9:
                        img[y][x] = DARK_GREY
                    else:
                        img[y][x] = LIGHT_GREY
            for dy, line in enumerate(DIGITS[tile]):
                for dx, bit in enumerate(line):
                    if bit == "1":
                        img[y0 + 3 + dy][x0 + 4 + dx] = RED
    return bmp4(img, VGA)


# ---------------------------------------------------------------- installed icons
# The main icon's design drawn anew at each size a desktop asks for, every line on
# whole pixels, and once more as a vector picture; at 32 pixels it is the main icon.

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICON_DIR = "icons"


def icon_layout(size):
    """Frame margin before the board, tile side, bevel and digit scale for one size.
    The 32-pixel design: a 1-pixel frame, 10-pixel tiles, 1-pixel bevels, digits of
    3 x 5 pixels."""
    margin = max(1, size // 32)
    tile = (size - 2 * margin) // 3
    left = (size - 3 * tile) // 2
    bevel = max(1, (tile + 5) // 10)
    scale = max(1, (tile + 5) // 10)
    return left, tile, bevel, scale


def icon_pixels(size):
    """The main icon's design at size x size, as VGA colour indices, top row first."""
    left, tile, bevel, scale = icon_layout(size)
    img = [[NAVY] * size for _ in range(size)]
    for row in range(3):
        for col in range(3):
            x0, y0 = left + tile * col, left + tile * row
            number = row * 3 + col + 1
            for y in range(y0, y0 + tile):
                for x in range(x0, x0 + tile):
                    if number == 9:
                        img[y][x] = BLACK
                    elif y < y0 + bevel or x < x0 + bevel:
                        img[y][x] = WHITE
                    elif y >= y0 + tile - bevel or x >= x0 + tile - bevel:
                        img[y][x] = DARK_GREY
                    else:
                        img[y][x] = LIGHT_GREY
            if number == 9:
                continue
            inside = tile - 2 * bevel
            if 5 * scale <= inside:
                dx0, dy0 = (tile - 3 * scale + 1) // 2, (tile - 5 * scale + 1) // 2
                for dy, line in enumerate(DIGITS[number]):
                    for dx, bit in enumerate(line):
                        if bit == "1":
                            for y in range(scale):
                                for x in range(scale):
                                    img[y0 + dy0 + dy * scale + y][x0 + dx0 + dx * scale + x] = RED
            else:
                # Too small for a digit: a red mark where it would stand.
                mark = max(1, inside // 2)
                off = (tile - mark + 1) // 2
                for y in range(mark):
                    for x in range(mark):
                        img[y0 + off + y][x0 + off + x] = RED
    return img


def png(indices, palette):
    """An 8-bit RGB PNG of indices[y][x] into palette, top row first."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    height, width = len(indices), len(indices[0])
    raw = b"".join(b"\0" + b"".join(bytes(palette[i]) for i in row) for row in indices)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def icon_svg():
    """The 32-pixel design as rectangles on a 32 x 32 grid, to scale without blur: each
    tile is its white edge, its grey shadow and its face painted over one another."""
    left, tile, bevel, scale = icon_layout(32)
    colour = lambda i: "#%02x%02x%02x" % VGA[i]
    rect = lambda x, y, w, h, i: '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (
        x,
        y,
        w,
        h,
        colour(i),
    )
    parts = [rect(0, 0, 32, 32, NAVY)]
    for row in range(3):
        for col in range(3):
            x0, y0 = left + tile * col, left + tile * row
            number = row * 3 + col + 1
            if number == 9:
                parts.append(rect(x0, y0, tile, tile, BLACK))
                continue
            parts.append(rect(x0, y0, tile, tile, WHITE))
            parts.append(rect(x0 + bevel, y0 + bevel, tile - bevel, tile - bevel, DARK_GREY))
            parts.append(rect(x0 + bevel, y0 + bevel, tile - 2 * bevel, tile - 2 * bevel, LIGHT_GREY))
            dx0, dy0 = (tile - 3 * scale + 1) // 2, (tile - 5 * scale + 1) // 2
            for dy, line in enumerate(DIGITS[number]):
                for dx, bit in enumerate(line):
                    if bit == "1" and (dx == 0 or line[dx - 1] == "0"):
                        run = len(line[dx:]) - len(line[dx:].lstrip("1"))
                        parts.append(rect(x0 + dx0 + dx * scale, y0 + dy0 + dy * scale, run * scale, scale, RED))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32" '
        'shape-rendering="crispEdges">\n' + "\n".join(parts) + "\n</svg>\n"
    ).encode()


def write_icons():
    """resources/icons/icon-<size>.png for each size and icon.svg; the build installs
    them into the icon theme under the application's id."""
    os.makedirs(os.path.join(OUT_DIR, ICON_DIR), exist_ok=True)
    assert icon_pixels(32) == main_icon_indices(), "the 32-pixel icon is the main icon"
    for size in ICON_SIZES:
        write(os.path.join(ICON_DIR, "icon-%d.png" % size), png(icon_pixels(size), VGA))
    write(os.path.join(ICON_DIR, "icon.svg"), icon_svg())


def main_icon_indices():
    """The colour indices of the main icon's bitmap, read back from what main_icon makes."""
    data = main_icon()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = ((width + 1) // 2 + 3) & ~3
    rows = []
    for y in range(height):
        line = data[offset + y * stride : offset + y * stride + (width + 1) // 2]
        rows.append([(b >> 4, b & 15)[x % 2] for x, b in ((x, line[x // 2]) for x in range(width))])
    return rows[::-1]


def write(name, data):
    path = os.path.normpath(os.path.join(OUT_DIR, name))
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


def main():
    click_image = wave_image(click())
    win_image = wave_image(win())
    assert len(click_image) == 44 + CLICK_SAMPLES == 1264
    assert len(win_image) == 44 + WIN_SAMPLES == 5232
    write("click.wav", click_image)
    write("win.wav", win_image)
    write("startglyph.bmp", start_glyph())
    write("startglyph@2x.bmp", start_glyph_2x())
    write("mainicon.bmp", main_icon())
    write_icons()


if __name__ == "__main__":
    main()
