# What the browser tests share: velmosrv serving an application folder with
# real velmo agents, and headless Chromium driven through chromium-driver by
# Selenium, its fonts pinned to the Liberation set by a private fontconfig
# file and its pages taken as pictures at a fixed size and scale. Where
# Chromium, its driver or Selenium is missing, the tests are skipped (exit
# 77, said on standard output), as the display tests are without Xvfb.
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

from golden_png import read_png

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
# The page area every golden is taken at, scale 1.
VIEWPORT = (800, 600)


def _chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def skip_without_browser():
    """Ends the process with SKIPPED, saying what is missing, unless Chromium,
    its driver and Selenium are all installed."""
    missing = []
    if not _chromium():
        missing.append("chromium")
    if not shutil.which("chromedriver"):
        missing.append("chromium-driver")
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("browser tests skipped: %s not installed (scripts/setup.sh installs them)" % ", ".join(missing))
        sys.exit(SKIPPED)


def _program(variable):
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("%s must name the built program (ctest sets it)" % variable)
    return path


def _front_settings(text, values):
    """The settings text with the [WebFront] keys of `values` set, the rest
    (the agents' own sections included) kept."""
    lines = text.splitlines()
    if "[WebFront]" not in (line.strip() for line in lines):
        lines = ["[WebFront]"] + lines
    start = [line.strip() for line in lines].index("[WebFront]") + 1
    end = next((i for i in range(start, len(lines)) if lines[i].strip().startswith("[")), len(lines))
    kept = [line for line in lines[start:end] if line.split("=", 1)[0].strip() not in values]
    return "\n".join(lines[:start] + ["%s=%s" % item for item in values.items()] + kept + lines[end:]) + "\n"


class ServedApp:
    """velmosrv on a scratch application folder that `prepare(folder)` fills,
    with its own free port, pipe numbers from `first_pipe`, the built velmo
    as its agents and a private run directory for their pipes."""

    def __init__(self, prepare, first_pipe=41):
        self.scratch = tempfile.mkdtemp(prefix="velmora-browser-")
        self.folder = os.path.join(self.scratch, "app")
        self.run = os.path.join(self.scratch, "run")
        os.makedirs(self.folder)
        os.makedirs(self.run, mode=0o700)
        prepare(self.folder)
        settings = os.path.join(self.folder, "VELMOSRV.INI")
        text = ""
        if os.path.exists(settings):
            with open(settings) as ini:
                text = ini.read()
        with open(settings, "w") as ini:
            ini.write(_front_settings(text, {"Port": "0", "FirstPipe": str(first_pipe),
                                             "AgentProgram": _program("VELMO"), "RequestTimeout": "60"}))
        self.log_path = os.path.join(self.scratch, "front.log")
        self._log = open(self.log_path, "wb")
        env = dict(os.environ, VELMORA_RUN_DIR=self.run)
        self.process = subprocess.Popen([_program("VELMOSRV"), self.folder], stdout=subprocess.PIPE,
                                        stderr=self._log, env=env, bufsize=0)
        line = self._first_line(30)
        at = line.rfind(" at ")
        if at < 0 or not line[at + 4:].startswith("http"):
            log = self.log()
            self.stop()
            raise RuntimeError("velmosrv did not start: %r\n%s" % (line, log))
        self.base = line[at + 4:].rstrip("/")
        # Whatever else it prints must not fill the pipe and stop it.
        threading.Thread(target=self._drain, daemon=True).start()

    def _first_line(self, seconds):
        line = b""
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([self.process.stdout], [], [], seconds)
            if not ready:
                break
            c = os.read(self.process.stdout.fileno(), 1)
            if not c:
                break
            line += c
        return line.decode("utf-8", "replace").strip()

    def _drain(self):
        while os.read(self.process.stdout.fileno(), 4096):
            pass

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def path(self, name):
        return os.path.join(self.folder, name)

    def stop(self):
        """SIGTERM, then the exit status (0 when the front ended cleanly)."""
        status = self.process.poll()
        if status is None:
            self.process.send_signal(signal.SIGTERM)
            status = self.process.wait(60)
        self._log.close()
        self.process.stdout.close()
        shutil.rmtree(self.scratch, ignore_errors=True)
        return status


class Browser:
    """Headless Chromium with the pinned fonts, one window of VIEWPORT."""

    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.profile = tempfile.mkdtemp(prefix="velmora-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = _chromium()
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--force-device-scale-factor=1", "--hide-scrollbars", "--force-color-profile=srgb",
                         "--font-render-hinting=none", "--disable-lcd-text", "--disable-extensions",
                         "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                         "--user-data-dir=" + os.path.join(self.profile, "profile"),
                         "--window-size=%d,%d" % VIEWPORT):
            options.add_argument(argument)
        # The driver starts Chromium with its own environment: the private
        # fonts and their cache go there.
        env = dict(os.environ, FONTCONFIG_FILE=os.path.join(HERE, "fonts.conf"),
                   XDG_CACHE_HOME=os.path.join(self.profile, "cache"), LANG="C.UTF-8", TZ="UTC")
        service = Service(executable_path=shutil.which("chromedriver"), env=env,
                          log_path=os.path.join(self.profile, "chromedriver.log"))
        self.driver = webdriver.Chrome(service=service, options=options)
        # The window's size counts what the browser draws around the page:
        # the page area itself is pinned, so pictures keep their size.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": 1,
                                     "mobile": False})
        self.driver.set_page_load_timeout(60)

    def open(self, url):
        self.driver.get(url)

    def picture(self):
        """The page area as a golden_png.Picture."""
        return read_png(self.driver.get_screenshot_as_png())

    def fonts_used(self):
        """The font families the page's text was drawn with, as the browser
        reports them, with how many glyphs each drew."""
        run = self.driver.execute_cdp_cmd
        run("DOM.enable", {})
        run("CSS.enable", {})
        root = run("DOM.getDocument", {"depth": -1})["root"]["nodeId"]
        used = {}
        for node in run("DOM.querySelectorAll", {"nodeId": root, "selector": "body, body *"})["nodeIds"]:
            for font in run("CSS.getPlatformFontsForNode", {"nodeId": node})["fonts"]:
                used[font["familyName"]] = used.get(font["familyName"], 0) + font["glyphCount"]
        return used

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


class ServedTestCase(unittest.TestCase):
    """Tests of one served application folder in one browser: the class gives
    `prepare` (as a staticmethod) and `first_pipe` for its ServedApp. velmosrv
    must end with status 0 once the tests are done."""

    first_pipe = 41

    @classmethod
    def setUpClass(cls):
        cls.app = ServedApp(cls.prepare, first_pipe=cls.first_pipe)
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
