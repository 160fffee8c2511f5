// Test-only shell extension for Lumora's host tests. GNOME Shell 43 refuses Eval and Screenshot to
// other callers, so the test asks this extension, on the session bus as app.lumora.TestShell, what
// the shell shows (windows, notifications), and has it click with a virtual pointer: real input
// through Clutter's seat, which is what makes the compositor's activation tokens valid.
/* exported init */
const { Clutter, Gio, GLib } = imports.gi;
const Main = imports.ui.main;
const PopupMenu = imports.ui.popupMenu;

const iface = `
<node>
  <interface name="app.lumora.TestShell">
    <method name="Windows"><arg type="s" direction="out"/></method>
    <method name="Click"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="LongClick"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="DoubleClick"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Tray"><arg type="s" direction="out"/></method>
    <method name="Minimize"><arg type="s" direction="in"/><arg type="i" direction="in"/>
      <arg type="b" direction="out"/></method>
    <method name="Notifications"><arg type="s" direction="out"/></method>
    <method name="InvokeAction"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="b" direction="out"/></method>
  </interface>
</node>`;

// The left button, in Clutter's numbering, which the virtual device takes.
const BUTTON = Clutter.BUTTON_PRIMARY;

class Probe {
    Windows() {
        const focus = global.display.focus_window;
        return JSON.stringify(global.get_window_actors().map(actor => {
            const w = actor.meta_window;
            const r = w.get_frame_rect();
            return {
                title: w.get_title() ?? '',
                app: w.get_wm_class() ?? '',
                pid: w.get_pid(),
                minimized: w.minimized,
                focused: w === focus,
                x: r.x, y: r.y, width: r.width, height: r.height,
            };
        }));
    }

    // A person's click: the pointer comes to the point, then the button goes down and up, each
    // a moment after the other, so that the client under it sees the pointer enter first.
    Click(x, y) {
        const pointer = this._pointer;
        const steps = [
            () => pointer.notify_absolute_motion(Clutter.CURRENT_TIME, x, y),
            () => pointer.notify_button(Clutter.CURRENT_TIME, BUTTON, Clutter.ButtonState.PRESSED),
            () => pointer.notify_button(Clutter.CURRENT_TIME, BUTTON, Clutter.ButtonState.RELEASED),
        ];
        steps.shift()();
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 60, () => {
            steps.shift()();
            return steps.length ? GLib.SOURCE_CONTINUE : GLib.SOURCE_REMOVE;
        });
    }

    // A click whose button stays down longer than a double click takes: the AppIndicator
    // extension counts the release of the first click on an item as a second click (and sends
    // Activate) until it has learnt whether the item takes Activate; held this long, one click
    // is one click.
    LongClick(x, y) {
        const pointer = this._pointer;
        const { doubleClickTime } = Clutter.Settings.get_default();
        pointer.notify_absolute_motion(Clutter.CURRENT_TIME, x, y);
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 60, () => {
            pointer.notify_button(Clutter.CURRENT_TIME, BUTTON, Clutter.ButtonState.PRESSED);
            GLib.timeout_add(GLib.PRIORITY_DEFAULT, doubleClickTime + 200, () => {
                pointer.notify_button(Clutter.CURRENT_TIME, BUTTON, Clutter.ButtonState.RELEASED);
                return GLib.SOURCE_REMOVE;
            });
            return GLib.SOURCE_REMOVE;
        });
    }

    // Two clicks a moment apart at one point, as a person double-clicks.
    DoubleClick(x, y) {
        const pointer = this._pointer;
        const button = state => () =>
            pointer.notify_button(Clutter.CURRENT_TIME, BUTTON, state);
        const steps = [
            () => pointer.notify_absolute_motion(Clutter.CURRENT_TIME, x, y),
            button(Clutter.ButtonState.PRESSED), button(Clutter.ButtonState.RELEASED),
            button(Clutter.ButtonState.PRESSED), button(Clutter.ButtonState.RELEASED),
        ];
        steps.shift()();
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 40, () => {
            steps.shift()();
            return steps.length ? GLib.SOURCE_CONTINUE : GLib.SOURCE_REMOVE;
        });
    }

    // The tray items the AppIndicator extension shows in the top bar: where each stands, and its
    // menu as the shell draws it (open or not, each entry's text, whether it can be chosen, its
    // check mark, and where it stands while the menu is open).
    Tray() {
        const box = actor => {
            const [x, y] = actor.get_transformed_position();
            const [width, height] = actor.get_transformed_size();
            return { x: Math.round(x), y: Math.round(y), width: Math.round(width),
                height: Math.round(height) };
        };
        const items = [];
        for (const [key, button] of Object.entries(Main.panel.statusArea)) {
            if (!key.startsWith('appindicator-') || !button)
                continue;
            const menu = button.menu;
            items.push({
                id: key,
                ...box(button),
                visible: button.visible && button.container.visible,
                open: !!menu?.isOpen,
                entries: (menu?._getMenuItems() ?? []).map(item => ({
                    text: item.label?.text ?? '',
                    separator: item instanceof PopupMenu.PopupSeparatorMenuItem,
                    sensitive: item.reactive,
                    checked: item._ornament === PopupMenu.Ornament.CHECK,
                    visible: item.visible,
                    ...box(item),
                })),
            });
        }
        return JSON.stringify(items);
    }

    // What the user's minimise does, to the window titled `title` of process `pid`.
    Minimize(title, pid) {
        const actor = global.get_window_actors().find(
            a => a.meta_window.get_title() === title && a.meta_window.get_pid() === pid);
        if (!actor)
            return false;
        actor.meta_window.minimize();
        return true;
    }

    Notifications() {
        const all = [];
        for (const source of Main.messageTray.getSources()) {
            for (const n of source.notifications) {
                all.push({
                    source: source.title ?? '',
                    title: n.title ?? '',
                    body: n.bannerBodyText ?? '',
                    actions: n.actions.map(a => a.label),
                });
            }
        }
        return JSON.stringify(all);
    }

    // What the banner's button does when it is clicked.
    InvokeAction(title, label) {
        for (const source of Main.messageTray.getSources()) {
            for (const n of source.notifications) {
                const action = n.title === title && n.actions.find(a => a.label === label);
                if (action) {
                    action.callback();
                    n.destroy();
                    return true;
                }
            }
        }
        return false;
    }
}

class Extension {
    enable() {
        this._probe = new Probe();
        const seat = Clutter.get_default_backend().get_default_seat();
        this._probe._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        // A headless shell has no keyboard, so no window would have the keyboard focus, which a
        // launcher's token names: a virtual one gives the seat its keyboard.
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._dbus = Gio.DBusExportedObject.wrapJSObject(iface, this._probe);
        this._dbus.export(Gio.DBus.session, '/app/lumora/TestShell');
        // The shell starts in the overview; a person's desktop is the session's windows.
        const hide = () => {
            Main.overview.hide();
            this._owner = Gio.bus_own_name(Gio.BusType.SESSION, 'app.lumora.TestShell',
                Gio.BusNameOwnerFlags.NONE, null, null, null);
        };
        if (Main.layoutManager._startingUp)
            this._started = Main.layoutManager.connect('startup-complete', hide);
        else
            GLib.idle_add(GLib.PRIORITY_DEFAULT, () => { hide(); return GLib.SOURCE_REMOVE; });
    }

    disable() {
        if (this._owner)
            Gio.bus_unown_name(this._owner);
        this._dbus?.unexport();
        this._probe = null;
        this._keyboard = null;
    }
}

function init() {
    return new Extension();
}
