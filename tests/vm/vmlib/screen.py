"""Pictures of what a display shows (QEMU's screendump) and of what it should
show: an application's screen presented on a display of another size and
depth, and comparisons at the precision of the display's pixels."""

from fractions import Fraction

from . import png

BLACK = b"\0\0\0"


class Picture:
    """Rows of RGB bytes, 3 per pixel, top to bottom."""

    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    @classmethod
    def from_png(cls, path):
        return cls(*png.read(path))

    @classmethod
    def from_ppm(cls, path):
        return cls(*png.read_ppm(path))

    @classmethod
    def filled(cls, width, height, colour):
        return cls(width, height, bytes(colour) * (width * height))

    def save(self, path):
        png.write(path, self.width, self.height, self.rgb)
        return path

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i:i + 3]

    def crop(self, x, y, width, height):
        if x + width > self.width or y + height > self.height:
            return self  # the sizes differ, which the comparison reports
        rows = (self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + width) * 3]
                for r in range(height))
        return Picture(width, height, b"".join(rows))

    @property
    def size(self):
        return (self.width, self.height)


def present(src, width, height):
    """The application's screen `src` as a display of width x height shows
    it: scaled by the largest whole factor k = min(W / w, H / h) that fits,
    every source pixel a k x k block; below 1x scaled down by the rational
    s = min(W / w, H / h), output pixel (X, Y) taking source pixel
    (X * w / ow, Y * h / oh); centred, black around it."""
    w, h = src.size
    k = min(width // w, height // h)
    if k >= 1:
        ow, oh = w * k, h * k
        columns = [x // k for x in range(ow)]
        rows = [y // k for y in range(oh)]
    else:
        s = min(Fraction(width, w), Fraction(height, h))
        ow, oh = int(w * s), int(h * s)
        columns = [x * w // ow for x in range(ow)]
        rows = [y * h // oh for y in range(oh)]
    left, top = (width - ow) // 2, (height - oh) // 2
    margin_left = BLACK * left
    margin_right = BLACK * (width - ow - left)
    blank = BLACK * width
    out = [blank] * top
    cache = {}
    for sy in rows:
        line = cache.get(sy)
        if line is None:
            srow = src.row(sy)
            line = margin_left + b"".join(srow[3 * x:3 * x + 3] for x in columns) + margin_right
            cache = {sy: line}
        out.append(line)
    out.extend([blank] * (height - oh - top))
    return Picture(width, height, b"".join(out))


def _masks(lengths):
    """Translation tables keeping the top `length` bits of each component."""
    return [bytes(v & (0xFF << (8 - n)) & 0xFF for v in range(256)) for n in lengths]


def at_precision(picture, lengths):
    """The picture as a display with these component lengths (red, green,
    blue) can show it: only the top bits of each component count. QEMU widens
    a 5:6:5 pixel by repeating its top bits, which this drops again."""
    if tuple(lengths) == (8, 8, 8):
        return picture.rgb
    out = bytearray(picture.rgb)
    for channel, table in enumerate(_masks(lengths)):
        out[channel::3] = picture.rgb[channel::3].translate(table)
    return bytes(out)


def difference(actual, expected, lengths):
    """None when the two pictures agree at the display's precision, else a
    description: how many pixels differ, the first, and their bounding box."""
    if actual.size != expected.size:
        return "a picture of %dx%d, expected %dx%d" % (actual.size + expected.size)
    a, e = at_precision(actual, lengths), at_precision(expected, lengths)
    if a == e:
        return None
    stride = actual.width * 3
    count, first, box = 0, None, None
    for y in range(actual.height):
        ra, re_ = a[y * stride:(y + 1) * stride], e[y * stride:(y + 1) * stride]
        if ra == re_:
            continue
        xs = [i // 3 for i in range(0, stride, 3) if ra[i:i + 3] != re_[i:i + 3]]
        count += len(xs)
        if first is None:
            first = (xs[0], y, actual.pixel(xs[0], y).hex(), expected.pixel(xs[0], y).hex())
            box = [xs[0], y, xs[-1], y]
        box = [min(box[0], xs[0]), box[1], max(box[2], xs[-1]), y]
    return ("%d pixels differ, the first at (%d, %d): %s where %s belongs; all within "
            "x %d..%d, y %d..%d" % ((count,) + first + (box[0], box[2], box[1], box[3])))


def coverage(picture, colour, lengths):
    """The share of the picture's pixels that show `colour`."""
    rgb = at_precision(picture, lengths)
    want = at_precision(Picture(1, 1, colour), lengths)
    hits = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] == want)
    return hits / (picture.width * picture.height)
