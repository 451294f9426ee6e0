# The web sample in a real browser: velmosrv with two velmo agents serves the
# sample's folder (made by its prepare.sh) to headless Chromium. The
# customers form must look as its golden picture does and move with its
# buttons; the staff form must ask for a logon, refuse a wrong password and
# show the staff to the sample's logon.
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_harness import Browser, ServedApp, skip_without_browser  # noqa: E402
from golden_png import check_golden  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLE = os.path.join(SOURCE, "samples", "webapp")


def prepare_sample(folder):
    bin_dir = os.path.dirname(os.environ["VELMO"])
    made = subprocess.run(["bash", os.path.join(SAMPLE, "prepare.sh"), bin_dir, folder], capture_output=True,
                          text=True)
    if made.returncode != 0:
        raise RuntimeError("prepare.sh failed:\n" + made.stdout + made.stderr)


def sample_logon():
    with open(os.path.join(SAMPLE, "SAMPLE.INI")) as f:
        return dict(re.findall(r"(?m)^(Group|User|Password)=(.*?)\s*$", f.read()))


# A user's own font settings that would draw every page in other faces:
# the pinned fonts must hold against them.
HOSTILE_FONTS = """<?xml version="1.0"?>
<fontconfig>
%s
</fontconfig>
""" % "\n".join('<match target="pattern"><test name="family"><string>%s</string></test>'
                '<edit name="family" mode="assign" binding="strong"><string>DejaVu Sans Mono</string></edit></match>' % f
                for f in ("Arial", "Times New Roman", "Liberation Sans", "Liberation Serif", "sans-serif", "serif",
                          "system-ui"))


class WebSampleInTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.config = tempfile.mkdtemp(prefix="velmora-user-config-")
        os.makedirs(os.path.join(cls.config, "fontconfig"))
        with open(os.path.join(cls.config, "fontconfig", "fonts.conf"), "w") as f:
            f.write(HOSTILE_FONTS)
        cls.app = ServedApp(prepare_sample)
        try:
            with mock.patch.dict(os.environ, {"XDG_CONFIG_HOME": cls.config}):
                cls.browser = Browser()
        except Exception:
            cls.app.stop()
            shutil.rmtree(cls.config, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.config, ignore_errors=True)
        log = cls.app.log()
        status = cls.app.stop()
        if status != 0:
            raise AssertionError("velmosrv ended with status %s:\n%s" % (status, log))

    @property
    def page(self):
        return self.browser.driver

    def by_name(self, name):
        from selenium.webdriver.common.by import By

        found = self.page.find_elements(By.NAME, name)
        body = self.page.find_element(By.TAG_NAME, "body").text if not found else ""
        self.assertTrue(found, "the page has no %r:\n%s" % (name, body))
        return found[0]

    def open_form(self, name, title):
        self.browser.open(self.app.base + "/velmosrv.vqx?" + name)
        self.assertEqual(self.page.title, title, self.page.page_source)

    def press(self, caption):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions
        from selenium.webdriver.support.ui import WebDriverWait

        button = self.page.find_element(By.CSS_SELECTOR, "input[type=submit][value='%s']" % caption)
        button.click()
        # The answer is a new page: the pressed button goes with the old one,
        # and the new one is read once it has loaded whole.
        WebDriverWait(self.page, 60).until(lambda d: self.button_gone(button, expected_conditions))
        WebDriverWait(self.page, 60).until(lambda d: d.execute_script("return document.readyState") == "complete")

    @staticmethod
    def button_gone(button, expected_conditions):
        from selenium.common.exceptions import WebDriverException

        try:
            return expected_conditions.staleness_of(button)(None)
        except WebDriverException as error:
            # Asked while the old page is being torn down, the driver can
            # answer that the node has left the document instead of "stale".
            if "does not belong to the document" in str(error):
                return True
            raise

    def customer_shown(self):
        """The customer as a user reads it off the page."""
        from selenium.webdriver.support.ui import Select

        return (self.by_name("textName").get_attribute("value"), self.by_name("textCity").get_attribute("value"),
                Select(self.by_name("selectState")).first_selected_option.text,
                self.by_name("checkActive").is_selected())

    def expect_golden(self, golden):
        # Another font would fail the picture anyway: say which it was.
        fonts = self.browser.fonts_used()
        self.assertTrue(fonts, "the page drew no text")
        self.assertLessEqual(set(fonts), {"Liberation Sans", "Liberation Serif", "Liberation Mono"},
                             "the page was drawn with fonts other than the pinned set: %s" % fonts)
        problem = check_golden(self.browser.picture(), "tests/browser/goldens/" + golden)
        if problem:
            self.fail(problem)

    def test_the_customers_form_looks_as_its_golden_and_its_buttons_move(self):
        self.open_form("customers.jfm", "Customers")
        self.assertEqual(self.customer_shown(), ("Ada Lindqvist", "Portland", "OR", True))
        self.expect_golden("customers_first.png")
        # Either end holds: Next on the last and Previous on the first stay.
        steps = [("Next", "Brook Hale", "TX", False), ("Next", "Cyd Moreno", "WA", True),
                 ("Previous", "Brook Hale", "TX", False), ("Last", "Eli Varga", "CA", False),
                 ("Next", "Eli Varga", "CA", False), ("First", "Ada Lindqvist", "OR", True),
                 ("Previous", "Ada Lindqvist", "OR", True)]
        for caption, name, state, active in steps:
            self.press(caption)
            shown = self.customer_shown()
            self.assertEqual((shown[0], shown[2], shown[3]), (name, state, active), "after " + caption)

    def log_on(self, group, user, password):
        """Opens the staff form in a new session and types the logon into
        its login page as a user would."""
        self.page.delete_all_cookies()
        self.open_form("staff.jfm", "Login: Koral table")
        for name, text in (("group", group), ("userName", user), ("password", password)):
            field = self.by_name(name)
            field.clear()
            field.send_keys(text)
        self.press("Log in")

    def test_the_staff_form_asks_for_a_logon_and_shows_the_staff_to_the_sample_logon(self):
        from selenium.webdriver.common.by import By

        self.open_form("staff.jfm", "Login: Koral table")
        self.assertEqual(self.by_name("password").get_attribute("type"), "password")
        self.expect_golden("staff_login.png")

        logon = sample_logon()
        self.log_on(logon["Group"], logon["User"], "not-the-password")
        shown = self.page.find_element(By.TAG_NAME, "body").text
        self.assertIn("a valid logon is required", shown)
        self.assertNotIn("Ann Berg", shown)
        self.assertNotIn("not-the-password", self.page.page_source)

        self.log_on(logon["Group"], logon["User"], logon["Password"])
        self.assertEqual(self.page.title, "Staff", self.page.page_source)
        self.assertEqual(self.page.find_element(By.TAG_NAME, "body").text.splitlines()[:3],
                         ["Ann Berg, Accounts", "Bob Carver, Warehouse", "Cleo Dunn, Sales"])
        self.assertNotIn(logon["Password"], self.page.page_source)
        self.expect_golden("staff_list.png")


if __name__ == "__main__":
    skip_without_browser()
    unittest.main(verbosity=2)
