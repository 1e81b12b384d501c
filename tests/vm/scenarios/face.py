"""tubeclock on a display the kernel's DRM driver runs, as QEMU's monitor
shows it. In every menu mode the face of 23:59:59 is its golden picture as
that display presents it: scaled by the largest whole factor that fits (or
down to fit), centred on black, in the display's own depth. The driver's
geometry is never changed while the clock runs, no mode-switch message
reaches the console, and after a key ends the clock the console is back as
the boot left it."""

import os

from scenarios.clock import GOLDEN, LAST_SECOND, held, menu_written
from vmlib import screen

# The menu keys with the screens they choose, and where in each golden
# picture the face box begins (its top-left corner, X0 and Y0). Key 1 comes
# first: its picture is the one of record, taken on the console as booted.
MODES = [("1", 640, 480, 53, 140), ("0", 320, 200, 26, 50), ("2", 800, 600, 133, 200),
         ("3", 1024, 768, 245, 284), ("4", 1280, 1024, 373, 412)]
MESSAGES = ["Error setting variable information.", "Error reading fixed information.",
            "Failed to mmap."]


def start_clock(s, name, key):
    """tubeclock on tty1 with the menu key typed; returns its process id."""
    s.clear_console()
    s.start(name, ["/bin/tubeclock"])
    s.require(menu_written(s), "key %s: no menu on the console:\n%s" % (key, s.console().text))
    s.vm.type_text(key + "\r")
    pid = s.pid("tubeclock")
    s.require(pid, "no tubeclock process")
    return pid


def face_shown(s, key, pid, size, face_at):
    """Holds the clock at 23:59:59 and compares what the monitor shows with
    the golden picture presented on the display."""
    golden = screen.Picture.from_png(os.path.join(GOLDEN, "clock-%s.png" % key))
    s.require(golden.size == size, "key %s: a golden picture of %dx%d" % ((key,) + golden.size))
    with held(s, pid, LAST_SECOND) as ok:
        s.require(ok, "key %s: the clock could not be held within the second %s"
                  % (key, LAST_SECOND))
        wrong = s.wait_presented(golden, "clock-%s" % key)
        if key == "1":
            # What the monitor shows for key 1, kept (and measured) whatever
            # it is: the picture of record for this display.
            shot, expected = s.last_shot, s.last_expected
            s.keep_picture("clock-1-SHOWN", shot)
            lengths = s.boot_display()["lengths"]
            face = golden.pixel(face_at[0] + 2, face_at[1] + 2)
            s.note("key 1 on %dx%d: the face colour covers %.1f %% of the display (%.1f %% "
                   "when right)" % (shot.width, shot.height,
                                    100 * screen.coverage(shot, face, lengths),
                                    100 * screen.coverage(expected, face, lengths)))
        s.check(wrong is None, "key %s: %s" % (key, wrong))
        fb = s.boot_display()["fb"]
        if fb:
            now = s.fbinfo()
            s.check(now == fb, "key %s: the driver's framebuffer changed while the clock runs "
                    "(boot, now): %s" % (key, {k: (fb[k], v) for k, v in now.items()
                                              if fb[k] != v}))
        text = s.console().text
        s.check(not any(m in text for m in MESSAGES),
                "key %s: a mode-switch message on the console:\n%s" % (key, text))


def ended(s, name, key):
    """A key ends the clock: status 104, the terminal's settings and the
    console as before."""
    s.vm.sendkey("spc")
    s.equal(s.wait_exit(name, 30), 104, "key %s: exit status" % key)
    before, after = s.settings(name)
    s.equal(after, before, "key %s: terminal settings after the clock" % key)
    wrong = s.console_restored()
    if wrong and s.boot_display()["fb"]:
        fb = s.fbinfo()
        s.note("key %s: after the clock fb0 is %dx%d, virtual %dx%d, offset %d,%d, %d bits"
               % (key, fb["xres"], fb["yres"], fb["xres_virtual"], fb["yres_virtual"],
                  fb["xoffset"], fb["yoffset"], fb["bits_per_pixel"]))
    s.check(wrong is None, "key %s: after the clock: %s" % (key, wrong))


def run(s):
    s.boot_display()
    for key, width, height, x0, y0 in MODES:
        name = "face" + key
        pid = start_clock(s, name, key)
        face_shown(s, key, pid, (width, height), (x0, y0))
        ended(s, name, key)
