#!/usr/bin/env python3
"""The customers report as a user runs it: in a copy of samples/reports,
velmo makes customers.dbf and renders the report into customers.htm, which
must equal the golden file; a run that writes page 3 alone writes that page
only; velmosrv with two agents serves the report file page by page, each
page linking to the next.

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
FILES = ["make_customers.js", "customers.jrp", "customers_report.h", "tofile.js"]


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

    def test_served_pages_link_each_to_the_next(self):
        app = os.path.join(self.temp, "served")
        shutil.copytree(self.app, app)
        with open(os.path.join(app, "VELMOSRV.INI"), "w") as f:
            f.write("[WebFront]\nAddress=127.0.0.1\nPort=0\nAgents=2\nFirstPipe=%d\n" % (400 + os.getpid() % 500))
        # Report files named as users name them: with a blank, and one whose
        # link text is empty. Each reads its page numbers through its own name.
        body = ('var r = new CustomersReport();\n%s'
                'if (%s.arguments.length == 2) {\n   r.startPage = %s.arguments[0];\n'
                '   r.endPage = %s.arguments[1];\n}\nr.render();\n#include "customers_report.h"\n')
        with open(os.path.join(app, "my report.jrp"), "w") as f:
            f.write(body % ("", "myReport", "myReport", "myReport"))
        with open(os.path.join(app, "nolink.jrp"), "w") as f:
            f.write(body % ('r.linkText = "";\n', "nolink", "nolink", "nolink"))
        # A form of the report's stem: both files run, neither takes the other's place.
        with open(os.path.join(app, "customers.jfm"), "w") as f:
            f.write('f = new CustomersForm();\nf.open();\nclass CustomersForm extends Form {\n'
                    '   this.title = "Customers form";\n'
                    '   this.htmlNote = new HTML(this);\n   this.htmlNote.text = "The form of the stem";\n}\n')
        # A report in a folder of its own whose page has a background image
        # beside it: the image is answered from the report's folder.
        os.mkdir(os.path.join(app, "paper"))
        for name in ("customers_report.h", "customers.dbf"):
            shutil.copy(os.path.join(app, name), os.path.join(app, "paper"))
        gif = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xcc\x99\x00\x00\x00"
               b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b")
        with open(os.path.join(app, "paper", "paper.gif"), "wb") as f:
            f.write(gif)
        with open(os.path.join(app, "paper", "backdrop.jrp"), "w") as f:
            f.write('var r = new CustomersReport();\nr.page1.background = "filename paper.gif";\nr.render();\n'
                    '#include "customers_report.h"\n')
        env = dict(os.environ, VELMORA_SETTINGS_DIR=self.settings, PATH=BIN + os.pathsep + os.environ["PATH"])
        front = subprocess.Popen([os.path.join(BIN, "velmosrv"), app], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, env=env, text=True)
        try:
            found = re.search(r"http://([0-9.]+):(\d+)/", front.stdout.readline())
            self.assertIsNotNone(found)
            base = "http://%s:%s/" % (found.group(1), found.group(2))

            def get(reference):
                with urllib.request.urlopen(base + reference, timeout=60) as answer:
                    return answer.read().decode("cp1252")

            link = re.compile(r'<A HREF="([^"]*)">Next page</A>')
            first = get("velmosrv.vqx?customers.jrp(1,1)")
            self.assertIn("<title>Customers by state</title>", first)
            self.assertIn("Ivo Petrov", first)
            self.assertNotIn("Kit Moss", first)  # on page 2
            self.assertEqual(link.findall(first), ["velmosrv.vqx?customers.jrp(2,2)"])
            second = get(link.findall(first)[0])  # the link as the browser follows it
            self.assertIn("Kit Moss", second)
            self.assertNotIn("Ivo Petrov", second)
            self.assertEqual(link.findall(second), ["velmosrv.vqx?customers.jrp(3,3)"])
            last = get("velmosrv.vqx?customers.jrp(3,3)")
            self.assertIn("All states:   12 customers", last)
            self.assertNotIn("Next page", last)
            self.assertNotIn("Kit Moss", last)
            # Run without page numbers, the report file writes every page, with no link.
            whole = get("velmosrv.vqx?customers.jrp")
            self.assertIn("Ivo Petrov", whole)
            self.assertIn("All states:   12 customers", whole)
            self.assertNotIn("Next page", whole)

            blank = get("velmosrv.vqx?my+report.jrp(1,1)")
            self.assertEqual(link.findall(blank), ["velmosrv.vqx?my+report.jrp(2,2)"])
            self.assertIn("Kit Moss", get(link.findall(blank)[0]))
            quiet = get("velmosrv.vqx?nolink.jrp(1,1)")
            self.assertIn("Ivo Petrov", quiet)
            self.assertNotIn("<A HREF", quiet)

            backdrop = get("velmosrv.vqx?paper/backdrop.jrp")
            self.assertIn("Ivo Petrov", backdrop)
            image = re.search(r'<body[^>]* background="([^"]*)"', backdrop)
            self.assertIsNotNone(image, backdrop[:400])
            self.assertRegex(image.group(1), r"^velmosrv\.vqx\?op=i_background\+0\+0&amp;sessionID=[1-9]\d*&amp;\d+$")
            with urllib.request.urlopen(base + image.group(1).replace("&amp;", "&"), timeout=60) as answer:
                self.assertEqual(answer.headers.get_content_type(), "image/gif")
                self.assertEqual(answer.read(), gif)
            self.assertNotIn("background=", get("velmosrv.vqx?customers.jrp(1,1)"))

            form = get("velmosrv.vqx?customers.jfm")
            self.assertIn("The form of the stem", form)
            self.assertEqual(link.findall(get("velmosrv.vqx?customers.jrp(1,1)")),
                             ["velmosrv.vqx?customers.jrp(2,2)"])
            self.assertIn("The form of the stem", get("velmosrv.vqx?customers.jfm"))
        finally:
            front.terminate()
            front.wait(timeout=30)
            front.stdout.close()

if __name__ == "__main__":
    unittest.main()
