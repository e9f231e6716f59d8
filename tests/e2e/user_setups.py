#!/usr/bin/env python3
"""The window as users set up their desktops: dark and high-contrast themes,
keyboard layouts, a small screen. Each case starts its own virtual X server
with openbox and runs the real program; what it checks it reads from the
screen's pixels, the window manager and the clipboard.

    user_setups.py CASE PROGRAM [SCREENSHOT_DIR]

Cases:
  theme_NAME    the title reads and each field's border shows under the
                theme NAME (see THEMES); the style's focus indication shows
  keypad_LAYOUT the keypad's decimal key on the X layout LAYOUT (us, de) in
                a German locale; keypad_LAYOUT_c in the C locale
  small_screen  the window's place on an 800x600 screen, with and without a
                panel, and on a 1280x1024 one

A theme whose Debian package this release does not have is skipped by name
(exit code 77); one whose package exists but is missing fails: run
tools/install-deps.sh gui.
"""

import os
import subprocess
import sys
import tempfile

import window_edges as w
from window_edges import EZ1, EZ2, B_PLUS, check, key, type_text, wait_for

SKIPPED = 77

# The title label's client-area rectangle.
TITLE = (144, 32, 130, 20)

# Each theme: the Debian package that brings it, the environment that
# selects it as the desktops set it, and whether its style draws a focused
# line edit differently (Fusion and Adwaita frame it in the highlight colour;
# Qt's classic Windows style leaves the caret alone to show the focus).
THEMES = {
    # Qt's own default, the look of the screenshot.
    "fusion": (None, {}, True),
    "windows": (None, {"QT_STYLE_OVERRIDE": "Windows"}, False),
    # GNOME's dark preference, which Qt reads through its GTK platform theme.
    "gnome_dark": ("qt6-gtk-platformtheme", {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}, True),
    "adwaita_dark": ("adwaita-qt6", {"QT_STYLE_OVERRIDE": "Adwaita-Dark"}, True),
    # qt6ct's "darker" colour scheme on its Fusion style.
    "qt6ct_darker": ("qt6ct", {"QT_QPA_PLATFORMTHEME": "qt6ct"}, True),
    "high_contrast": ("adwaita-qt6", {"QT_STYLE_OVERRIDE": "Adwaita-HighContrast"}, True),
    "high_contrast_inverse": ("adwaita-qt6", {"QT_STYLE_OVERRIDE": "Adwaita-HighContrastInverse"}, True),
}

QT6CT_CONFIG = """[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
"""


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def most_common(pixels):
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)


def package_state(package):
    """'installed', 'missing' (in the archive, not installed) or 'absent'
    (no such package in this Debian release)."""
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    if "install ok installed" in status.stdout:
        return "installed"
    policy = subprocess.run(["apt-cache", "policy", package], capture_output=True, text=True).stdout
    has_candidate = "Candidate:" in policy and "Candidate: (none)" not in policy
    return "missing" if has_candidate else "absent"


# ---- themes -------------------------------------------------------------


def ring_pixels(image, side, ring):
    """The pixels of one side of a field's border ring (0 outer, 1 inner),
    corners left out, in field coordinates of a snapshot with a margin of 1."""
    fw, fh = image.w - 2, image.h - 2
    if side == "top":
        points = [(x, ring) for x in range(ring + 2, fw - ring - 2)]
    elif side == "bottom":
        points = [(x, fh - 1 - ring) for x in range(ring + 2, fw - ring - 2)]
    elif side == "left":
        points = [(ring, y) for y in range(ring + 2, fh - ring - 2)]
    else:
        points = [(fw - 1 - ring, y) for y in range(ring + 2, fh - ring - 2)]
    return [image.pixel(x + 1, y + 1) for x, y in points]


def border_of(image):
    """The field's border as seen: per side, the colour of each of its two
    rings, the window colour just outside and the field colour inside."""
    fw, fh = image.w - 2, image.h - 2
    window = image.pixel(0, 1 + fh // 2)
    inside = image.pixel(1 + fw // 2 + 20, 1 + fh // 2)
    sides = {side: [most_common(ring_pixels(image, side, ring)) for ring in (0, 1)]
             for side in ("top", "left", "bottom", "right")}
    return window, inside, sides


def side_stands_out(window, inside, rings):
    """The field's edge on one side can be seen: against the window outside
    or against the field's colour inside, one of its rings differs clearly."""
    return max(contrast(rings[0], window), contrast(rings[0], inside), contrast(rings[1], inside)) >= 1.2


def case_theme(name, marks_focus, program, shots):
    # The title: its ink against its background.
    image = program.snapshot(TITLE, save_as=os.path.join(shots, f"{name}_title.png") if shots else None)
    pixels = [image.pixel(x, y) for y in range(image.h) for x in range(image.w)]
    background = most_common(pixels)
    ink = max(pixels, key=lambda p: contrast(p, background))
    ratio = contrast(ink, background)
    print(f"  title: ink #{bytes(ink).hex()} on #{bytes(background).hex()}, contrast {ratio:.2f}")
    check(f"{name}: the title reads (contrast at least 4.5)", ratio >= 4.5, f"{ratio:.2f}")
    if contrast(background, (0, 0, 0)) >= 4.5:
        check(f"{name}: the title stays black where black reads", ink == (0, 0, 0), f"#{bytes(ink).hex()}")

    # The first field with the focus (it has it at the start), then without.
    program.click(EZ1)
    type_text("8")
    focused = program.snapshot(EZ1, margin=1, save_as=os.path.join(shots, f"{name}_focused.png") if shots else None)
    program.click(EZ2)
    plain = program.snapshot(EZ1, margin=1, save_as=os.path.join(shots, f"{name}_plain.png") if shots else None)

    window, inside, sides = border_of(plain)
    print(f"  field: window #{bytes(window).hex()}, inside #{bytes(inside).hex()}, "
          + ", ".join(f"{side} " + "/".join(f"#{bytes(c).hex()}" for c in rings) for side, rings in sides.items()))
    for side, rings in sides.items():
        check(f"{name}: the field's {side} edge shows", side_stands_out(window, inside, rings),
              "/".join(f"#{bytes(c).hex()}" for c in rings))
    # Sunken, never raised: no ring at the top or left lighter than the
    # lightest ring at the bottom or right.
    lightest_low = max(luminance(c) for side in ("bottom", "right") for c in sides[side])
    lightest_high = max(luminance(c) for side in ("top", "left") for c in sides[side])
    check(f"{name}: the top and left edges no lighter than the bottom and right",
          lightest_high <= lightest_low + 0.01, f"{lightest_high:.3f} > {lightest_low:.3f}")

    # The focus: where the style draws its own indication for a field, the
    # focused field's border shows it; where the style has none, the border
    # stays as it is without the focus.
    rings_differ = any(focused.pixel(x, y) != plain.pixel(x, y)
                       for y in range(1, focused.h - 1) for x in range(1, focused.w - 1)
                       if min(x - 1, y - 1, focused.w - 2 - x, focused.h - 2 - y) < 2)
    if marks_focus:
        check(f"{name}: the style's focus indication shows on the focused field", rings_differ)
    else:
        check(f"{name}: the border unchanged by the focus (the caret marks it)", not rings_differ)


# ---- keypad -------------------------------------------------------------

# The keypad's decimal key and the Num Lock key, as every PC keyboard's
# keycodes number them under X (evdev).
KEYCODE_KP_DECIMAL = 91
KEYCODE_NUM_LOCK = 77


def press_keycode(code):
    from Xlib import X
    from Xlib.display import Display
    from Xlib.ext import xtest
    display = Display()
    xtest.fake_input(display, X.KeyPress, code)
    xtest.fake_input(display, X.KeyRelease, code)
    display.sync()
    display.close()


def num_lock_on():
    out = w.run("xset", "q", check_rc=False)
    return "Num Lock:    on" in out


def case_keypad(layout, sep, program):
    """The keypad's decimal key types the locale's separator `sep` in the
    operand fields, whatever the layout sends (KP_Decimal on us, KP_Separator
    on de); the main keyboard's keys type what the layout says."""
    w.run("setxkbmap", "-layout", layout)
    if not num_lock_on():
        press_keycode(KEYCODE_NUM_LOCK)
    wait_for("Num Lock on", num_lock_on)

    def typed_with_keypad(field):
        program.click(field)
        key("ctrl+a", "BackSpace")
        type_text("12")
        press_keycode(KEYCODE_KP_DECIMAL)
        type_text("5")
        return program.text_of(field)

    for field, field_name in ((EZ1, "first operand"), (EZ2, "second operand")):
        got = typed_with_keypad(field)
        check(f"{layout}: the keypad's decimal key types {sep!r} in the {field_name}", got == f"12{sep}5", repr(got))

    # The calculation a user of this layout makes: 12,5 + 4.
    program.click(EZ2)
    key("ctrl+a", "BackSpace")
    type_text("4")
    program.click(B_PLUS)
    result = program.text_of(w.EERG)
    check(f"{layout}: 12{sep}5 + 4 typed with the keypad gives 16{sep}5", result == f"16{sep}5", repr(result))

    # The main keyboard's full stop and comma and the keypad's other keys
    # stay as the layout types them.
    program.click(EZ1)
    key("ctrl+a", "BackSpace")
    type_text("1.2,3")
    key("KP_Add", "KP_Subtract", "KP_Multiply", "KP_Divide", "KP_7")
    got = program.text_of(EZ1)
    check(f"{layout}: other keys type what the layout says", got == "1.2,3+-*/7", repr(got))


# ---- small screen -------------------------------------------------------


class Panel:
    """A dock at the screen's right edge, as a desktop's panel: it reserves
    `width` pixels, which the window manager takes off the work area."""

    def __init__(self, screen_w, screen_h, width):
        from Xlib import X, Xatom
        from Xlib.display import Display
        self.display = Display()
        root = self.display.screen().root
        self.window = root.create_window(screen_w - width, 0, width, screen_h, 0, X.CopyFromParent)
        atom = self.display.intern_atom
        self.window.change_property(atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32, [atom("_NET_WM_WINDOW_TYPE_DOCK")])
        # left, right, top, bottom, then the start and end of each.
        self.window.change_property(atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                                    [0, width, 0, 0, 0, 0, 0, screen_h - 1, 0, 0, 0, 0])
        self.window.map()
        self.display.sync()
        wait_for("the work area without the panel",
                 lambda: w.numbers(w.run("xprop", "-root", "_NET_WORKAREA").partition("=")[2])[2:4]
                 == [screen_w - width, screen_h])

    def close(self):
        self.display.close()


def case_small_screen(program_path):
    """On an 800x600 screen the window moves left just enough to lie within
    the screen's work area, its size unchanged; on a large screen it keeps
    its stored place."""
    rows = (
        # screen, panel width at the right, expected outer frame's place
        ((800, 600), 0, (365, 133)),
        ((800, 600), 100, (265, 133)),
        ((1280, 1024), 0, (467, 133)),
    )
    for (width, height), panel_width, expected in rows:
        what = f"{width}x{height}" + (f" with a panel of {panel_width}" if panel_width else "")
        w.SCREEN_W, w.SCREEN_H = width, height
        with tempfile.TemporaryDirectory() as workdir:
            session = w.XSession(workdir)
            panel = Panel(width, height, panel_width) if panel_width else None
            program = None
            try:
                # Window ids start afresh with each X server.
                w.Program.known.clear()
                program = w.Program(program_path)
                frame = w.outer_frame(program.main)
                print(f"  {what}: outer frame {frame}")
                check(f"{what}: outer frame at {expected}, 435x300", frame == (*expected, 435, 300), str(frame))
                check(f"{what}: wholly within the work area",
                      frame[0] >= 0 and frame[1] >= 0 and frame[0] + frame[2] <= width - panel_width
                      and frame[1] + frame[3] <= height, str(frame))
            finally:
                if program is not None:
                    program.end()
                if panel is not None:
                    panel.close()
                session.close()


def main():
    case_name, program_path = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else ""
    if shots:
        os.makedirs(shots, exist_ok=True)
    os.environ.update({"LANG": "de_DE.UTF-8", "LC_ALL": "", "LC_NUMERIC": ""})
    for variable in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_THEME"):
        os.environ.pop(variable, None)

    if case_name == "small_screen":
        try:
            case_small_screen(program_path)
        except RuntimeError as error:
            check(str(error), False)
        print(f"{case_name}: {len(w.failures)} failure(s)")
        return 1 if w.failures else 0

    with tempfile.TemporaryDirectory() as workdir:
        if case_name.startswith("theme_"):
            theme = case_name[len("theme_"):]
            package, env, marks_focus = THEMES[theme]
            state = package_state(package) if package else "installed"
            if state == "absent":
                print(f"SKIP theme {theme}: this Debian release has no package {package}")
                return SKIPPED
            if state == "missing":
                check(f"theme {theme} needs {package}: run tools/install-deps.sh gui", False)
                return 1
            os.environ.update(env)
            # qt6ct reads its settings from the user's configuration.
            os.makedirs(os.path.join(workdir, "config", "qt6ct"))
            with open(os.path.join(workdir, "config", "qt6ct", "qt6ct.conf"), "w") as config:
                config.write(QT6CT_CONFIG)
            os.environ["XDG_CONFIG_HOME"] = os.path.join(workdir, "config")
            run_case = lambda program: case_theme(theme, marks_focus, program, shots)  # noqa: E731
        elif case_name.startswith("keypad_"):
            layout, _, locale = case_name[len("keypad_"):].partition("_")
            sep = "." if locale == "c" else ","
            if locale == "c":
                os.environ["LANG"] = "C.UTF-8"
            run_case = lambda program: case_keypad(layout, sep, program)  # noqa: E731
        else:
            print(f"no case {case_name}", file=sys.stderr)
            return 2
        session = w.XSession(workdir)
        program = None
        try:
            program = w.Program(program_path)
            run_case(program)
        except RuntimeError as error:
            check(str(error), False)
        finally:
            if program is not None:
                program.end()
            session.close()
    print(f"{case_name}: {len(w.failures)} failure(s)")
    return 1 if w.failures else 0


if __name__ == "__main__":
    sys.exit(main())
