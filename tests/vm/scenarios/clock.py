"""tubeclock on a real virtual console and the kernel's framebuffer: the menu
on the console, the bell for a wrong key through the loopback card, each
menu mode with two pages, the face against the golden picture of the same
time (and after midnight), and everything put back after a key ends it."""

import contextlib
import os
import time

from vmlib import png, sound

GOLDEN = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "golden")
# The seconds of the golden pictures: the last of a year, and the first pass
# of the next, reached by the guest's own clock.
LAST_SECOND = "2024-12-31 23:59:59"
MIDNIGHT = "2025-01-01 00:00:00"

MENU = [
    "::  Select display mode   ::",
    "::      0:  320x200       ::",
    "::      1:  640x480       ::",
    "::      4: 1280x1024      ::",
]
BORDER = "::::::::::::::::::::::::::::"

# The console bell: a square wave of 16 samples high, 16 low, three buffers
# of 2016 samples at 37237 Hz.
BELL_RATE = 37237
BELL_HALF = 16
BELL_BUFFER = 2016
BELL_SAMPLES = 3 * BELL_BUFFER


def menu_written(s, timeout=20):
    """Waits until the whole menu is out (its last border line, then the
    cursor two rows below it: the line end and the empty line after it) and
    the clock waits for a line: it throws away what is typed before."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        con = s.console()
        rows = [i for i, line in enumerate(con.lines) if BORDER in line]
        if MENU[-1] in con.text and len(rows) == 2 and (con.x, con.y) == (0, rows[1] + 2):
            return con if s.wait_reading("tubeclock", max(1, end - time.monotonic())) else None
        time.sleep(0.1)
    return None


def record_bell(s):
    vm = s.vm
    vm.run("arecord -q -D hw:Loopback,1,0 -f S16_LE -c 1 -r %d -t raw /tmp/bell.raw "
           "2>/tmp/arecord.err & echo $! > /tmp/arecord.pid" % BELL_RATE)
    s.require(vm.wait_until("grep -q RUNNING /proc/asound/Loopback/pcm1c/sub0/status", 20),
              "the loopback card never started recording: %s" % vm.out("cat /tmp/arecord.err"))
    pid = s.pid("tubeclock")
    reads = s.reads(pid)
    vm.type_text("5\r")
    # The clock reads "5" and Enter, rings the bell (a tone blocks until its
    # samples are written) and waits for the next line.
    s.require(s.wait_reading("tubeclock", 30, after=reads + 2),
              "the clock did not wait for another line after a wrong key")
    # What was played reaches the capture side of the loopback within a
    # period; half a second more of recording has it all.
    size = "$(stat -c %s /tmp/bell.raw)"
    now = int(vm.out("echo " + size))
    s.require(vm.wait_until("[ %s -ge %d ]" % (size, now + BELL_RATE), 30),
              "the loopback card stopped recording")
    vm.run("kill -INT $(cat /tmp/arecord.pid)")
    s.require(vm.wait_until("! kill -0 $(cat /tmp/arecord.pid) 2>/dev/null", 20),
              "arecord did not stop")
    raw = vm.read_file("/tmp/bell.raw")
    s.keep("bell.raw", raw)
    length, half, bad = sound.square_wave(sound.samples(raw))
    s.note("bell recorded: %d samples of sound of the %d it has, half period %d%s"
           % (length, BELL_SAMPLES, half, "" if bad is None else ", broken at %d" % bad))
    s.require(length, "nothing recorded for the bell: %s" % vm.out("cat /tmp/arecord.err"))
    s.equal(half, BELL_HALF, "half period of the recorded bell in samples")
    # The loopback offers a buffer of one period, which the tone's writes
    # run dry (an underrun after the first buffer); what comes through
    # before that must be the bell's own samples.
    s.check(bad is None or bad >= BELL_BUFFER,
            "the recorded bell is not the bell's square wave from sample %s" % bad)
    s.check(BELL_BUFFER <= length <= BELL_SAMPLES,
            "recorded %d samples of the bell; it has %d" % (length, BELL_SAMPLES))


@contextlib.contextmanager
def held(s, pid, when, start=None):
    """Sets the guest's clock to the second `when` (or to `start`, and waits
    for the clock to get to `when`) and holds the clock at the end of the
    first pass it draws wholly after that. Yields True when the guest's time
    was still `when` there (so the pass shows it), False when three tries
    missed it; lets the clock go on afterwards."""
    reach = "date -s '%s' >/dev/null" % (start or when)
    if start:
        reach += "; while [ \"$(date '+%%F %%T')\" != '%s' ]; do usleep 20000; done" % when
    ok = False
    for _ in range(3):
        s.vm.run("rm -f /tmp/held.*; %s; holdpass %d held </dev/null >/tmp/held.out 2>&1 &"
                 % (reach, pid), timeout=60)
        s.require(s.vm.wait_until("test -e /tmp/held.when", 60),
                  "the clock was never held: %s" % s.vm.out("cat /tmp/held.out"))
        ok = s.vm.out("cat /tmp/held.when").strip() == when
        if ok:
            break
        let_go(s)
    try:
        yield ok
    finally:
        let_go(s)


def let_go(s):
    s.vm.run("touch /tmp/held.go")
    s.require(s.vm.wait_until("! pidof holdpass >/dev/null", 30), "holdpass never let go")


def picture_at(s, pid, when, start=None):
    """The clock's framebuffer as fbshot renders it, held at the second
    `when`; None when it could not be held within that second."""
    with held(s, pid, when, start) as ok:
        if not ok:
            return None
        s.vm.run("fbshot /dev/fb0 /tmp/clock.png", timeout=60)
        return s.vm.read_file("/tmp/clock.png")


def differences(s, actual_png, golden):
    """None when the picture equals the golden one, else what differs."""
    golden_path = os.path.join(GOLDEN, golden + ".png")
    path = s.keep(golden + "-ACTUAL.png", actual_png)
    aw, ah, actual = png.read(path)
    gw, gh, want = png.read(golden_path)
    if (aw, ah) != (gw, gh):
        return "picture of %dx%d, golden %s %dx%d" % (aw, ah, golden_path, gw, gh)
    wrong = [i // 3 for i in range(0, len(actual), 3) if actual[i:i + 3] != want[i:i + 3]]
    if wrong:
        return ("%d pixels differ from %s, first at (%d, %d); picture in %s"
                % (len(wrong), golden_path, wrong[0] % aw, wrong[0] // aw, path))
    return None


# The menu keys with the screens they choose; key 1 gets the full run.
OTHER_MODES = [("0", 320, 200), ("2", 800, 600), ("3", 1024, 768), ("4", 1280, 1024)]


def switched(s, key, width, height):
    """Types the key and Enter; checks the driver went to that screen at 8
    bits with a second page below it. Returns the clock's process id."""
    s.vm.type_text(key + "\r")
    s.require(s.wait_fb("%d,%d" % (width, 2 * height), 8, 30),
              "key %s: the driver did not switch to %dx%d at 8 bits with %d rows: %s"
              % (key, width, height, 2 * height, s.fbinfo()))
    info = s.fbinfo()
    s.equal((info["xres"], info["yres"], info["yoffset"]), (width, height, 0),
            "key %s: visible geometry and pan offset" % key)
    pid = s.pid("tubeclock")
    s.require(pid, "no tubeclock process")
    return pid


def face_at(s, pid, golden, when, start=None):
    shot = picture_at(s, pid, when, start)
    s.require(shot, "the clock could not be held within the second %s" % when)
    wrong = differences(s, shot, golden)
    s.check(wrong is None, wrong)


def ended(s, name, start_info):
    """A key ends the clock; the console and the driver are as before."""
    s.vm.sendkey("spc")
    s.equal(s.wait_exit(name, 30), 104, "exit status")
    before, after = s.settings(name)
    s.equal(after, before, "terminal settings after the clock")
    end_info = s.fbinfo()
    s.equal((end_info["xres"], end_info["yres"], end_info["bits_per_pixel"]),
            (start_info["xres"], start_info["yres"], start_info["bits_per_pixel"]),
            "the start-up geometry after the clock")
    s.equal(end_info["yres_virtual"], end_info["yres"], "virtual height after the clock")
    s.check(s.wait_cursor(), "the cursor is not shown after the clock")


def run(s):
    s.clear_console()
    start_info = s.fbinfo()
    s.start("clock", ["/bin/tubeclock"])
    con = menu_written(s)
    s.require(con, "no menu on the console:\n" + s.console().text)
    for line in MENU:
        s.check(line in con.text, "menu line %r missing" % line)

    record_bell(s)
    s.check(s.fbinfo()["bits_per_pixel"] == start_info["bits_per_pixel"],
            "a wrong key changed the mode")
    s.check(MENU[0] in s.console().text, "the menu went away after a wrong key")

    pid = switched(s, "1", 640, 480)
    face_at(s, pid, "clock-1", LAST_SECOND)
    face_at(s, pid, "clock-1-midnight", MIDNIGHT, start=LAST_SECOND)
    ended(s, "clock", start_info)

    for key, width, height in OTHER_MODES:
        name = "clock" + key
        s.clear_console()
        s.start(name, ["/bin/tubeclock"])
        s.require(menu_written(s), "no menu on the console for key %s" % key)
        pid = switched(s, key, width, height)
        face_at(s, pid, "clock-" + key, LAST_SECOND)
        ended(s, name, start_info)
