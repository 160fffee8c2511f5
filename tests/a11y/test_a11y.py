#!/usr/bin/python3
# The window as a screen reader meets it: the real lumora program on the test display, signed in
# to the development relay, read over AT-SPI with pyatspi. On every page (sign-in in both modes,
# home, wallet, history, the line-test dialog) each button and field is found by its accessible
# name, every control on screen is one the page is meant to have, and each one reports the
# enabled state it shows: a dimmed button is neither enabled nor sensitive, and it becomes so
# (announcing the change) once what it waits for is typed. Fields are typed into with keys sent
# through the AT-SPI registry, buttons pressed through their AT-SPI press action.
#
# Needs the test desktop (scripts/desktop-session.sh: a private session bus and Xvfb) and, from
# CTest, LUMORA_BIN, LUMORA_APP_LIB and LUMORA_DEVRELAY.
import hashlib
import json
import os
import secrets
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.request

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

# How long a wait for the window to follow may take before the test gives up; nothing is
# asserted about how long it actually takes.
PATIENCE = 30.0

# Roles a person operates; every one of them on screen must carry a name.
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_ENTRY, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM,
}
BUTTON, FIELD, SECRET = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT
CHECK = pyatspi.ROLE_CHECK_BOX
ON, OFF = True, False

# The window's own buttons, on every page.
WINDOW = [(BUTTON, "关闭窗口", ON), (BUTTON, "最小化窗口", ON)]
# The signed-in frame: the sidebar and the header.
FRAME = WINDOW + [
    (BUTTON, "工作台", ON), (BUTTON, "兑换积分", ON), (BUTTON, "使用记录", ON),
    (BUTTON, "账号选项", ON), (BUTTON, "退出登录", ON), (BUTTON, "刷新", ON),
]
SIGN_IN = WINDOW + [
    (FIELD, "账号", ON), (SECRET, "密码", ON), (CHECK, "保持登录", ON), (BUTTON, "继续", ON),
    (BUTTON, "立即注册", ON), (BUTTON, "线路诊断", ON),
]
REGISTER = WINDOW + [
    (FIELD, "账号", ON), (SECRET, "密码", ON), (SECRET, "确认密码", ON), (CHECK, "保持登录", ON),
    (BUTTON, "注册并登录", ON), (BUTTON, "去登录", ON), (BUTTON, "线路诊断", ON),
]
# The seed's plans; each tile's button is told apart by its plan's name.
PLANS = [(BUTTON, "立即充值", plan, ON) for plan in ("基础版", "专业版", "团队版", "年度版")]


def wallet(custom, redeem, rates):
    """The wallet page: the plan tiles, the custom tile, the redeem card, the rate table."""
    return FRAME + PLANS + [
        (FIELD, "自定义积分", ON), (BUTTON, "立即充值", "自定义积分", custom),
        (FIELD, "积分兑换码", ON), (BUTTON, "确认兑换", redeem),
    ] + ([(BUTTON, "查看模型计费详情 · 每百万 Token", ON)] if rates else [])


def pump():
    """Lets the AT-SPI events that have arrived reach their listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def eventually(probe, what):
    """Waits until probe() gives something true and returns it; fails naming `what`."""
    deadline = time.monotonic() + PATIENCE
    while True:
        pump()
        try:
            found = probe()
        except GLib.Error:  # an object went away while it was read
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.05)


def states(node):
    return set(node.getState().getStates())


def shown(node):
    return pyatspi.STATE_VISIBLE in states(node)


def describe(node):
    """A control the way a screen reader speaks it: role, name, description, enabled state."""
    st = states(node)
    return (node.getRoleName(), node.name, node.description,
            "enabled" if pyatspi.STATE_ENABLED in st else "not enabled",
            "sensitive" if pyatspi.STATE_SENSITIVE in st else "not sensitive")


def extents(node):
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:  # nothing with a place on screen
        return 0, 0, 0, 0
    return box.x, box.y, box.width, box.height


def on_page(node, window):
    """Whether the node is part of what the window shows: visible, or scrolled beyond the
    window's edge (which AT-SPI reports as neither visible nor showing, but with a place). A
    hidden item has no extents."""
    if shown(node):
        return True
    x, y, w, h = extents(node)
    if w <= 0 or h <= 0:
        return False
    wx, wy, ww, wh = window
    return x >= wx + ww or y >= wy + wh or x + w <= wx or y + h <= wy


def nodes(root):
    """Every node on the page below `root`, whatever its role, in tree order."""
    found = []
    window = extents(root)

    def walk(node):
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            # What an item offers (a place on screen among others) is kept from when it was
            # first read, perhaps while it was hidden: read it afresh.
            child.clearCache()
            if not on_page(child, window):
                continue
            found.append(child)
            walk(child)

    walk(root)
    return found


def controls(root):
    """Every control on the page below `root`, in tree order."""
    return [node for node in nodes(root) if node.getRole() in CONTROLS]


# Roles that only show something: a screen reader must not offer them as keyboard stops.
SHOWN_ONLY = {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_HEADING, pyatspi.ROLE_IMAGE,
              pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_ALERT}


def control_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def screen_reader_running(on):
    """Says on the AT-SPI bus whether a screen reader runs; applications started while it does
    join the bus."""
    for name in ("IsEnabled", "ScreenReaderEnabled"):
        control_bus().call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
            GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", on))),
            None, Gio.DBusCallFlags.NONE, 10000, None)


def bus_call(method, args, reply):
    return control_bus().call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, args,
        GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]


def notification_server():
    """The process id of whatever serves desktop notifications on the bus, or None."""
    name = GLib.Variant("(s)", ("org.freedesktop.Notifications",))
    if not bus_call("NameHasOwner", name, "(b)"):
        return None
    owner = bus_call("GetNameOwner", name, "(s)")
    return bus_call("GetConnectionUnixProcessID", GLib.Variant("(s)", (owner,)), "(u)")


def stop_started_notification_server(before):
    """The program's balance alerts start the desktop's notification server by D-Bus activation;
    one the walk started is stopped, so that later tests on this desktop find the name free."""
    pid = notification_server()
    if pid is None or pid == before:
        return
    os.kill(pid, signal.SIGTERM)
    eventually(lambda: notification_server() is None, "the notification server to end")


def switch_on_assistive_technology():
    """What a screen reader does when it starts: brings up the AT-SPI bus (D-Bus activation of
    org.a11y.Bus) and says that it is running."""
    bus = control_bus()
    # As a desktop session does at log-in: the services the bus starts (the AT-SPI registry,
    # which synthesises the keys typed below) get the display.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment",
                  GLib.Variant("(a{ss})", ({"DISPLAY": os.environ["DISPLAY"]},)),
                  None, Gio.DBusCallFlags.NONE, 10000, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                  GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    screen_reader_running(True)


class Relay:
    """The development relay on a free port with a control key of its own."""

    def __init__(self):
        self.key = secrets.token_hex(16)
        self.process = subprocess.Popen(
            [os.environ["LUMORA_DEVRELAY"], "--port", "0", "--control-key", self.key],
            stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())
        # The rest of what it prints is for people; keep its pipe from filling up.
        self.drain = subprocess.Popen(["cat"], stdin=self.process.stdout,
                                      stdout=subprocess.DEVNULL)

    def control(self, what, body):
        request = urllib.request.Request(
            f"http://127.0.0.1:{self.port}/_control/{what}", data=json.dumps(body).encode(),
            headers={"X-Control-Key": self.key, "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.load(reply)

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.drain.wait()


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DISPLAY"):
            raise unittest.SkipTest("no DISPLAY: run inside scripts/desktop-session.sh")
        # Each part is undone even when a later one fails to come up.
        switch_on_assistive_technology()
        # The programs of later tests on this desktop run without assistive technology.
        cls.addClassCleanup(screen_reader_running, False)
        cls.relay = Relay()
        cls.addClassCleanup(cls.relay.stop)
        cls.addClassCleanup(stop_started_notification_server, notification_server())
        # An installation of our own, whose settings name this relay.
        cls.scratch = tempfile.mkdtemp(prefix="lumora-a11y.")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        for sub in ("bin", "lib/lumora", "share/lumora"):
            os.makedirs(os.path.join(cls.scratch, sub))
        shutil.copy(os.environ["LUMORA_BIN"], os.path.join(cls.scratch, "bin", "lumora"))
        shutil.copy(os.environ["LUMORA_APP_LIB"], os.path.join(cls.scratch, "lib", "lumora"))
        with open(os.path.join(cls.scratch, "share/lumora/lumora.conf"), "w") as conf:
            conf.write(f"RelayEndpoint=http://127.0.0.1:{cls.relay.port}\n")
        cls.announced = []
        cls.listener = lambda event: cls.announced.append(
            (event.type, event.source.name if event.source else None, event.detail1))
        pyatspi.Registry.registerEventListener(cls.listener, "object:state-changed:sensitive")
        cls.addClassCleanup(pyatspi.Registry.deregisterEventListener, cls.listener,
                            "object:state-changed:sensitive")
        # Alerts that show (the notice said to a screen reader).
        cls.alerts = []

        def alert_shown(event):
            try:  # a source that went away meanwhile says nothing
                if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_ALERT:
                    cls.alerts.append(event.source.name)
            except GLib.Error:
                pass
        cls.alert_listener = alert_shown
        pyatspi.Registry.registerEventListener(cls.alert_listener, "object:state-changed:showing")
        cls.addClassCleanup(pyatspi.Registry.deregisterEventListener, cls.alert_listener,
                            "object:state-changed:showing")
        cls.errors = tempfile.TemporaryFile(mode="w+")
        # Its own preferences, where the test puts recent project folders.
        cls.config = os.path.join(cls.scratch, "config")
        cls.app = subprocess.Popen([os.path.join(cls.scratch, "bin", "lumora")],
                                   stdout=subprocess.DEVNULL, stderr=cls.errors,
                                   env=dict(os.environ, XDG_CONFIG_HOME=cls.config))
        cls.addClassCleanup(cls.stop_app)
        cls.window = eventually(cls.find_window, "the window Lumora on the AT-SPI bus")

    @classmethod
    def stop_app(cls):
        cls.app.terminate()
        cls.app.wait()

    @classmethod
    def find_window(cls):
        if cls.app.poll() is not None:
            cls.errors.seek(0)
            raise AssertionError("lumora stopped: " + cls.errors.read()[:400])
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.get_process_id() != cls.app.pid:
                continue
            for j in range(app.childCount):
                frame = app.getChildAtIndex(j)
                if frame is not None and frame.name == "Lumora" and shown(frame):
                    return frame
        return None

    # Finding, reading and using controls.

    def named(self, role, name, description=None):
        """The one control on screen with this role and name (and description, when given)."""
        def probe():
            hits = [c for c in controls(self.window) if c.getRole() == role and c.name == name
                    and (description is None or c.description == description)]
            return hits[0] if len(hits) == 1 else None
        return eventually(probe, f"one {role} named {name!r}"
                          + (f" ({description})" if description else ""))

    def press(self, role, name, description=None):
        node = self.named(role, name, description)
        action = node.queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        self.assertIn("press", names, f"{name} offers no press action: {names}")
        action.doAction(names.index("press"))

    def type_into(self, role, name, text):
        """Gives the field the focus, as a screen reader does, and types `text` into it with key
        events synthesised by the AT-SPI registry."""
        field = self.named(role, name)
        self.assertTrue(field.queryComponent().grabFocus(), f"{name} takes no focus")
        eventually(lambda: pyatspi.STATE_FOCUSED in states(field), f"focus in {name}")
        for ch in text:  # printable ASCII, whose X keysyms are their code points
            pyatspi.Registry.generateKeyboardEvent(ord(ch), None, pyatspi.KEY_SYM)
        if role != SECRET:
            eventually(lambda: field.queryText().getText(0, -1) == text, f"{text!r} in {name}")

    def expect(self, page, rows):
        """The page shows exactly these controls, each with its name and enabled state. A row is
        (role, name, enabled) or (role, name, description, enabled); a row given twice stands
        for two controls."""
        def check():
            left = controls(self.window)
            wrong = []
            for role, name, *rest in rows:
                description, on = (rest[0], rest[1]) if len(rest) == 2 else (None, rest[0])
                hits = [c for c in left if c.getRole() == role and c.name == name
                        and (description is None or c.description == description)]
                if not hits:
                    wrong.append(f"no {role} {name!r} {description or ''}")
                    continue
                left.remove(hits[0])
                st = states(hits[0])
                if (pyatspi.STATE_ENABLED in st) != on or (pyatspi.STATE_SENSITIVE in st) != on:
                    wrong.append(f"{name!r} {description or ''} is {describe(hits[0])[3:]}"
                                 f" but shown {'enabled' if on else 'dimmed'}")
            return wrong, [describe(c) for c in left]

        deadline = time.monotonic() + PATIENCE
        while True:
            pump()
            try:
                wrong, extra = check()
            except GLib.Error:
                wrong, extra = ["(the tree changed while it was read)"], []
            if not wrong and not extra:
                return
            if time.monotonic() > deadline:
                seen = [describe(c) for c in controls(self.window)]
                self.fail(f"{page}:\n  wrong: {wrong}\n  not expected: {extra}\n"
                          f"  on screen: {seen}")
            time.sleep(0.05)

    def truthful(self, page):
        """What the page says of itself is true: texts and pictures take no focus, each button
        offers one press action, each progress bar has its value."""
        def check():
            wrong = []
            for node in nodes(self.window):
                role = node.getRole()
                if role in SHOWN_ONLY and pyatspi.STATE_FOCUSABLE in states(node):
                    wrong.append(f"{node.getRoleName()} {node.name!r} is focusable")
                if role == BUTTON:
                    action = node.queryAction()
                    names = [action.getName(i).lower() for i in range(action.nActions)]
                    if names.count("press") != 1:
                        wrong.append(f"{node.name!r} offers {names}")
                if role == pyatspi.ROLE_PROGRESS_BAR:
                    try:
                        value = node.queryValue()
                    except NotImplementedError:
                        wrong.append(f"progress bar {node.name!r} has no value")
                        continue
                    if (value.minimumValue, value.maximumValue) != (0, 100) or \
                            f"{int(value.currentValue)}%" != node.name:
                        wrong.append(f"progress bar {node.name!r} reads {value.currentValue}")
            return wrong

        deadline = time.monotonic() + PATIENCE
        while True:
            pump()
            try:
                wrong = check()
            except GLib.Error:
                wrong = ["(the tree changed while it was read)"]
            if not wrong:
                return
            if time.monotonic() > deadline:
                self.fail(f"{page}: {wrong}")
            time.sleep(0.05)

    def selected_page(self, name):
        """The sidebar marks the entry of the page shown, and only it, as selected."""
        def probe():
            entries = {n: self.named(BUTTON, n) for n in ("工作台", "兑换积分", "使用记录")}
            return all((pyatspi.STATE_SELECTED in states(node)) == (n == name)
                       for n, node in entries.items())
        eventually(probe, f"{name} marked as the page shown")

    def one(self, role, name):
        """The one node on the page with this role and name, controls or not."""
        def probe():
            hits = [n for n in nodes(self.window) if n.getRole() == role and n.name == name]
            return hits[0] if len(hits) == 1 else None
        return eventually(probe, f"one {role} named {name!r}")

    def announced_sensitive(self, name):
        """Whether the control `name` has announced that it became sensitive."""
        pump()
        return any(source == name and detail == 1 for _, source, detail in self.announced)

    # The walk through the pages, in the order a person takes them.

    def test_pages(self):
        self.expect("sign-in", SIGN_IN)
        self.truthful("sign-in")
        # The orb of the welcome page is a picture: its percentage and the model names turning in
        # it are not said.
        pictures = [n.name for n in nodes(self.window) if n.name in ("100%", "GPT-6.3 Astra")]
        self.assertEqual(pictures, [], "the welcome orb is heard")

        self.press(BUTTON, "立即注册")
        self.expect("registration", REGISTER)
        name = "reader" + str(os.getpid() % 100000)
        self.type_into(FIELD, "账号", name)
        self.type_into(SECRET, "密码", "reader1234")
        self.type_into(SECRET, "确认密码", "reader1234")
        self.press(BUTTON, "注册并登录")

        # A new account: nothing to launch with yet.
        self.expect("home of a new account", FRAME + [
            (BUTTON, "兑换积分额度", ON), (BUTTON, "兑换积分  →", ON), (BUTTON, "用原配置启动 ↗", ON),
        ])
        self.selected_page("工作台")
        self.truthful("home of a new account")

        self.press(BUTTON, "使用记录")
        # Nothing in the ledger yet: nothing to export.
        self.expect("empty history", FRAME + [(BUTTON, "导出 CSV", OFF), (BUTTON, "前往工作台", ON)])
        self.press(BUTTON, "前往工作台")
        self.named(BUTTON, "兑换积分额度")

        # The wallet: both buttons that wait for typing are dimmed, and say so.
        self.press(BUTTON, "兑换积分")
        self.expect("wallet, nothing typed", wallet(custom=OFF, redeem=OFF, rates=False))
        self.selected_page("兑换积分")
        self.truthful("wallet")
        self.type_into(FIELD, "自定义积分", "500")
        self.expect("wallet, an amount typed", wallet(custom=ON, redeem=OFF, rates=False))
        pump()
        self.announced.clear()
        self.type_into(FIELD, "积分兑换码", "LUMORA-TEST-0001")
        self.expect("wallet, a code typed", wallet(custom=ON, redeem=ON, rates=False))
        eventually(lambda: self.announced_sensitive("确认兑换"),
                   "确认兑换 to announce that it became sensitive")
        self.alerts.clear()
        self.press(BUTTON, "确认兑换")

        # Redeemed, the window shows the home page, ready to launch, and the notice that says so
        # is announced as an alert.
        usable = FRAME + [
            (BUTTON, "启动 Codex", ON), (BUTTON, "兑换积分  →", ON), (BUTTON, "终端", ON),
            (BUTTON, "测试连接", ON), (BUTTON, "线路诊断", ON), (BUTTON, "用原配置启动 ↗", ON),
        ]
        self.expect("home, ready to launch", usable)
        notice = eventually(
            lambda: [n for n in nodes(self.window) if n.getRole() == pyatspi.ROLE_ALERT and n.name],
            "the notice as an alert")[0].name
        eventually(lambda: notice in self.alerts, f"the notice {notice!r} announced")
        self.truthful("home, ready to launch")
        # The code is used up, so its button is dimmed again; the account now has models, so
        # the rate table is offered.
        self.press(BUTTON, "兑换积分")
        self.expect("wallet after redeeming", wallet(custom=ON, redeem=OFF, rates=True))
        self.press(BUTTON, "工作台")
        self.expect("home again", usable)

        # Recent project folders: "终端" opens a menu of them, each heard by its name with its
        # path, and the chooser after them; Escape closes it.
        record = self.relay.control("account", {"name": name, "members": {}})
        profile = hashlib.sha256(
            f"http://127.0.0.1:{self.relay.port}#{record['id']}".encode()).hexdigest()[:24]
        projects = [os.path.join(self.scratch, "projects", n) for n in ("beta", "alpha")]
        for folder in projects:
            os.makedirs(folder)
        os.makedirs(os.path.join(self.config, "Lumora"), exist_ok=True)
        with open(os.path.join(self.config, "Lumora", "preferences.json"), "w") as prefs:
            json.dump({"recentFolders": {profile: projects}}, prefs)
        self.press(BUTTON, "终端")
        item = pyatspi.ROLE_MENU_ITEM
        self.expect("recent folders", usable + [
            (item, "beta", projects[0], ON), (item, "alpha", projects[1], ON),
            (item, "选择文件夹…", ON),
        ])
        pyatspi.Registry.generateKeyboardEvent(0xff1b, None, pyatspi.KEY_SYM)  # Escape
        self.expect("home after the recent folders", usable)

        self.press(BUTTON, "测试连接")
        self.expect("line-test dialog", usable + [(BUTTON, "发送请求", ON), (BUTTON, "取消", ON)])
        # The dialog is named by its title.
        self.one(pyatspi.ROLE_DIALOG, "测试当前模型？")
        self.press(BUTTON, "取消")
        self.expect("home after the dialog", usable)

        self.press(BUTTON, "线路诊断")
        self.expect("line doctor", usable + [
            (BUTTON, "开始诊断", ON), (BUTTON, "关闭", ON), (BUTTON, "复制诊断信息", ON),
        ])
        self.press(BUTTON, "关闭")
        self.expect("home after the line doctor", usable)

        # The credit runs out: the launch buttons of the model card are dimmed.
        self.relay.control("account", {"name": name, "members": {"credit": 0}})
        self.press(BUTTON, "刷新")
        self.expect("home, credit used up", FRAME + [
            (BUTTON, "兑换积分额度", ON), (BUTTON, "兑换积分  →", ON), (BUTTON, "终端", OFF),
            (BUTTON, "测试连接", OFF), (BUTTON, "线路诊断", ON), (BUTTON, "用原配置启动 ↗", ON),
        ])

        self.press(BUTTON, "使用记录")
        self.expect("history with the redemption", FRAME + [(BUTTON, "导出 CSV", ON)])
        self.selected_page("使用记录")
        self.truthful("history")

        # The account menu's switches are heard as switches with their state: balance alerts on
        # (the user has not turned them off), start at login off (no autostart entry), staying
        # signed in off (not asked for at the sign-in).
        self.press(BUTTON, "账号选项")
        for switch, on in (("登录时启动", False), ("余额提醒", True), ("保持登录", False)):
            item = eventually(lambda: next(
                (n for n in nodes(self.window) if n.name == switch), None),
                f"the menu switch {switch}")
            self.assertIn(item.getRole(), (pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_CHECK_BOX),
                          f"{switch} is a {item.getRoleName()}")
            self.assertEqual(pyatspi.STATE_CHECKED in states(item), on, f"{switch}: {states(item)}")
        pyatspi.Registry.generateKeyboardEvent(0xff1b, None, pyatspi.KEY_SYM)  # Escape
        eventually(lambda: not any(n.name == "余额提醒" for n in nodes(self.window)),
                   "the account menu to close")

        self.press(BUTTON, "退出登录")
        # Asked over the history page, whose export stays in the window below.
        self.expect("sign-out confirmation", FRAME + [
            (BUTTON, "导出 CSV", ON), (BUTTON, "退出", ON), (BUTTON, "取消", ON),
        ])
        self.press(BUTTON, "退出")
        self.expect("sign-in after signing out", SIGN_IN)


if __name__ == "__main__":
    unittest.main(verbosity=2)
