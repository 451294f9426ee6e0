#!/usr/bin/env python3
"""The customers form served by two web fronts at once over one PostgreSQL
table, as two machines would serve it: each front has its own application
folder, port, pipe numbers and two agents. Every session saves its own
customer again and again, and every tenth save goes to a customer that a
session of the other front saves too. Afterwards every row holds the value of
its last save answered with success (read with psql), and every refused save
said so on its page. The same sessions through one front over the folder's
.dbf table give the figures to compare with.

Usage: two_fronts_test.py BIN_DIR. SESSIONS (per front, default 50) and
SAVES (per session, default 40) set the size; skipped, saying why, where
PostgreSQL cannot be started."""

import glob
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
SESSIONS = int(os.environ.get("SESSIONS", "50"))
SAVES = int(os.environ.get("SAVES", "40"))
FIRST_OWN = 100  # customer numbers of the test's rows start here, after the sample's
LOGIN = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
REFUSED = ("Record changed by another user", "Record changed on disk since it was read", "locked")


def field(body, name):
    found = re.search(r'<input size=\d+ name="%s" maxLength=\d+ value="([^"]*)"' % name, body)
    return html.unescape(found.group(1)) if found else None


class Cluster:
    """A private PostgreSQL server on a Unix socket in its own folder, run as
    nobody when we are root; its superuser is named after us, so libpq's
    defaults log the agents, psql and prepare.sh on."""

    def __init__(self):
        found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not found or not shutil.which("psql"):
            raise unittest.SkipTest("PostgreSQL is not installed (scripts/setup.sh installs it)")
        self.bin = os.path.dirname(found[-1])
        self.root = tempfile.mkdtemp(prefix="two_fronts_pg.")
        os.chmod(self.root, 0o755)
        self.user = []
        if os.geteuid() == 0:
            if not shutil.which("runuser"):
                raise unittest.SkipTest("runuser is missing: PostgreSQL cannot run as root")
            self.user = ["runuser", "-u", "nobody", "--"]
            shutil.chown(self.root, "nobody")
        data = os.path.join(self.root, "data")
        options = ("-c listen_addresses='' -c unix_socket_directories=%s -c fsync=off -c max_connections=%d"
                   % (self.root, 2 * SESSIONS + 50))
        self.stop_command = self.user + [os.path.join(self.bin, "pg_ctl"), "-D", data, "-m", "immediate", "-w", "stop"]
        started = subprocess.run(self.user + [os.path.join(self.bin, "initdb"), "-D", data, "-A", "trust", "-U", LOGIN,
                                              "--no-sync", "-E", "UTF8", "--locale", "C"],
                                 capture_output=True, text=True, cwd=self.root)
        if started.returncode == 0:
            started = subprocess.run(self.user + [os.path.join(self.bin, "pg_ctl"), "-D", data, "-l",
                                                  os.path.join(self.root, "log"), "-o", options, "-w", "start"],
                                     capture_output=True, text=True, cwd=self.root)
        if started.returncode != 0:
            shutil.rmtree(self.root, ignore_errors=True)
            raise unittest.SkipTest("PostgreSQL could not be started: " + started.stdout + started.stderr)
        self.connection = "host=%s dbname=postgres" % self.root

    def psql(self, sql):
        return subprocess.run(["psql", "-X", "-q", "-t", "-A", "-F", "|", "-v", "ON_ERROR_STOP=1",
                               "--dbname=" + self.connection], input=sql, capture_output=True, text=True,
                              check=True).stdout

    def stop(self):
        subprocess.run(self.stop_command, capture_output=True, cwd=self.root)
        shutil.rmtree(self.root, ignore_errors=True)


class Front:
    """velmosrv with two agents over a prepared copy of the sample."""

    def __init__(self, temp, name, first_pipe, postgres=None):
        self.app = os.path.join(temp, name)
        extra = ["--postgres", postgres] if postgres else []
        subprocess.run(["bash", os.path.join(SAMPLE, "prepare.sh"), BIN, self.app] + extra, check=True)
        settings = os.path.join(self.app, "VELMOSRV.INI")
        with open(settings) as f:
            text = f.read()
        # Every session comes from this one address.
        limits = "MaxSessions=%d\nConnectionsPerAddress=%d" % (4 * SESSIONS, 4 * SESSIONS)
        text = re.sub(r"(?m)^Port=\d+$", "Port=0\n" + limits, text)
        text = re.sub(r"(?m)^FirstPipe=\d+$", "FirstPipe=%d" % first_pipe, text)
        with open(settings, "w") as f:
            f.write(text)
        run = os.path.join(temp, name + ".run")
        os.mkdir(run, 0o700)
        self.log = open(os.path.join(temp, name + ".log"), "w+")
        self.process = subprocess.Popen([os.path.join(BIN, "velmosrv"), self.app], stdout=subprocess.PIPE,
                                        stderr=self.log, env=dict(os.environ, VELMORA_RUN_DIR=run), text=True)
        line = self.process.stdout.readline()
        found = re.search(r"http://([0-9.]+):(\d+)/", line)
        if not found:
            self.process.kill()
            self.process.wait()
            raise RuntimeError("velmosrv did not start: " + line + self.text())
        self.host, self.port = found.group(1), int(found.group(2))

    def text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        status = self.process.wait(timeout=120)
        if status != 0:
            raise RuntimeError("velmosrv ended with %d:\n%s" % (status, self.text()))


class User:
    """One browser session on a front: its connection, its page, and what
    each of its saves was answered."""

    def __init__(self, front):
        self.connection = http.client.HTTPConnection(front.host, front.port, timeout=120)
        self.page = self.get("/velmosrv.vqx?customers.jfm")
        if "<title>Login: SQL server</title>" in self.page:
            # The server trusts its socket's users; the page still asks.
            posted = re.findall(r'<input type="hidden" name="([^"]+)" value="?([^">]*)"?>', self.page)
            posted += [("group", ""), ("userName", LOGIN), ("password", "unused"), ("pushbutton", "Log in")]
            self.post(posted)
        self.saves = []  # (customer row, value, started, ended, accepted)
        self.problems = []

    def get(self, path, body=None):
        self.connection.request("POST" if body is not None else "GET", path, body,
                                {"Content-Type": "application/x-www-form-urlencoded"} if body is not None else {})
        answer = self.connection.getresponse()
        text = answer.read().decode("utf-8", "replace")
        if answer.status != 200:
            raise AssertionError("status %d: %s" % (answer.status, text))
        return text

    def press(self, button, city=None):
        posted = re.findall(r'<input type="hidden" name="([^"]+)" value="?([^">]*)"?>', self.page)
        for name in ("textName", "textCity"):
            posted.append((name, city if name == "textCity" and city is not None else field(self.page, name)))
        state = re.search(r'<select name="selectState">.*?<option selected>([^<]*)', self.page)
        posted.append(("selectState", html.unescape(state.group(1))))
        if re.search(r'name="checkActive"checked', self.page):
            posted.append(("checkActive", "on"))
        posted.append(("pushbutton", button))
        return self.post(posted)

    def post(self, posted):
        action = re.search(r'action="([^"]+)"', self.page).group(1)
        self.page = self.get("/" + action, urllib.parse.urlencode(posted))
        return self.page

    def go(self, name, moves):
        for button in moves:
            self.press(button)
        if field(self.page, "textName") != name:
            raise AssertionError("expected %s, the page shows %s" % (name, field(self.page, "textName")))

    def save(self, row, value):
        shown = self.page
        started = time.monotonic()
        page = self.press("Save", value)
        ended = time.monotonic()
        refused = [text for text in REFUSED if text in page]
        accepted = not refused and field(page, "textCity") == value
        if not accepted and not refused:
            self.problems.append("a save of %s neither took nor said why: %s" % (value, page))
        if refused:
            # The refusal is a page of its own; going on from it brings the
            # form back with the row as it now is. (Posting the old page
            # again would save what it showed.)
            self.post(re.findall(r'<input type="hidden" name="([^"]+)" value="?([^">]*)"?>', page))
            if "<title>Customers</title>" not in self.page:
                self.problems.append("after a refusal the form did not come back: " + self.page)
                self.page = shown
        self.saves.append((row, value, started, ended, accepted))
        return accepted


def rows(sessions):
    """Per pair of sessions (one on each front): the first front's row, the
    second front's row and the row both save, in the table's key order."""
    return [(FIRST_OWN + 3 * i, FIRST_OWN + 3 * i + 1, FIRST_OWN + 3 * i + 2) for i in range(sessions)]


def play(front, number, own, shared, to_own, to_shared, back, failures, users):
    """One session: to its own row, then SAVES saves, every tenth to the
    shared row; a refused save leaves the row as the other user saved it, so
    the user reads it again (First) before going on."""
    try:
        user = User(front)
        users.append(user)
        user.go("own %d" % own, to_own)
        for n in range(1, SAVES + 1):
            if n % 10 == 0:
                user.go("shared %d" % shared, to_shared)
                if not user.save(shared, "s%d-%d-%d" % (shared, number, n)):
                    user.press("First")
                    user.go("own %d" % own, to_own)
                else:
                    user.go("own %d" % own, back)
            elif not user.save(own, "o%d-%d" % (own, n)):
                user.problems.append("the session's own row %d was refused (city %r): %s"
                                     % (own, field(user.page, "textCity"), re.sub(r"<[^>]*>", " ", user.page)[-400:]))
                return
    except Exception as error:  # any failure of a session fails the test
        failures.append("%s session %d: %r" % (front.app, number, error))


def moves_to(position):
    """Buttons that bring a new page (the first customer) to the row at this
    place in key order."""
    return ["Next"] * position


def run_sessions(fronts, sessions):
    failures, users, threads = [], [], []
    started = time.monotonic()
    for i, (first, second, shared) in enumerate(rows(sessions)):
        # The sample's five customers come first.
        place = 5 + 3 * i
        plans = [(first, moves_to(place), ["Next", "Next"], ["Previous", "Previous"]),
                 (second, moves_to(place + 1), ["Next"], ["Previous"])]
        for f, (own, to_own, to_shared, back) in enumerate(plans):
            front = fronts[f % len(fronts)]
            threads.append(threading.Thread(target=play, args=(front, 2 * i + f, own, shared, to_own, to_shared,
                                                                back, failures, users)))
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return failures, users, time.monotonic() - started


def last_accepted(saves):
    """The value of the save that came last among those that took: one that
    no other accepted save started after it ended."""
    accepted = [s for s in saves if s[4]]
    if not accepted:
        return None
    final = [s for s in accepted if not any(o is not s and o[2] > s[3] for o in accepted)]
    return final[-1][1] if len(final) == 1 else {s[1] for s in final}


def figures(users, seconds, label):
    times = sorted(s[3] - s[2] for u in users for s in u.saves)
    p99 = times[min(len(times) - 1, int(len(times) * 0.99))] if times else 0
    print("%s: %d saves (%d refused) in %.1f s, %.1f saves/s, p99 %.0f ms" %
          (label, len(times), sum(1 for u in users for s in u.saves if not s[4]), seconds,
           len(times) / seconds if seconds else 0, 1000 * p99), file=sys.stderr)


class TwoFronts(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="two_fronts_test.")
        self.fronts = []

    def tearDown(self):
        for front in self.fronts:
            front.stop()
        shutil.rmtree(self.temp, ignore_errors=True)

    def check(self, failures, users, read):
        self.assertEqual(failures, [], "\n".join(failures) + "\n".join(f.text() for f in self.fronts))
        problems = [p for u in users for p in u.problems]
        self.assertEqual(problems, [], "\n".join(problems[:5]))
        by_row = {}
        for user in users:
            for save in user.saves:
                by_row.setdefault(save[0], []).append(save)
        self.assertEqual(len(by_row), 3 * SESSIONS)
        stored = read()
        for row, saves in by_row.items():
            expected = last_accepted(saves)
            if isinstance(expected, set):
                self.assertIn(stored[row], expected, "row %d" % row)
            else:
                self.assertEqual(stored[row], expected, "row %d" % row)

    def test_two_fronts_over_one_postgresql_table_lose_no_save(self):
        cluster = Cluster()
        self.addCleanup(cluster.stop)
        self.fronts.append(Front(self.temp, "machine1", 1, cluster.connection))
        self.fronts.append(Front(self.temp, "machine2", 11, cluster.connection))
        cluster.psql("".join("INSERT INTO customer VALUES (%d, '%s %d', '', 'OR', true);\n"
                             % (n, "shared" if k == 2 else "own", n) for row in rows(SESSIONS)
                             for k, n in enumerate(row)))
        failures, users, seconds = run_sessions(self.fronts, SESSIONS)
        figures(users, seconds, "PostgreSQL, two fronts")

        def read():
            listed = cluster.psql("SELECT custno, city FROM customer WHERE custno >= %d" % FIRST_OWN)
            return {int(line.split("|")[0]): line.split("|")[1] for line in listed.splitlines()}

        self.check(failures, users, read)
        refused = [s for u in users for s in u.saves if not s[4]]
        self.assertTrue(all(s[0] % 3 == (FIRST_OWN + 2) % 3 for s in refused), "only shared rows are refused")

    def test_one_front_over_the_folders_table_for_comparison(self):
        front = Front(self.temp, "dbf", 21)
        self.fronts.append(front)
        script = os.path.join(self.temp, "add_rows.js")
        with open(script, "w") as f:
            f.write("d = _sys.databases[0]\n" + "".join(
                "d.executeSQL(\"INSERT INTO customer VALUES (%d, '%s %d', '', 'OR', 1)\")\n"
                % (n, "shared" if k == 2 else "own", n) for row in rows(SESSIONS) for k, n in enumerate(row)))
        settings = tempfile.mkdtemp(dir=self.temp)
        subprocess.run([os.path.join(BIN, "velmo"), "-C" + settings, script], cwd=front.app, check=True)
        failures, users, seconds = run_sessions([front], SESSIONS)
        figures(users, seconds, ".dbf, one front")

        def read():
            listed = subprocess.run([os.path.join(BIN, "dbfdump"), os.path.join(front.app, "customer.dbf")],
                                    capture_output=True, text=True, check=True).stdout
            cells = [[c.strip() for c in line.split("|")] for line in listed.splitlines() if "|" in line]
            return {int(c[1]): c[3] for c in cells if c[1].isdigit() and int(c[1]) >= FIRST_OWN}

        self.check(failures, users, read)


if __name__ == "__main__":
    unittest.main(verbosity=2)
