#!/usr/bin/env python3
"""The web sample as a new user meets it, without a browser: prepare.sh
makes the sample's folder, velmosrv serves it with two velmo agents, and an
HTTP client opens the index page, moves through the customers, saves a
changed customer (read back from customer.dbf by dbfdump and, where it is
installed, python3-dbf), saves one customer as two users one after the
other, and logs on to the protected staff list; with a short session
timeout, a row one user left in an edit goes to another user once the first
session has been idle too long.

Usage: webapp_test.py BIN_DIR (velmo, velmosrv, make_security, dbfdump)."""

import html
import http.client
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

BIN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""
SAMPLE = os.path.dirname(os.path.abspath(__file__))
FORM_POST = {"Content-Type": "application/x-www-form-urlencoded"}


class Page:
    """A served page: its title, form action, fields and shown texts."""

    def __init__(self, status, body):
        self.status = status
        self.body = body
        found = re.search(r"<title>([^<]*)</title>", body)
        self.title = html.unescape(found.group(1)) if found else ""
        found = re.search(r'action="([^"]+)"', body)
        self.action = found.group(1) if found else ""

    def hidden(self):
        return re.findall(r'<input type="hidden" name="([^"]+)" value="?([^">]*)"?>', self.body)

    def entry(self, name):
        found = re.search(r'<input size=\d+ name="%s" maxLength=(\d+) value="([^"]*)"' % name, self.body)
        return (int(found.group(1)), html.unescape(found.group(2))) if found else (None, None)

    def selected(self, name):
        found = re.search(r'<select name="%s">(.*?)</select>' % name, self.body)
        chosen = re.search(r"<option selected>([^<]*)", found.group(1)) if found else None
        return html.unescape(chosen.group(1)) if chosen else None

    def checked(self, name):
        found = re.search(r'<input type = "checkbox" name="%s"(checked)?>' % name, self.body)
        return bool(found and found.group(1))


class ServedSample(unittest.TestCase):
    """The sample prepared in a new folder and served by velmosrv with the
    sample's settings and the class's own in front of them."""

    front_settings = ""
    # Staff rows (name, job) made before the sample is prepared; none: the
    # sample's own.
    staff_rows = []

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="webapp_test.")
        cls.app = os.path.join(cls.temp, "app")
        # A compiled form left by another copy of the sample, dated after the
        # copy's source: preparing drops it, so the form is compiled again.
        os.mkdir(cls.app)
        planted = os.path.join(cls.app, "customers.jfO")
        with open(planted, "wb") as f:
            f.write(b"not the sample's form")
        os.utime(planted, (4102444800, 4102444800))
        if cls.staff_rows:
            cls.make_staff_table()
        subprocess.run(["bash", os.path.join(SAMPLE, "prepare.sh"), BIN, cls.app], check=True)
        cls.planted_left = os.path.exists(planted)
        # Any free port; the front says which it took.
        settings = os.path.join(cls.app, "VELMOSRV.INI")
        with open(settings) as f:
            text = f.read()
        with open(settings, "w") as f:
            f.write(re.sub(r"(?m)^Port=\d+$", "Port=0\n" + cls.front_settings, text))
        run = os.path.join(cls.temp, "run")
        os.mkdir(run, 0o700)
        env = dict(os.environ, VELMORA_RUN_DIR=run)
        cls.log = open(os.path.join(cls.temp, "front.log"), "w+")
        cls.front = subprocess.Popen([os.path.join(BIN, "velmosrv"), cls.app], stdout=subprocess.PIPE,
                                     stderr=cls.log, env=env, text=True)
        line = cls.front.stdout.readline()
        found = re.search(r"http://([0-9.]+):(\d+)/", line)
        if not found:
            cls.front.kill()
            cls.front.wait()
            raise RuntimeError("velmosrv did not start: " + line + cls.front_log())
        cls.host, cls.port = found.group(1), int(found.group(2))

    @classmethod
    def make_staff_table(cls):
        """staff.dbf with the class's rows, made as make_data.js makes it."""
        script = os.path.join(cls.temp, "staff_rows.js")
        with open(script, "w") as f:
            f.write("d = _sys.databases[0]\n"
                    "d.executeSQL('CREATE TABLE \"staff.dbf\" (NAME CHAR(20), JOB CHAR(20), SALARY NUMERIC(8,0))')\n")
            for name, job in cls.staff_rows:
                f.write("d.executeSQL(\"INSERT INTO staff VALUES ('%s', '%s', 1)\")\n" % (name, job))
        subprocess.run([os.path.join(BIN, "velmo"), "-C" + cls.temp, script], cwd=cls.app, check=True)

    @classmethod
    def tearDownClass(cls):
        # Ctrl-C ends the front, which ends its agents.
        cls.front.send_signal(signal.SIGINT)
        status = cls.front.wait(timeout=120)
        log = cls.front_log()
        cls.log.close()
        with open(os.path.join(cls.app, "VELMOSRV.INI")) as f:
            settings = f.read()
        shutil.rmtree(cls.temp, ignore_errors=True)
        if status != 0:
            raise RuntimeError("velmosrv ended with %d:\n%s" % (status, log))
        # A server agent keeps no desktop and no recent files.
        for section in ("[Desktop]", "[ScriptPad]", "[MRU_Files]"):
            if section in settings:
                raise RuntimeError("the agents wrote %s into VELMOSRV.INI:\n%s" % (section, settings))

    @classmethod
    def front_log(cls):
        cls.log.flush()
        cls.log.seek(0)
        return cls.log.read()

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=120)
        try:
            connection.request(method, path, body, headers or {})
            answer = connection.getresponse()
            return Page(answer.status, answer.read().decode("utf-8", "replace"))
        finally:
            connection.close()

    def open_form(self, name):
        page = self.request("GET", "/velmosrv.vqx?" + name)
        self.assertEqual(page.status, 200, page.body + self.front_log())
        return page

    def press(self, page, button, **fields):
        """Posts the page back as a browser does: its hidden fields first, the
        fields shown with what they show unless given, then the button (None
        for a submit that presses none)."""
        posted = list(page.hidden())
        for name in ("textName", "textCity"):
            if name in fields or page.entry(name)[1] is not None:
                posted.append((name, fields.get(name, page.entry(name)[1])))
        if page.selected("selectState") is not None:
            posted.append(("selectState", fields.get("selectState", page.selected("selectState"))))
        if fields.get("checkActive", page.checked("checkActive")):
            posted.append(("checkActive", "on"))
        if button is not None:
            posted.append(("pushbutton", button))
        answer = self.request("POST", "/" + page.action, urllib.parse.urlencode(posted), FORM_POST)
        self.assertEqual(answer.status, 200, answer.body)
        return answer

    def dump(self, *options):
        return subprocess.run([os.path.join(BIN, "dbfdump"), *options, os.path.join(self.app, "customer.dbf")],
                              capture_output=True, text=True)


class SampleServed(ServedSample):
    def test_a_compiled_form_of_another_copy_is_not_kept(self):
        self.assertFalse(self.planted_left)

    def test_the_index_page_links_both_forms(self):
        page = self.request("GET", "/index.html")
        self.assertEqual(page.status, 200)
        for form in ("customers.jfm", "staff.jfm"):
            self.assertIn('href="/velmosrv.vqx?%s"' % form, page.body)
        # The sample's settings and tables are not pages.
        for private in ("/VELMOSRV.INI", "/SAMPLE.INI", "/customer.dbf", "/security/DBSYSTEM.DB"):
            self.assertEqual(self.request("GET", private).status, 404, private)

    def test_the_buttons_move_through_the_customers_and_stop_at_either_end(self):
        page = self.open_form("customers.jfm")
        self.assertEqual(page.title, "Customers")
        self.assertEqual(page.entry("textName"), (30, "Ada Lindqvist"))
        self.assertEqual((page.entry("textCity")[1], page.selected("selectState"), page.checked("checkActive")),
                         ("Portland", "OR", True))
        steps = [("Next", "Brook Hale", "TX", False), ("Next", "Cyd Moreno", "WA", True),
                 ("Previous", "Brook Hale", "TX", False), ("Last", "Eli Varga", "CA", False),
                 ("Next", "Eli Varga", "CA", False), ("First", "Ada Lindqvist", "OR", True),
                 ("Previous", "Ada Lindqvist", "OR", True)]
        for button, name, state, active in steps:
            page = self.press(page, button)
            self.assertEqual((page.entry("textName")[1], page.selected("selectState"), page.checked("checkActive")),
                             (name, state, active), "after " + button + "\n" + page.body)

    def test_a_saved_customer_is_in_the_table_as_other_programs_read_it(self):
        page = self.press(self.press(self.open_form("customers.jfm"), "Last"), "Previous")
        self.assertEqual(page.entry("textName")[1], "Dana Okafor")
        # Longer than the name it replaces, and with characters a page escapes.
        saved = self.press(page, "Save", textName='Dana "Dee" Okafor & Co', selectState="WA", checkActive=False)
        self.assertEqual(saved.entry("textName")[1], 'Dana "Dee" Okafor & Co', saved.body)
        # A choice the select never offered changes nothing.
        refused = self.press(saved, "Save", selectState="ZZ")
        self.assertEqual(refused.selected("selectState"), "WA")

        listed = self.dump()
        self.assertEqual(listed.returncode, 0, listed.stderr)
        row = [line for line in listed.stdout.splitlines() if line.startswith("4 ")]
        self.assertEqual(len(row), 1, listed.stdout)
        self.assertEqual([cell.strip() for cell in row[0].split("|")[1:]],
                         ["4", 'Dana "Dee" Okafor & Co', "Albany", "WA", "F"])
        checked = self.dump("--check")
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        # A new session finds the record as it was saved.
        again = self.press(self.press(self.open_form("customers.jfm"), "Last"), "Previous")
        self.assertEqual((again.entry("textName")[1], again.checked("checkActive")), ('Dana "Dee" Okafor & Co', False))

        if subprocess.run(["/usr/bin/python3", "-c", "import dbf"], capture_output=True).returncode != 0:
            self.skipTest("python3-dbf is not installed")
        read = subprocess.run(["/usr/bin/python3", "-c",
                               "import dbf, sys\n"
                               "t = dbf.Table(sys.argv[1]); t.open()\n"
                               "r = t[3]; print(r.name.strip()); print(r.state); print(r.active)\n",
                               os.path.join(self.app, "customer.dbf")], capture_output=True, text=True)
        self.assertEqual(read.returncode, 0, read.stderr)
        self.assertEqual(read.stdout.splitlines(), ['Dana "Dee" Okafor & Co', "WA", "False"])

    def test_the_staff_list_asks_each_session_for_its_own_logon(self):
        def log_on(group, user, password):
            page = self.open_form("staff.jfm")
            self.assertEqual(page.title, "Login: Koral table", page.body)
            posted = page.hidden() + [("group", group), ("userName", user), ("password", password),
                                      ("pushbutton", "Log in")]
            return self.request("POST", "/" + page.action, urllib.parse.urlencode(posted), FORM_POST)

        wrong = log_on("SAMPLE", "GUEST", "not-the-password")
        self.assertEqual(wrong.status, 200)
        self.assertIn("a valid logon is required", wrong.body)
        self.assertNotIn("Ann Berg", wrong.body)
        logon = {}
        with open(os.path.join(self.app, "SAMPLE.INI")) as f:
            for key, value in re.findall(r"(?m)^(Group|User|Password)=(.*)$", f.read()):
                logon[key] = value.strip()
        listed = log_on(logon["Group"], logon["User"], logon["Password"])
        self.assertEqual(listed.title, "Staff", listed.body)
        self.assertIn("Ann Berg, Accounts<br>Bob Carver, Warehouse<br>Cleo Dunn, Sales<br>", listed.body)
        # The agents' engine kept no logon for the sessions that follow:
        # each of them, on either agent, is asked again.
        for _ in range(4):
            self.assertEqual(self.open_form("staff.jfm").title, "Login: Koral table")

    def test_two_users_save_the_same_customer_one_after_the_other(self):
        first = self.press(self.open_form("customers.jfm"), "Next")
        second = self.press(self.open_form("customers.jfm"), "Next")
        self.assertEqual((first.entry("textName")[1], second.entry("textName")[1]), ("Brook Hale", "Brook Hale"))
        saved = self.press(first, "Save", textCity="Dallas")
        self.assertEqual(saved.entry("textCity")[1], "Dallas", saved.body)
        # The first user's save gave the record back: the second user is told
        # that the record changed since the page showed it, not that it is
        # locked, and saving again writes the second user's edit.
        told = self.press(second, "Save", textCity="El Paso")
        self.assertIn("Record changed on disk since it was read", told.body)
        self.assertNotIn("locked", told.body)
        saved = self.press(second, "Save", textCity="El Paso")
        self.assertEqual(saved.entry("textCity")[1], "El Paso", saved.body)
        again = self.press(self.open_form("customers.jfm"), "Next")
        self.assertEqual(again.entry("textCity")[1], "El Paso")


class PagesNameNoServerPath(ServedSample):
    def test_error_pages_name_files_below_the_application_folder(self):
        for name, text in (("broken.jfm", "f = new Form()\nf.open(\n"),
                           ("oops.jfm", "f = new Form()\nf.title = nosuchvar + 1\nf.open()\n")):
            with open(os.path.join(self.app, name), "w") as f:
                f.write(text)
        os.mkdir(os.path.join(self.app, "sub"))
        cases = [("nosuch.jfm", "File not found: nosuch.jfm"), ("sub/none.jfm", "File not found: sub\\none.jfm"),
                 ("broken.jfm", "Expression expected"), ("oops.jfm", "Variable undefined: nosuchvar")]
        drive = "C:" + self.app.replace("/", "\\")
        for reference, message in cases:
            page = self.request("GET", "/velmosrv.vqx?" + reference)
            self.assertEqual(page.status, 200, page.body)
            shown = html.unescape(re.sub(r"<[^>]*>", " ", page.body))
            self.assertIn(message, " ".join(shown.split()), reference)
            for path in (self.app, drive, self.temp):
                self.assertNotIn(path.lower(), page.body.lower(), reference)
        # The agent's log keeps the whole path.
        self.assertIn(drive + "\\nosuch.jfm", self.front_log())

    def test_the_data_script_is_not_in_the_served_folder(self):
        self.assertFalse(os.path.exists(os.path.join(self.app, "make_data.js")))
        page = self.request("GET", "/velmosrv.vqx?make_data.js")
        self.assertIn("File not found: make_data.js", " ".join(page.body.split()))

    def test_a_file_of_functions_runs_the_function_of_its_name(self):
        with open(os.path.join(self.app, "greet.jfm"), "w") as f:
            f.write("function greet(who)\n{\n   f = new Form()\n   f.title = \"Greet \" + who\n   f.open()\n}\n")
        page = self.request("GET", "/velmosrv.vqx?greet.jfm('you')")
        self.assertEqual((page.status, page.title), (200, "Greet you"), page.body)

    def test_the_spacer_image_of_the_pages_is_served(self):
        page = self.open_form("customers.jfm")
        self.assertIn("/vlserver/trans.gif", page.body)
        connection = http.client.HTTPConnection(self.host, self.port, timeout=120)
        connection.request("GET", "/vlserver/trans.gif")
        answer = connection.getresponse()
        self.assertEqual((answer.status, answer.getheader("Content-Type")), (200, "image/gif"))
        self.assertTrue(answer.read().startswith(b"GIF89a"))
        connection.close()


class FormEditedWhileServed(ServedSample):
    # Both agents compile a form that is edited again and again while ten
    # users open it: each compile puts its object file in place whole, and a
    # program loaded from an earlier one runs its own code to the end. Its
    # 200 openings come from one address, more than the front's default share.
    front_settings = "SessionsPerAddress=400"

    def test_a_form_edited_while_used_always_opens_whole(self):
        form = ("f = new Edited()\r\nf.open()\r\n"
                "class Edited extends Form from \"edited.jfm\" {\r\n   this.title = \"V%d\"\r\n%s}\r\n")
        # Enough code for several blocks, so that blocks are read after the load.
        filler = "".join("   this.n%d = %d\r\n" % (i, i) for i in range(300))
        edits = [0]

        def edit():
            edits[0] += 1
            scratch = os.path.join(self.app, ".edited.tmp")
            with open(scratch, "w", newline="") as f:
                f.write(form % (edits[0], filler))
            os.replace(scratch, os.path.join(self.app, "edited.jfm"))

        edit()
        problems = []
        done = threading.Event()

        def editor():
            while not done.wait(0.05):
                edit()

        def user():
            for _ in range(20):
                page = self.request("GET", "/velmosrv.vqx?edited.jfm")
                if page.status != 200 or not re.fullmatch(r"V\d+", page.title):
                    problems.append((page.status, page.title, " ".join(re.sub(r"<[^>]*>", " ", page.body).split())))

        editing = threading.Thread(target=editor)
        editing.start()
        users = [threading.Thread(target=user) for _ in range(10)]
        for thread in users:
            thread.start()
        for thread in users:
            thread.join()
        done.set()
        editing.join()
        self.assertGreater(edits[0], 10)
        self.assertEqual(problems, [])
        self.assertNotIn("restarted", self.front_log())


class StaffNamesAreText(ServedSample):
    staff_rows = [("<script>x()</script>", "Sales"), ("Tom & Jerry", "Cats > Dogs")]

    def test_a_name_holding_markup_is_shown_as_text(self):
        page = self.open_form("staff.jfm")
        logon = {}
        with open(os.path.join(self.app, "SAMPLE.INI")) as f:
            for key, value in re.findall(r"(?m)^(Group|User|Password)=(.*)$", f.read()):
                logon[key] = value.strip()
        posted = page.hidden() + [("group", logon["Group"]), ("userName", logon["User"]),
                                  ("password", logon["Password"]), ("pushbutton", "Log in")]
        listed = self.request("POST", "/" + page.action, urllib.parse.urlencode(posted), FORM_POST)
        self.assertEqual(listed.title, "Staff", listed.body)
        self.assertNotIn("<script>x()", listed.body)
        self.assertIn("&lt;script&gt;x()&lt;/script&gt;, Sales<br>Tom &amp; Jerry, Cats &gt; Dogs<br>", listed.body)


class IdleSessionsEnd(ServedSample):
    front_settings = "SessionTimeout=3"

    # A user who leaves in the middle of an edit does not keep the row: once
    # the session has been idle too long it ends, its form goes and the row
    # lock with it, so another user saves the row.
    def test_a_row_left_in_an_edit_is_given_back_when_its_session_ends(self):
        shown = self.press(self.open_form("customers.jfm"), "Next")
        last_used = time.monotonic()
        left = self.press(shown, None, textCity="Abilene")
        self.assertEqual(left.entry("textCity")[1], "Abilene", left.body)
        other = self.press(self.open_form("customers.jfm"), "Next")
        told = self.press(other, "Save", textCity="Waco")
        self.assertIn("locked", told.body)
        # The other user tries again and again, which keeps that session in
        # use, until the first one has been idle for its three seconds.
        saved = told
        while "locked" in saved.body and time.monotonic() - last_used < 60:
            time.sleep(0.5)
            saved = self.press(other, "Save", textCity="Waco")
        self.assertNotIn("locked", saved.body)
        self.assertGreaterEqual(time.monotonic() - last_used, 2.9, "the row was given back before the session was idle")
        # Its form went with the session, and the changed row it left was
        # written as the form closed, as a closing form writes its pending
        # edits: the other user is told the row changed since the page showed
        # it, and saving again writes that user's edit.
        self.assertIn("Record changed on disk since it was read", saved.body)
        self.assertIn("|Abilene ", self.dump().stdout)
        saved = self.press(other, "Save", textCity="Waco")
        self.assertEqual(saved.entry("textCity")[1], "Waco", saved.body)
        self.assertIn("|Waco ", self.dump().stdout)
        # The user who left finds the session ended.
        gone = self.request("POST", "/" + left.action, urllib.parse.urlencode(left.hidden()), FORM_POST)
        self.assertEqual(gone.status, 410, gone.body)


if __name__ == "__main__":
    unittest.main()
