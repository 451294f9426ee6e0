# The golden pictures' reader and comparison, which every browser golden
# trusts: PNG files as browsers write them (filtered rows, an alpha channel)
# read back to the right pixels, and the tolerance counted as the window
# pictures count it.
import os
import struct
import sys
import tempfile
import unittest
import zlib
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from golden_png import Picture, check_golden, compare, read_png, write_png  # noqa: E402


def filtered_png(width, height, rows):
    """RGBA rows as a PNG whose row y uses filter y % 5."""
    def paeth(a, b, c):
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        return a if pa <= pb and pa <= pc else b if pb <= pc else c

    raw, previous = b"", bytes(width * 4)
    for y, row in enumerate(rows):
        kind, out = y % 5, bytearray()
        for i, v in enumerate(row):
            a = row[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            out.append((v - (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF)
        raw += bytes([kind]) + bytes(out)
        previous = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def plain(width, height, rgb):
    return Picture(width, height, [bytes(rgb) * width for _ in range(height)])


class GoldenPng(unittest.TestCase):
    def test_filtered_rows_with_alpha_read_to_their_pixels(self):
        # Browsers filter each row and add alpha: every filter, each over
        # rows whose neighbours differ, must come back to the same pixels.
        width, height = 7, 10
        rgba = [bytes((x * 37 + y * 11) % 256 if c < 3 else 255 for x in range(width) for c in range(4))
                for y in range(height)]
        picture = read_png(filtered_png(width, height, rgba))
        self.assertEqual((picture.width, picture.height), (width, height))
        for y in range(height):
            expected = b"".join(rgba[y][4 * x:4 * x + 3] for x in range(width))
            self.assertEqual(picture.rows[y], expected, "row %d (filter %d)" % (y, y % 5))

    def test_written_pictures_read_back_the_same(self):
        picture = Picture(3, 2, [bytes([1, 2, 3, 250, 251, 252, 0, 128, 255]), bytes([9, 8, 7] * 3)])
        with tempfile.TemporaryDirectory() as folder:
            write_png(picture, os.path.join(folder, "p.png"))
            with open(os.path.join(folder, "p.png"), "rb") as f:
                again = read_png(f.read())
        self.assertEqual((again.width, again.height, again.rows), (3, 2, picture.rows))

    def test_damaged_files_are_refused_with_a_reason(self):
        for data, reason in ((b"GIF89a", "not a PNG"), (b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", "past the end"),
                             (b"\x89PNG\r\n\x1a\n", "no header")):
            with self.assertRaisesRegex(ValueError, reason):
                read_png(data)

    def test_a_pixel_differs_only_past_the_channel_tolerance(self):
        expected = plain(4, 1, (100, 100, 100))
        for change, differing in ((48, 0), (49, 1), (-49, 1)):
            actual = plain(4, 1, (100, 100, 100))
            actual.rows[0] = bytes([100, 100 + change, 100]) + actual.rows[0][3:]
            self.assertEqual(compare(actual, expected, 48)[0], differing, change)

    def test_a_mismatch_keeps_the_pictures_and_regenerating_rewrites_the_golden(self):
        with tempfile.TemporaryDirectory() as source, tempfile.TemporaryDirectory() as artifacts:
            golden = os.path.join(source, "g", "page.png")
            env = {"VELMORA_TEST_SOURCE_DIR": source, "VELMORA_TEST_ARTIFACTS": artifacts}
            with mock.patch.dict(os.environ, env):
                self.assertIn("is missing", check_golden(plain(10, 10, (0, 0, 0)), "g/page.png"))
                with mock.patch.dict(os.environ, {"VELMORA_REGENERATE_GOLDEN": "1"}):
                    self.assertIsNone(check_golden(plain(10, 10, (0, 0, 0)), "g/page.png"))
                self.assertTrue(os.path.exists(golden))
                # Half a percent of the pixels may differ, no more.
                nearly = plain(20, 10, (0, 0, 0))
                with mock.patch.dict(os.environ, {"VELMORA_REGENERATE_GOLDEN": "1"}):
                    check_golden(nearly, "g/page.png")
                one_off = plain(20, 10, (0, 0, 0))
                one_off.rows[5] = b"\xff\xff\xff" + one_off.rows[5][3:]
                self.assertIsNone(check_golden(one_off, "g/page.png"))
                two_off = plain(20, 10, (0, 0, 0))
                two_off.rows[5] = b"\xff\xff\xff" * 2 + two_off.rows[5][6:]
                self.assertIn("2 pixels differ", check_golden(two_off, "g/page.png"))
                self.assertEqual(sorted(os.listdir(artifacts)), ["page.actual.png", "page.diff.png", "page.expected.png"])
                self.assertIn("the picture is 10 x 10, the golden 20 x 10", check_golden(plain(10, 10, (0, 0, 0)),
                                                                                          "g/page.png"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
