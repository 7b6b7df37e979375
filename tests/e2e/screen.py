"""What a player sees: pictures of the window and the board read from them."""

from common import CLIENT_SIZE, GREY, check


# ---- images


class Image:
    """An RGB picture: width, height and rows of 3-byte pixels."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        check(0 <= x < self.width and 0 <= y < self.height, "pixel %d,%d outside image" % (x, y))
        i = (y * self.width + x) * 3
        return tuple(self.data[i : i + 3])

    def crop(self, x, y, w, h):
        check(x >= 0 and y >= 0 and x + w <= self.width and y + h <= self.height, "crop outside image")
        rows = [
            self.data[((y + r) * self.width + x) * 3 : ((y + r) * self.width + x + w) * 3] for r in range(h)
        ]
        return Image(w, h, b"".join(rows))

    def __eq__(self, other):
        return isinstance(other, Image) and (self.width, self.height, self.data) == (
            other.width,
            other.height,
            other.data,
        )

    def __hash__(self):
        return hash((self.width, self.height, self.data))

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data


def parse_ppm(raw):
    """Parses a binary PPM (P6), 8 or 16 bits per sample."""
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos : pos + 1].isspace():
            pos += 1
        if raw[pos : pos + 1] == b"#":
            pos = raw.index(b"\n", pos) + 1
            continue
        start = pos
        while not raw[pos : pos + 1].isspace():
            pos += 1
        fields.append(raw[start:pos])
    check(fields[0] == b"P6", "not a P6 picture")
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    body = raw[pos + 1 :]
    if maxval < 256:
        data = body[: width * height * 3]
    else:
        data = bytes(
            ((body[i] << 8 | body[i + 1]) * 255 + maxval // 2) // maxval
            for i in range(0, width * height * 6, 2)
        )
    check(len(data) == width * height * 3, "short PPM data")
    return Image(width, height, data)


# ---- the board


def cell_state(img, x, y, s):
    """'empty', 'tile' or None (not clear yet) for the cell whose top-left corner is at
    (x, y): the grey board shows through an empty cell, a tile shows its face. The
    probe is a small patch near the top-left corner, inside the bevel and clear of
    the centred number."""
    patch = [img.pixel(x + 4 + i, y + 4 + j) for i in range(3) for j in range(3)]
    if all(p == GREY for p in patch):
        return "empty"
    if all(p != GREY for p in patch) and len(set(patch)) == 1:
        return "tile"
    return None


def board_layout(n):
    """(left, top, tile size) of the board panel in the outer panel after a size
    was chosen from the menu."""
    s = 240 // n
    w = n * s
    return (CLIENT_SIZE[0] // 2 - w // 2, 40, s)


def read_board(img, origin, n):
    """The index of the one empty cell, or None while the board shows anything else."""
    ox, oy = origin
    s = 240 // n
    empties = []
    for i in range(n * n):
        state = cell_state(img, ox + (i % n) * s, oy + (i // n) * s, s)
        if state is None:
            return None
        if state == "empty":
            empties.append(i)
    return empties[0] if len(empties) == 1 else None


def describe_board(img, origin, n):
    ox, oy = origin
    s = 240 // n
    rows = []
    for r in range(n):
        rows.append(
            " ".join(
                {"empty": "_", "tile": "#", None: "?"}[cell_state(img, ox + c * s, oy + r * s, s)]
                for c in range(n)
            )
        )
    return " / ".join(rows)


def cell_image(img, origin, n, i):
    s = 240 // n
    return img.crop(origin[0] + (i % n) * s, origin[1] + (i // n) * s, s, s)
