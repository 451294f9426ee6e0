# Pictures of pages for the browser tests: PNG files read and written with
# the standard library alone, and a picture compared with its golden under
# the tolerance the window pictures use. On a mismatch the actual and
# expected pictures and a difference map (red where pixels differ) go to
# $VELMORA_TEST_ARTIFACTS (default: test-artifacts in the working directory);
# with VELMORA_REGENERATE_GOLDEN=1 the golden is rewritten instead.
import os
import struct
import zlib

# A pixel differs when a channel differs by more than `channel`; the picture
# fails when more than the fraction `pixels` of its pixels differ. Text is on
# every page, so the window pictures' tolerance for text holds.
TEXT_TOLERANCE = (48, 0.005)

_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Picture:
    """Width, height and rows of (r, g, b) bytes, three per pixel."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(data):
    """A Picture from PNG bytes of 8-bit grey, RGB or RGBA without
    interlacing (what browsers write); ValueError names what is wrong."""
    if not data.startswith(_SIGNATURE):
        raise ValueError("not a PNG file")
    at, header, idat = len(_SIGNATURE), None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            raise ValueError("a chunk runs past the end of the file")
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no header chunk")
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError("only 8-bit grey, RGB and RGBA pictures without interlacing are read")
    raw = zlib.decompress(idat)
    stride = width * channels
    if len(raw) < (stride + 1) * height:
        raise ValueError("the pixel data is short")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise ValueError("unknown row filter %d" % kind)
        previous = line
        if channels == 3:
            rows.append(bytes(line))
        else:
            rgb = bytearray(width * 3)
            for x in range(width):
                pixel = line[x * channels:x * channels + 3] if channels == 4 else line[x:x + 1] * 3
                rgb[x * 3:x * 3 + 3] = pixel
            rows.append(bytes(rgb))
    return Picture(width, height, rows)


def write_png(picture, path):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + row for row in picture.rows)
    with open(path, "wb") as out:
        out.write(_SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def compare(actual, expected, channel):
    """The number of pixels that differ by more than `channel` in a channel,
    and the difference map: red there, the actual picture dimmed elsewhere."""
    differing, diff_rows = 0, []
    for a_row, e_row in zip(actual.rows, expected.rows):
        if a_row == e_row:
            diff_rows.append(bytes(v >> 2 for v in a_row))
            continue
        diff = bytearray(len(a_row))
        for x in range(0, len(a_row), 3):
            if max(abs(a_row[x + k] - e_row[x + k]) for k in range(3)) > channel:
                differing += 1
                diff[x:x + 3] = b"\xff\x00\x00"
            else:
                diff[x:x + 3] = bytes(v >> 2 for v in a_row[x:x + 3])
        diff_rows.append(bytes(diff))
    return differing, Picture(actual.width, actual.height, diff_rows)


def check_golden(actual, golden, tolerance=TEXT_TOLERANCE):
    """None when `actual` matches the golden PNG at `golden` (a path below
    VELMORA_TEST_SOURCE_DIR), else what differs and where the pictures went."""
    source = os.environ.get("VELMORA_TEST_SOURCE_DIR")
    if not source:
        return "VELMORA_TEST_SOURCE_DIR must name the source tree (ctest sets it)"
    path = os.path.join(source, golden)
    if os.environ.get("VELMORA_REGENERATE_GOLDEN"):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_png(actual, path)
        return None
    if not os.path.exists(path):
        return "%s is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1" % path
    with open(path, "rb") as f:
        expected = read_png(f.read())
    artifacts = os.environ.get("VELMORA_TEST_ARTIFACTS") or "test-artifacts"
    stem = os.path.splitext(os.path.basename(path))[0]

    def keep(diff):
        os.makedirs(artifacts, exist_ok=True)
        write_png(actual, os.path.join(artifacts, stem + ".actual.png"))
        write_png(expected, os.path.join(artifacts, stem + ".expected.png"))
        if diff:
            write_png(diff, os.path.join(artifacts, stem + ".diff.png"))

    if (actual.width, actual.height) != (expected.width, expected.height):
        keep(None)
        return "%s: the picture is %d x %d, the golden %d x %d" % (golden, actual.width, actual.height,
                                                                     expected.width, expected.height)
    channel, pixels = tolerance
    differing, diff = compare(actual, expected, channel)
    fraction = differing / max(1, actual.width * actual.height)
    if fraction > pixels:
        keep(diff)
        return "%s: %d pixels differ (%.3f %%); pictures written to %s" % (golden, differing, fraction * 100,
                                                                          os.path.abspath(artifacts))
    return None
