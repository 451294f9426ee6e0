# Pictures of a served form in a real browser: velmosrv with a velmo agent
# serves a form holding a photo of 24 bits and a drawing of 1 bit at their
# own sizes. The browser gets the photo as a JPEG and the drawing as a GIF,
# shows both, and the page looks as its golden picture does.
import os
import struct
import sys
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_harness import ServedTestCase, skip_without_browser  # noqa: E402
from golden_png import check_golden  # noqa: E402

PICTURES_FORM = """f = new Form()
f.title = "Pictures"
p = new Image(f, "photo")
p.alignment = 4
p.dataSource = "FILE photo.bmp"
d = new Image(f, "drawing")
d.top = 10
d.alignment = 4
d.dataSource = "FILE drawing.bmp"
f.open()
"""


def bmp(width, height, bits, pixel):
    """A BMP of 1 or 24 bits per pixel; pixel(x, y) gives 0 or 1 (1 bit) or
    (red, green, blue), y counted from the top."""
    row_bytes = ((width * bits + 31) // 32) * 4
    table = b"\x00\x00\x00\x00\xff\xff\xff\x00" if bits == 1 else b""
    rows = b""
    for y in reversed(range(height)):
        if bits == 1:
            row = bytearray(row_bytes)
            for x in range(width):
                if pixel(x, y):
                    row[x // 8] |= 0x80 >> (x % 8)
        else:
            row = bytearray()
            for x in range(width):
                red, green, blue = pixel(x, y)
                row += bytes((blue, green, red))
            row += bytes(row_bytes - len(row))
        rows += bytes(row)
    offset = 54 + len(table)
    return (b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 0, 0, 0, 0) + table + rows)


def prepare_pictures(folder):
    with open(os.path.join(folder, "pictures.jfm"), "w") as f:
        f.write(PICTURES_FORM)
    with open(os.path.join(folder, "photo.bmp"), "wb") as f:
        f.write(bmp(96, 48, 24, lambda x, y: (200, 60, 30) if x < 48 else (30, 90, 200)))
    with open(os.path.join(folder, "drawing.bmp"), "wb") as f:
        f.write(bmp(64, 32, 1, lambda x, y: (x // 8 + y // 8) % 2))


class PicturesInTheBrowser(ServedTestCase):
    prepare = staticmethod(prepare_pictures)
    first_pipe = 71

    def test_the_photo_comes_as_jpeg_the_drawing_as_gif_and_the_page_as_its_golden(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait

        page = self.browser.driver
        self.browser.open(self.app.base + "/velmosrv.vqx?pictures.jfm")
        self.assertEqual(page.title, "Pictures", page.page_source)
        # The layout's spacer pictures aside: the form's own ask the agent.
        images = page.find_elements(By.CSS_SELECTOR, "img[src*='op=i']")
        self.assertEqual(len(images), 2, page.page_source)
        WebDriverWait(page, 60).until(
            lambda d: all(d.execute_script("return arguments[0].complete && arguments[0].naturalWidth > 0", i)
                          for i in images))
        sizes = [(i.get_property("naturalWidth"), i.get_property("naturalHeight")) for i in images]
        self.assertEqual(sizes, [(96, 48), (64, 32)])
        # The same addresses asked again answer with the formats' types.
        for image, expected in zip(images, ("image/jpeg", "image/gif")):
            with urllib.request.urlopen(image.get_attribute("src"), timeout=60) as answer:
                self.assertEqual(answer.headers.get_content_type(), expected)
        problem = check_golden(self.browser.picture(), "tests/browser/goldens/pictures.png")
        if problem:
            self.fail(problem)


if __name__ == "__main__":
    skip_without_browser()
    unittest.main()
