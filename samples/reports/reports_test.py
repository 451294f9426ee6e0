#!/usr/bin/env python3
"""The customers report as a user runs it: in a copy of samples/reports,
velmo makes customers.dbf and renders the report into customers.htm, which
must equal the golden file; a run that writes page 3 alone writes that page
only; velmosrv with two agents serves the report's first page with its link
to the second.

Usage: reports_test.py BIN_DIR (velmo, velmosrv)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request

BIN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""
SAMPLE = os.path.dirname(os.path.abspath(__file__))
FILES = ["make_customers.js", "customers.jrp", "customers_report.h", "tofile.js", "served.js"]


class ReportSample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="reports_test.")
        cls.app = os.path.join(cls.temp, "app")
        cls.settings = os.path.join(cls.temp, "settings")
        os.mkdir(cls.app)
        os.mkdir(cls.settings)
        for name in FILES:
            shutil.copy(os.path.join(SAMPLE, name), cls.app)
        cls.velmo("make_customers.js")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    @classmethod
    def velmo(cls, script):
        env = dict(os.environ, VELMORA_SETTINGS_DIR=cls.settings)
        return subprocess.run([os.path.join(BIN, "velmo"), "-C" + cls.settings, "--no-display", script],
                              cwd=cls.app, env=env, capture_output=True, text=True, timeout=300)

    def test_the_html_file_equals_the_golden_one(self):
        done = self.velmo("tofile.js")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(self.app, "customers.htm"), "rb") as f:
            written = f.read()
        with open(os.path.join(SAMPLE, "customers.golden.htm"), "rb") as f:
            golden = f.read()
        self.assertEqual(written, golden)
        self.assertIn(b'<body bgcolor="ffffff">', written)
        self.assertNotIn(b"background=", written)
        self.assertEqual(written.count(b"<table"), 3)

    def test_a_chosen_page_alone_is_written(self):
        with open(os.path.join(self.app, "page3.js"), "w") as f:
            f.write('r = new CustomersReport()\nr.output = 5\nr.outputFilename = "page3"\n'
                    'r.startPage = 3\nr.endPage = 3\n? r.render(), r.reportPage\n#include "customers_report.h"\n')
        done = self.velmo("page3.js")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(self.app, "page3.htm"), "rb") as f:
            page = f.read()
        self.assertEqual(page.count(b"<table"), 1)
        self.assertIn(b"All states:   12 customers, balance   10986.99", page)
        self.assertNotIn(b"Ivo Petrov", page)  # page 1's

    def test_the_served_first_page_links_to_the_second(self):
        app = os.path.join(self.temp, "served")
        shutil.copytree(self.app, app)
        with open(os.path.join(app, "VELMOSRV.INI"), "w") as f:
            f.write("[WebFront]\nAddress=127.0.0.1\nPort=0\nAgents=2\nFirstPipe=%d\n" % (400 + os.getpid() % 500))
        with open(os.path.join(app, "first.js"), "w") as f:
            f.write('r = new CustomersReport()\nr.startPage = 1\nr.endPage = 1\nr.render()\n'
                    '#include "customers_report.h"\n')
        env = dict(os.environ, VELMORA_SETTINGS_DIR=self.settings, PATH=BIN + os.pathsep + os.environ["PATH"])
        front = subprocess.Popen([os.path.join(BIN, "velmosrv"), app], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, env=env, text=True)
        try:
            found = re.search(r"http://([0-9.]+):(\d+)/", front.stdout.readline())
            self.assertIsNotNone(found)
            url = "http://%s:%s/velmosrv.vqx?first.js" % (found.group(1), found.group(2))
            with urllib.request.urlopen(url, timeout=60) as answer:
                page = answer.read().decode("cp1252")
            self.assertIn("<title>Customers by state</title>", page)
            self.assertIn("Ivo Petrov", page)
            self.assertNotIn("Kit Moss", page)  # on page 2
            self.assertRegex(page, r'<A HREF="velmosrv\.vqx\?FIRST\.JS\(2,2\)">Next page</A>')
            # The sample's own served script: every page in one answer, no link.
            url = "http://%s:%s/velmosrv.vqx?served.js" % (found.group(1), found.group(2))
            with urllib.request.urlopen(url, timeout=60) as answer:
                whole = answer.read().decode("cp1252")
            self.assertIn("Ivo Petrov", whole)
            self.assertIn("Kit Moss", whole)
            self.assertIn("All states:   12 customers", whole)
            self.assertNotIn("Next page", whole)
        finally:
            front.terminate()
            front.wait(timeout=30)
            front.stdout.close()


if __name__ == "__main__":
    unittest.main()
