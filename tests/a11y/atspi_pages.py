#!/usr/bin/python3
"""Reads the real program's pages the way a screen reader does: through the accessibility bus.

Everything runs on a display, a session bus and an accessibility bus of its own (and private
runtime, config and cache folders), all stopped at the end, also on failure. The program is
`tarnel-player-hooked` on a private library holding the demo course, served by the simulator.

  --case names   walks every page (course list, adding a course, the course with its tree, a
                 playing medium, a text, the course picture, an exam before and during a run,
                 downloads, settings) and fails on any control without a name; it moves from page
                 to page by the controls' names (their press or focus action).
  --case focus   walks each page's focus chain with Tab and fails unless every control of the
                 page takes the focus exactly once.
  --shots DIR    also saves a picture of the screen for each page (by hand, to check by eye).

The interface language is the settings' one: --language NAME (Arabic, English, Farsi, Kurdi), or
taken from LANGUAGE (ar, en, fa, ckb); QT_SCALE_FACTOR passes through to the program.

usage: atspi_pages.py BIN_DIR [--case names|focus] [--shots DIR] [--language NAME] [--work DIR]
"""
import argparse
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COURSE = "Kitchen Chemistry (demo)"
# A wait for the program to get somewhere; a generous bound so a loaded machine only waits longer.
PATIENCE = 60.0
LANGUAGE_CODES = {"ar": "Arabic", "en": "English", "fa": "Farsi", "ckb": "Kurdi", "ku": "Kurdi"}


class Failed(Exception):
    pass


def same(name, text):
    """Whether `name` is `text`, or a numbered row's "N. text"."""
    name = plain(name)
    return name == text or (name.endswith(". " + text) and name.split(".", 1)[0].isdigit())


def plain(text):
    """A name without the direction marks a right-to-left interface puts around parts of it."""
    return "".join(c for c in (text or "") if c not in "\u200e\u200f\u202a\u202b\u202c\u202d\u202e"
                   "\u2066\u2067\u2068\u2069").strip()


class Private:
    """The display, the buses and the program; every process in a group of its own, so the end
    takes its children along."""

    def __init__(self, work):
        self.work = work
        self.procs = []
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DBUS_", "AT_SPI", "XDG_", "DISPLAY", "WAYLAND", "QT_QPA", "PULSE_"))}
        for name in ("runtime", "config", "cache", "data"):
            path = os.path.join(work, "xdg-" + name)
            os.makedirs(path, mode=0o700, exist_ok=True)
        self.env.update(XDG_RUNTIME_DIR=os.path.join(work, "xdg-runtime"),
                        XDG_CONFIG_HOME=os.path.join(work, "xdg-config"),
                        XDG_CACHE_HOME=os.path.join(work, "xdg-cache"),
                        XDG_DATA_HOME=os.path.join(work, "xdg-data"),
                        GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="0")

    def spawn(self, args, env=None, **kw):
        p = subprocess.Popen(args, env=env or self.env, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def start(self):
        r, w = os.pipe()
        # No reset when the last client leaves: the accessibility bus's address lives on the root
        # window, and the program's first start (the license import) ends before the second.
        self.spawn(["Xvfb", "-displayfd", str(w), "-noreset", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                   pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise Failed("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        # A sound server with a null sink: media play for real, into nothing.
        sound = os.path.join(self.work, "sound")
        os.makedirs(sound, mode=0o700, exist_ok=True)
        self.spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                    "--disable-shm=yes", "--load=module-null-sink sink_name=nullsink",
                    "--load=module-native-protocol-unix socket=%s/native auth-anonymous=1" % sound],
                   env=dict(self.env, PULSE_RUNTIME_PATH=sound, PULSE_STATE_PATH=sound),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env["PULSE_SERVER"] = "unix:%s/native" % sound
        wait_for(lambda: subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0, "the sound server")
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise Failed("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.a11y.Bus.GetAddress"]
        reply = wait_for(lambda: subprocess.run(ask, env=self.env, stdout=subprocess.PIPE,
                                                stderr=subprocess.DEVNULL, text=True), "the accessibility bus",
                         test=lambda r: r.returncode == 0)
        address = reply.stdout.split('"')[1] if '"' in reply.stdout else ""
        if not address:
            raise Failed("the accessibility bus has no address")
        # Qt finds the bus at once through the root window; through the session bus it asks too
        # late to register the program with the bus's registry.
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address], env=self.env,
                       check=True)
        # This process reads the tree as a client of those buses only.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
                    "XDG_CACHE_HOME", "XDG_DATA_HOME", "GSETTINGS_BACKEND"):
            os.environ[key] = self.env[key]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def close(self):
        for p in reversed(self.procs):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in reversed(self.procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()


def wait_for(condition, what, patience=PATIENCE, test=bool):
    end = time.monotonic() + patience
    while time.monotonic() < end:
        value = condition()
        if test(value):
            return value
        time.sleep(0.2)
    raise Failed("gave up waiting for " + what)


class Catalogue:
    """The interface's texts in the chosen language, from the project's own catalogues."""

    def __init__(self, language):
        self.texts = {}
        path = os.path.join(ROOT, "resources", "i18n", language + ".ts")
        for message in ET.parse(path).getroot().iter("message"):
            source, translation = message.findtext("source"), message.findtext("translation")
            if source and translation:
                self.texts.setdefault(source, translation)

    def __call__(self, text):
        return self.texts.get(text, text)


def make_world(bin_dir, work, language):
    demo = os.path.join(work, "demo")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "demo", "make_demo.py"), bin_dir, demo],
                   check=True, stdout=subprocess.DEVNULL)
    os.makedirs(os.path.join(work, "certs"), exist_ok=True)
    return demo


class Session:
    def __init__(self, args):
        self.at = None
        self.args = args
        self.work = args.work
        self.tr = Catalogue(args.language)
        self.private = Private(self.work)
        self.problems = []
        self.app = None
        self.player = None

    # -- the world -------------------------------------------------------------------------
    def start(self):
        self.private.start()
        import pyatspi  # only now: it finds the accessibility bus through the private session bus
        self.at = pyatspi
        demo = make_world(self.args.bin_dir, self.work, self.args.language)
        sim = self.private.spawn([os.path.join(self.args.bin_dir, "tarnel-remote"), "--port", "0", "--root",
                                  os.path.join(demo, "remote"), "--script", os.path.join(demo, "script.json"),
                                  "--certs", os.path.join(self.work, "certs"), "--write-edition",
                                  os.path.join(self.work, "edition.ini")],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for line in sim.stdout:
            if line.startswith("ca "):
                break
        else:
            raise Failed("the simulator did not start")
        data = os.path.join(self.work, "data")
        os.makedirs(data, exist_ok=True)
        env = dict(self.private.env, TARNEL_EDITION=os.path.join(self.work, "edition.ini"), TARNEL_DATA_DIR=data,
                   TARNEL_TEST_DISMISS="1", LC_ALL="C.UTF-8", QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        binary = os.path.join(self.args.bin_dir, "tarnel-player-hooked")
        # The first start imports the license and ends once its window is up; then the settings
        # take the language, and the second start stays.
        first = self.private.spawn([binary, "--import", os.path.join(demo, "demo.license")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if first.wait(timeout=PATIENCE * 2) != 0:
            raise Failed("the first start failed: %d" % first.returncode)
        db = sqlite3.connect(os.path.join(data, "kx5.db"), timeout=10)
        db.execute("REPLACE INTO configs (key, val) VALUES ('plang', ?)", (self.args.language.encode(),))
        db.commit()
        db.close()
        log = open(os.path.join(self.work, "player.log"), "w")
        self.player = self.private.spawn([binary], env=dict(env, TARNEL_TEST_LINGER_MS="1000000000"),
                                         stdout=log, stderr=log)
        log.close()
        self.app = wait_for(self.find_app, "the program on the accessibility bus (%s)" % log.name)
        wait_for(lambda: self.window(), "the program's window")
        self.keyboard()

    def close(self):
        self.private.close()

    def find_app(self):
        desktop = self.at.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.player.pid:
                    return app
            except Exception:
                continue
        return None

    def window(self):
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and self.showing(w):
                return w
        return None

    # -- reading ---------------------------------------------------------------------------
    def showing(self, acc):
        try:
            return acc.getState().contains(self.at.STATE_SHOWING)
        except Exception:
            return False

    def walk(self, acc=None):
        """Every object on screen, depth first, in the tree's order."""
        acc = acc or self.window()
        out = []
        stack = [acc]
        while stack:
            node = stack.pop()
            if node is None or not self.showing(node):
                continue
            out.append(node)
            try:
                children = [node.getChildAtIndex(i) for i in range(min(node.childCount, 2000))]
            except Exception:
                children = []
            stack.extend(reversed(children))
        return out

    def is_control(self, acc):
        at = self.at
        role = acc.getRole()
        if role in (at.ROLE_PUSH_BUTTON, at.ROLE_TOGGLE_BUTTON, at.ROLE_CHECK_BOX, at.ROLE_RADIO_BUTTON,
                    at.ROLE_COMBO_BOX, at.ROLE_SLIDER, at.ROLE_SPIN_BUTTON, at.ROLE_SCROLL_BAR,
                    at.ROLE_PASSWORD_TEXT, at.ROLE_ENTRY):
            return role != at.ROLE_SCROLL_BAR  # scroll bars are the page's, named by their place
        if role == at.ROLE_TEXT:
            return acc.getState().contains(at.STATE_EDITABLE)
        if role in (at.ROLE_LIST_ITEM, at.ROLE_TREE_ITEM, at.ROLE_TABLE_CELL):
            return True
        # Entries of our own lists (courses, contents, segment heads) are controls when they act.
        return acc.getState().contains(at.STATE_FOCUSABLE) and role not in (at.ROLE_FRAME, at.ROLE_WINDOW)

    def describe(self, acc):
        try:
            x, y, w, h = acc.queryComponent().getExtents(self.at.DESKTOP_COORDS)
        except Exception:
            x = y = w = h = -1
        return "%s at %d,%d %dx%d (description %r)" % (acc.getRoleName(), x, y, w, h, acc.description)

    def check_names(self, page):
        count = 0
        for acc in self.walk():
            if not self.is_control(acc):
                continue
            count += 1
            if not acc.name.strip():
                self.problems.append("%s: a %s has no name" % (page, self.describe(acc)))
        print("page %s: %d controls" % (page, count), flush=True)
        self.shot(page)

    def shot(self, page):
        if not self.args.shots:
            return
        os.makedirs(self.args.shots, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(self.args.shots, page + ".png")],
                       env=self.private.env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # -- acting ----------------------------------------------------------------------------
    def named(self, text, page):
        """The control on screen named `text` (already translated). A control only its tooltip
        names is still used, so one run reports every page, but that counts as a failure."""
        controls = [a for a in self.walk() if self.is_control(a) or a.getRole() == self.at.ROLE_LABEL]
        for acc in controls:
            if same(acc.name, text) and self.is_control(acc):
                return acc
        for acc in controls:
            if same(acc.description, text) and self.is_control(acc):
                self.problems.append("%s: '%s' is found only by its description" % (page, text))
                return acc
        for acc in controls:
            if same(acc.name, text):
                self.problems.append("%s: '%s' is only a label, no control" % (page, text))
                return acc
        raise Failed("%s: nothing on screen is called %r" % (page, text))

    def act(self, text, page):
        acc = self.named(text, page)
        try:
            action = acc.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            names = []
        for wanted in ("Press", "press", "Toggle", "toggle", "click"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        if "SetFocus" in names:
            self.keyboard()
            action.doAction(names.index("SetFocus"))
            wait_for(lambda: acc.getState().contains(self.at.STATE_FOCUSED), "the focus on " + text)
            self.key("Return")
            return
        # Not a control of its own (the entries before they were made ones): a click on its middle.
        self.problems.append("%s: '%s' offers no action" % (page, text))
        x, y, w, h = acc.queryComponent().getExtents(self.at.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"],
                       env=self.private.env, check=True)

    def keyboard(self):
        """No window manager gives the window the keyboard: it is given here, as a desktop would."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.player.pid)],
                               env=self.private.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # The program may show more than its window (a tooltip, a popup): the keyboard goes to the
        # largest, the window itself, or a key press is lost in a tooltip.
        windows = [(self.area(w), w) for w in found.stdout.split()]
        if not windows:
            raise Failed("the program's window is not on the display")
        subprocess.run(["xdotool", "windowfocus", "--sync", max(windows)[1]], env=self.private.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    def area(self, window):
        shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.private.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        sizes = dict(line.split("=", 1) for line in shown.split() if "=" in line)
        return int(sizes.get("WIDTH", 0)) * int(sizes.get("HEIGHT", 0))

    def key(self, name):
        self.keyboard()
        subprocess.run(["xdotool", "key", name], env=self.private.env, check=True)

    def settle(self):
        # The program paints and builds between our steps; a short pause lets the tree follow.
        time.sleep(1.0)

    def until_named(self, text, what):
        wait_for(lambda: any(same(a.name, text) or same(a.description, text) for a in self.walk()), what)

    # -- the pages -------------------------------------------------------------------------
    def pages(self):
        """Yields (page name, step) in order; each step brings its page on screen."""
        t = self.tr
        yield "courses", lambda: self.until_named(t("Add Course"), "the course list")
        yield "adding", lambda: (self.act(t("Add Course"), "courses"),
                                 self.until_named(t("Open License File"), "the adding page"))
        yield "course", lambda: (self.act(t("Back to Courses"), "adding"),
                                 self.until_named(COURSE, "the course list"), self.act(COURSE, "courses"),
                                 self.until_named("Welcome", "the course's tree"),
                                 self.act("Heat", "course"),
                                 self.until_named("Boiling and simmering", "the segment unfolded"))
        yield "medium", lambda: (self.act("Boiling and simmering", "course"),
                                 wait_for(self.slider_running, "the medium to play"))
        yield "text", lambda: (self.act("Welcome", "medium"),
                               self.until_named(t("Back to Courses"), "the text"))
        yield "picture", lambda: (self.act("A baker on crusts", "text"),
                                  wait_for(self.slider_running, "the audio to play"))
        yield "exam", lambda: (self.act("Quiz: pictures", "picture"),
                               self.until_named(t("Start Exam"), "the exam"))
        yield "exam-running", lambda: (self.act(t("Start Exam"), "exam"),
                                       self.until_named(t("End Exam"), "the questions"))
        yield "downloads", lambda: (self.act(t("End Exam"), "exam-running"), self.settle(),
                                    self.act(t("Back to Courses"), "exam-ended"),
                                    self.until_named(t("Add Course"), "the course list"),
                                    self.act(t("Scheduled Downloads"), "courses"),
                                    self.until_named(t("Downloads Help"), "the downloads"))
        yield "settings", lambda: (self.act(t("Back to Courses"), "downloads"),
                                   self.until_named(t("Add Course"), "the course list"),
                                   self.act(t("Settings"), "courses"),
                                   self.until_named(t("Reset Database"), "the settings"))

    def slider_running(self):
        for acc in self.walk():
            if acc.getRole() == self.at.ROLE_SLIDER:
                value = acc.queryValue()
                if value.maximumValue > 0 and value.currentValue > 0:
                    return True
        return False

    def names_case(self):
        for page, step in self.pages():
            step()
            self.settle()
            self.check_names(page)

    def focused(self):
        for acc in self.walk():
            if acc.getState().contains(self.at.STATE_FOCUSED):
                return acc
        return None

    def focus_case(self):
        for page, step in self.pages():
            step()
            self.settle()
            self.focus_walk(page)

    def tab_stops(self):
        """What Tab should reach on screen: every focusable, enabled control, except the items of
        a list (the arrows move inside it) and all but one of a group of radio buttons (Tab enters
        the group once, the arrows choose in it). A group is the nearest container holding more
        than one radio button."""
        at = self.at
        stops, groups = [], {}
        for acc in self.walk():
            states = acc.getState()
            if not (self.is_control(acc) and states.contains(at.STATE_FOCUSABLE)
                    and states.contains(at.STATE_ENABLED)):
                continue
            role = acc.getRole()
            if role in (at.ROLE_LIST_ITEM, at.ROLE_TREE_ITEM, at.ROLE_TABLE_CELL):
                continue
            if role == at.ROLE_RADIO_BUTTON:
                group = self.radio_group(acc)
                if group in groups:
                    groups[group].append(acc)
                    continue
                groups[group] = [acc]
            stops.append(acc)
        return stops, groups

    def radio_group(self, radio):
        node = radio.parent
        while node is not None:
            radios = [a for a in self.walk(node) if a.getRole() == self.at.ROLE_RADIO_BUTTON]
            if len(radios) > 1:
                return node
            node = node.parent
        return radio

    def focus_walk(self, page):
        """Tab until the focus comes round again; every stop on screen once."""
        # The first Tab also brings back the controls a playing medium has hidden.
        self.key("Tab")
        time.sleep(0.3)
        stops, groups = self.tab_stops()
        first = self.focused()
        seen = [first] if first is not None else []
        for _ in range(2 * len(stops) + 3):
            self.key("Tab")
            time.sleep(0.3)
            now = self.focused()
            if now is None:
                continue
            if first is not None and now == first:
                break
            if first is None:
                first = now
            seen.append(now)
        labels = lambda items: ["%s %r" % (a.getRoleName(), a.name) for a in items]
        for acc in stops:
            members = [acc]
            if acc.getRole() == self.at.ROLE_RADIO_BUTTON:
                members = groups[self.radio_group(acc)]
            hits = sum(1 for s in seen if s in members)
            if hits != 1:
                what = "the group of %s" % labels(members) if len(members) > 1 else "%s %r" % (
                    acc.getRoleName(), acc.name)
                self.problems.append("%s: Tab reached %s %d times" % (page, what, hits))
        print("page %s: %d stops, Tab went through %s" % (page, len(stops), labels(seen)), flush=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("bin_dir")
    p.add_argument("--case", choices=("names", "focus"), default="names")
    p.add_argument("--shots")
    p.add_argument("--language")
    p.add_argument("--work")
    args = p.parse_args()
    if not args.language:
        code = os.environ.get("LANGUAGE", "en").split(":")[0].split("_")[0].lower()
        args.language = LANGUAGE_CODES.get(code, "English")
    if args.shots:
        args.shots = os.path.abspath(args.shots)
    keep = bool(args.work)
    args.work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="tarnel-atspi-"))
    os.makedirs(args.work, exist_ok=True)
    session = None
    try:
        session = Session(args)
        session.start()
        session.names_case() if args.case == "names" else session.focus_case()
    except Failed as e:
        if session is None:
            raise
        session.problems.append(str(e))
    finally:
        if session:
            session.close()
        if not keep:
            shutil.rmtree(args.work, ignore_errors=True)
    for problem in session.problems:
        print("FAIL " + problem)
    if session.problems:
        sys.exit(1)
    print("all named" if args.case == "names" else "every control reached once")


if __name__ == "__main__":
    main()
