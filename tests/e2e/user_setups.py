#!/usr/bin/env python3
"""The window as users set up their desktops: dark and high-contrast themes,
keyboard layouts, a small screen. Each case starts its own virtual X server
with openbox (the desktop kit) and runs the real program; what it checks it
reads from the screen's pixels, the window manager and the clipboard.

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

from desktop.inputs import key, type_text
from desktop.program import FIRST, PLUS, RESULT, SECOND, TITLE, Program
from desktop.session import Session
from desktop.verdict import check, settled, verdict, wait_for

SKIPPED = 77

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


def shot(shots, name):
    """Where a case keeps its picture called name, if pictures are kept."""
    return os.path.join(shots, f"{name}.png") if shots else None


# Longer than a style's own transition of a field's frame as the focus goes:
# Adwaita's takes 0.15 to 0.3 s on an idle machine, and three pictures in a
# row can fall inside it. On a loaded machine the program's animation timer
# can stand still for over a second, the frame still in its focus colour
# (seen with ctest running two desktop tests side by side on two cores).
STYLE_TRANSITION_S = 2.5


def drawn(program, field, save_as, unlike=None):
    """The field with a margin of 1 once it is drawn: three pictures in a
    row agreeing. After a change of focus (unlike: the picture from before),
    a picture unlike that one and the same for longer than a style's
    transition; a field with the focus never stays the same that long, its
    caret blinks."""
    steady_s = 0.0
    if unlike is not None:
        wait_for(lambda: program.picture(field, margin=1).pixels != unlike.pixels, timeout=5)
        steady_s = STYLE_TRANSITION_S
    settled(lambda: program.picture(field, margin=1).pixels, timeout=10, steady_s=steady_s)
    return program.picture(field, margin=1, save_as=save_as)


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
    fw, fh = image.width - 2, image.height - 2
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
    fw, fh = image.width - 2, image.height - 2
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
    image = program.picture(TITLE, save_as=shot(shots, f"{name}_title"))
    pixels = image.all_pixels()
    background = most_common(pixels)
    ink = max(pixels, key=lambda p: contrast(p, background))
    ratio = contrast(ink, background)
    print(f"  title: ink #{bytes(ink).hex()} on #{bytes(background).hex()}, contrast {ratio:.2f}")
    check(f"{name}: the title reads (contrast at least 4.5)", ratio >= 4.5, detail=f"{ratio:.2f}")
    if contrast(background, (0, 0, 0)) >= 4.5:
        check(f"{name}: the title stays black where black reads", ink == (0, 0, 0), detail=f"#{bytes(ink).hex()}")

    # The first field with the focus (it has it at the start), then without.
    program.click(FIRST)
    type_text("8")
    focused = drawn(program, FIRST, shot(shots, f"{name}_focused"))
    program.click(SECOND)
    wait_for(lambda: program.focused(SECOND))
    plain = drawn(program, FIRST, shot(shots, f"{name}_plain"), unlike=focused)

    window, inside, sides = border_of(plain)
    print(f"  field: window #{bytes(window).hex()}, inside #{bytes(inside).hex()}, "
          + ", ".join(f"{side} " + "/".join(f"#{bytes(c).hex()}" for c in rings) for side, rings in sides.items()))
    for side, rings in sides.items():
        check(f"{name}: the field's {side} edge shows", side_stands_out(window, inside, rings),
              detail="/".join(f"#{bytes(c).hex()}" for c in rings))
    # Sunken, never raised: no ring at the top or left lighter than the
    # lightest ring at the bottom or right.
    lightest_low = max(luminance(c) for side in ("bottom", "right") for c in sides[side])
    lightest_high = max(luminance(c) for side in ("top", "left") for c in sides[side])
    check(f"{name}: the top and left edges no lighter than the bottom and right",
          lightest_high <= lightest_low + 0.01, detail=f"{lightest_high:.3f} > {lightest_low:.3f}")

    # The focus: where the style draws its own indication for a field, the
    # focused field's border shows it; where the style has none, the border
    # stays as it is without the focus.
    rings_differ = any(focused.pixel(x, y) != plain.pixel(x, y)
                       for y in range(1, focused.height - 1) for x in range(1, focused.width - 1)
                       if min(x - 1, y - 1, focused.width - 2 - x, focused.height - 2 - y) < 2)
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
    out = subprocess.run(["xset", "q"], capture_output=True, text=True).stdout
    return "Num Lock:    on" in out


def case_keypad(layout, sep, program):
    """The keypad's decimal key types the locale's separator `sep` in the
    operand fields, whatever the layout sends (KP_Decimal on us, KP_Separator
    on de); the main keyboard's keys type what the layout says."""
    subprocess.run(["setxkbmap", "-layout", layout], check=True)
    if not num_lock_on():
        press_keycode(KEYCODE_NUM_LOCK)
    check("Num Lock on", wait_for(num_lock_on))

    def typed_with_keypad(field):
        program.click(field)
        key("ctrl+a", "BackSpace")
        type_text("12")
        press_keycode(KEYCODE_KP_DECIMAL)
        type_text("5")
        return program.text(field)

    for field, field_name in ((FIRST, "first operand"), (SECOND, "second operand")):
        check(f"{layout}: the keypad's decimal key types {sep!r} in the {field_name}", typed_with_keypad(field),
              f"12{sep}5")

    # The calculation a user of this layout makes: 12,5 + 4.
    program.click(SECOND)
    key("ctrl+a", "BackSpace")
    type_text("4")
    program.click(PLUS)
    check(f"{layout}: 12{sep}5 + 4 typed with the keypad gives 16{sep}5", program.text(RESULT), f"16{sep}5")

    # The main keyboard's full stop and comma and the keypad's other keys
    # stay as the layout types them.
    program.click(FIRST)
    key("ctrl+a", "BackSpace")
    type_text("1.2,3")
    key("KP_Add", "KP_Subtract", "KP_Multiply", "KP_Divide", "KP_7")
    check(f"{layout}: other keys type what the layout says", program.text(FIRST), "1.2,3+-*/7")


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

        def work_area():
            # Asked whole at once: python-xlib pieces a longer answer together wrongly.
            area = root.get_full_property(atom("_NET_WORKAREA"), X.AnyPropertyType, sizehint=64)
            return area is not None and list(area.value[2:4]) == [screen_w - width, screen_h]
        check("the work area without the panel", wait_for(work_area))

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
        with Session(accessibility=False, screen=(width, height)):
            panel = Panel(width, height, panel_width) if panel_width else None
            try:
                frame = Program(program_path).show(controls=False).frame()
                print(f"  {what}: outer frame {frame}")
                check(f"{what}: outer frame at {expected}, 435x300", frame, (*expected, 435, 300))
                check(f"{what}: wholly within the work area",
                      frame[0] >= 0 and frame[1] >= 0 and frame[0] + frame[2] <= width - panel_width
                      and frame[1] + frame[3] <= height, detail=str(frame))
            finally:
                if panel is not None:
                    panel.close()


def themed(theme, workdir):
    """Sets the environment up for the theme; None when it can run, else
    the exit code: skipped where this release has no package for it."""
    package, env, _ = THEMES[theme]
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
    return None


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    case_name, program_path = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else ""
    if shots:
        os.makedirs(shots, exist_ok=True)
    for variable in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_THEME", "LC_ALL", "LC_NUMERIC"):
        os.environ.pop(variable, None)

    with tempfile.TemporaryDirectory() as workdir:
        if case_name == "small_screen":
            run_case = None
            case_small_screen(program_path)
        elif case_name.startswith("theme_") and case_name[len("theme_"):] in THEMES:
            theme = case_name[len("theme_"):]
            code = themed(theme, workdir)
            if code is not None:
                return code
            run_case = lambda program: case_theme(theme, THEMES[theme][2], program, shots)  # noqa: E731
        elif case_name.startswith("keypad_"):
            layout, _, locale = case_name[len("keypad_"):].partition("_")
            sep = "." if locale == "c" else ","
            run_case = lambda program: case_keypad(layout, sep, program)  # noqa: E731
        else:
            sys.exit(__doc__)
        if run_case is not None:
            with Session():
                program = Program(program_path, {"LANG": "C.UTF-8"} if case_name.endswith("_c") else None)
                run_case(program.show())
    return verdict(case_name)


if __name__ == "__main__":
    sys.exit(main())
