# The customers report in a real browser: velmosrv with two velmo agents
# serves a folder holding the report sample, its table and the HTML file
# velmo rendered from it. The report's first page, served, and the HTML
# file, served as a static page, must look as their golden pictures do, and
# the served page's link must lead to the next page.
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_harness import ServedTestCase, skip_without_browser  # noqa: E402
from golden_png import check_golden  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLE = os.path.join(SOURCE, "samples", "reports")


def prepare_reports(folder):
    for name in ("make_customers.js", "customers.jrp", "customers_report.h", "tofile.js"):
        shutil.copy(os.path.join(SAMPLE, name), folder)
    settings = tempfile.mkdtemp(prefix="velmora-report-settings-")
    try:
        env = dict(os.environ, VELMORA_SETTINGS_DIR=settings)
        for script in ("make_customers.js", "tofile.js"):
            done = subprocess.run([os.environ["VELMO"], "-C" + settings, "--no-display", script], cwd=folder,
                                  env=env, capture_output=True, text=True, timeout=300)
            if done.returncode != 0:
                raise RuntimeError("velmo %s failed:\n%s%s" % (script, done.stdout, done.stderr))
    finally:
        shutil.rmtree(settings, ignore_errors=True)


class ReportsInTheBrowser(ServedTestCase):
    prepare = staticmethod(prepare_reports)
    first_pipe = 61

    def expect_golden(self, golden):
        fonts = self.browser.fonts_used()
        self.assertTrue(fonts, "the page drew no text")
        self.assertLessEqual(set(fonts), {"Liberation Sans", "Liberation Serif", "Liberation Mono"},
                             "the page was drawn with fonts other than the pinned set: %s" % fonts)
        problem = check_golden(self.browser.picture(), "tests/browser/goldens/" + golden)
        if problem:
            self.fail(problem)

    def test_the_served_first_page_looks_as_its_golden_and_links_on(self):
        from selenium.webdriver.common.by import By

        self.browser.open(self.app.base + "/velmosrv.vqx?customers.jrp(1,1)")
        page = self.browser.driver
        self.assertEqual(page.title, "Customers by state", page.page_source)
        self.expect_golden("report_first_page.png")
        link = page.find_element(By.LINK_TEXT, "Next page")
        self.assertTrue(link.get_attribute("href").endswith("velmosrv.vqx?customers.jrp(2,2)"))
        link.click()
        self.assertIn("Kit Moss", page.page_source)
        self.assertNotIn("Ivo Petrov", page.page_source)

    def test_the_html_file_looks_as_its_golden(self):
        self.browser.open(self.app.base + "/customers.htm")
        self.assertEqual(self.browser.driver.title, "Customers by state")
        self.expect_golden("report_file.png")


if __name__ == "__main__":
    skip_without_browser()
    unittest.main()
