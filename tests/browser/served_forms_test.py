# Served forms in a real browser: velmosrv with two velmo agents serves the
# customers form to headless Chromium, whose page must look as its golden
# picture does and whose Next and Previous buttons move through the table.
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_harness import HERE, Browser, ServedApp, skip_without_browser  # noqa: E402
from golden_png import check_golden  # noqa: E402

CUSTOMERS = [("Ann Archer", "Boston", True), ("Bob Baker", "Denver", False), ("Cleo Carter", "Austin", True)]


def koral_table(fields, records):
    """A level-3 table: (name, type, width) fields and records of texts."""
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(width for _, _, width in fields)
    out = struct.pack("<BBBBIHH20x", 3, 126, 12, 17, len(records), header_length, record_length)
    for name, kind, width in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), width, 0)
    out += b"\r"
    for record in records:
        out += b" " + b"".join(value.encode().ljust(width)[:width] for value, (_, _, width) in zip(record, fields))
    return out + b"\x1a"


def customer_table():
    return koral_table([("NAME", "C", 20), ("CITY", "C", 16), ("ACTIVE", "L", 1)],
                       [(name, city, "T" if active else "F") for name, city, active in CUSTOMERS])


class CustomersFormInTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = ServedApp({"customers.jfm": os.path.join(HERE, "fixtures", "customers.jfm"),
                             "customer.dbf": customer_table()})
        try:
            cls.browser = Browser()
        except Exception:
            cls.app.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        log = cls.app.log()
        status = cls.app.stop()
        if status != 0:
            raise AssertionError("velmosrv ended with status %s:\n%s" % (status, log))

    def open_customers(self):
        self.browser.open(self.app.base + "/velmosrv.vqx?customers.jfm")
        self.assertEqual(self.browser.driver.title, "Customers", self.browser.driver.page_source)

    def shown(self):
        """The customer the page shows: name, city and the Active box, as a
        user reads them off the page."""
        from selenium.webdriver.common.by import By

        page = self.browser.driver
        fields = page.find_elements(By.CSS_SELECTOR, "input[type=text], input:not([type])")
        boxes = page.find_elements(By.CSS_SELECTOR, "input[type=checkbox]")
        self.assertEqual((len(fields), len(boxes)), (2, 1), page.find_element(By.TAG_NAME, "body").text)
        box = boxes[0]
        return tuple(f.get_attribute("value").rstrip() for f in fields) + (box.is_selected(),)

    def press(self, caption):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions
        from selenium.webdriver.support.ui import WebDriverWait

        page = self.browser.driver
        button = page.find_element(By.CSS_SELECTOR, "input[type=submit][value='%s']" % caption)
        button.click()
        # The answer is a new page: the pressed button goes with the old one,
        # and the new one is read once it has loaded whole.
        WebDriverWait(page, 60).until(expected_conditions.staleness_of(button))
        WebDriverWait(page, 60).until(lambda d: d.execute_script("return document.readyState") == "complete")

    def test_the_first_customer_looks_as_its_golden(self):
        self.open_customers()
        self.assertEqual(self.shown(), CUSTOMERS[0])
        problem = check_golden(self.browser.picture(), "tests/browser/goldens/customers_first.png")
        self.assertIsNone(problem, problem)

    def test_next_and_previous_move_through_the_table(self):
        self.open_customers()
        # Past either end the page stays on the last or first customer.
        steps = [("Next", 1), ("Next", 2), ("Next", 2), ("Previous", 1), ("Previous", 0), ("Previous", 0)]
        for caption, expected in steps:
            self.press(caption)
            self.assertEqual(self.shown(), CUSTOMERS[expected], "after %s" % caption)


if __name__ == "__main__":
    skip_without_browser()
    unittest.main(verbosity=2)
