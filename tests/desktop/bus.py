"""The program as a screen reader sees it, over the desktop's accessibility
bus (AT-SPI): its windows and controls by name, and where they are drawn."""
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402,F401  (GLib for the callers' errors)


# How a screen reader switches the desktop's accessibility on, in the order
# tried: older accessibility buses (at-spi2-core up to Debian 13's) take
# ScreenReaderEnabled, as Orca sets it; newer ones have dropped it and take
# only IsEnabled, which toolkits read as well.
SWITCHES = ("ScreenReaderEnabled", "IsEnabled")


def status_switches(session):
    """The writable boolean properties of the accessibility bus's
    org.a11y.Status, as the bus itself describes them."""
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Introspectable",
                              "Introspect", None, GLib.VariantType("(s)"),
                              Gio.DBusCallFlags.NONE, 10000, None)
    status = Gio.DBusNodeInfo.new_for_xml(reply.unpack()[0]).lookup_interface("org.a11y.Status")
    if status is None:
        return set()
    return {p.name for p in status.properties
            if p.signature == "b" and p.flags & Gio.DBusPropertyInfoFlags.WRITABLE}


def announce_screen_reader():
    """Tells the desktop a screen reader runs, as Orca does; applications
    then switch their accessibility on."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    offered = status_switches(session)
    switch = next((name for name in SWITCHES if name in offered), None)
    if switch is None:
        raise RuntimeError("the accessibility bus's org.a11y.Status offers none of "
                           f"{', '.join(SWITCHES)} to set (it has: {', '.join(sorted(offered)) or 'nothing'})")
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", switch, GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 10000, None)


def pump():
    """Lets the library take in what the bus announced (changed names,
    descriptions, windows coming and going)."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def descendants(node):
    node.clear_cache()
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application(pid):
    """The program's root on the accessibility bus, once it has a window there."""
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
            return app
    return None


def top_windows(app):
    app.clear_cache()
    return [w for w in (app.get_child_at_index(i) for i in range(app.get_child_count())) if w is not None]


def find_control(pid, window_name, name):
    """The control called name in the program's window called window_name."""
    pump()
    app = application(pid)
    window = app and next((w for w in top_windows(app) if w.get_name() == window_name), None)
    return window and next((n for n in descendants(window) if n.get_name() == name), None)


def screen_rect(node):
    """Where the control is on the screen: (x, y, width, height)."""
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    return extents.x, extents.y, extents.width, extents.height


def has_focus(node):
    node.clear_cache()
    return node.get_state_set().contains(Atspi.StateType.FOCUSED)
