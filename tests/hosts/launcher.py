#!/usr/bin/env python3
# A launcher as desktops have them, for the host tests: one window with one button; a click on it
# starts the command given on the command line the way GNOME's launchers do, through GLib's launch
# context, which asks the compositor for an activation token for that click and hands it to the
# started program (XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID). Prints "launched <token>" once the
# program has been started, and "exited <status>" when it ends.
import shlex
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

command = sys.argv[1:]


def launched(_context, _info, platform_data):
    token = platform_data.lookup_value("startup-notification-id", None)
    print("launched", token.get_string() if token else "", flush=True)


def started(_info, pid, _data):
    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, pid,
                         lambda _pid, status: print("exited", status >> 8, flush=True))


def clicked(_button):
    context = Gdk.Display.get_default().get_app_launch_context()
    context.connect("launched", launched)
    info = Gio.AppInfo.create_from_commandline(
        " ".join(shlex.quote(a) for a in command), "Lumora",
        Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
    # As a launcher does, with the started process kept as a child to learn how it ended.
    info.launch_uris_as_manager([], context,
                                GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                                None, None, started, None)


window = Gtk.Window(title="Lumora test launcher")
window.set_default_size(300, 200)
button = Gtk.Button(label="Lumora")
button.connect("clicked", clicked)
window.add(button)
window.connect("destroy", Gtk.main_quit)
window.show_all()
print("ready", flush=True)
Gtk.main()
