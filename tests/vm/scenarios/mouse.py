"""The mouse on a real kernel: QEMU's PS/2 mouse through psmouse and
mousedev's /dev/input/mice, the pointer drawn into the kernel's framebuffer
and the screen under it put back."""

import re
import time

WIDTH, HEIGHT = 640, 480

# The pointer: "#" outline (colour 0), "." fill (colour 31 at 8 bits).
POINTER = [
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ",
    "#....#      ", "#.....#     ", "#......#    ", "#.......#   ", "#........#  ",
    "#.........# ", "#......#####", "#...#..#    ", "#..##..#    ", "#.#  #..#   ",
    "##   #..#   ", "#     #..#  ", "      #..#  ", "       #..# ", "       #..# ",
    "        ##  ",
]
COLOURS = {"#": 0, ".": 31}


def pattern(x, y):
    """What tapp_vmmouse paints."""
    return 40 + (y + 7 * (x // 40)) % 200


def expected_screen(pointer_at=None):
    screen = bytearray(pattern(x, y) for y in range(HEIGHT) for x in range(WIDTH))
    if pointer_at:
        px, py = pointer_at
        for r, row in enumerate(POINTER):
            for c, ch in enumerate(row):
                if ch in COLOURS and px + c < WIDTH and py + r < HEIGHT:
                    screen[(py + r) * WIDTH + px + c] = COLOURS[ch]
    return screen


def differences(actual, expected):
    """The first few pixels that differ, as (x, y, actual, expected)."""
    found = []
    for i, (a, e) in enumerate(zip(actual, expected)):
        if a != e:
            found.append((i % WIDTH, i // WIDTH, a, e))
            if len(found) == 5:
                break
    return found


def screen(s, name):
    line = s.fbinfo()["line_length"]
    data = s.fb_bytes(0, line * HEIGHT)
    s.keep(name, data)
    return bytes(b for y in range(HEIGHT) for b in data[y * line:y * line + WIDTH])


def check_screen(s, name, pointer_at, what):
    diff = differences(screen(s, name + ".raw"), expected_screen(pointer_at))
    s.check(not diff, "%s: pixels (x, y, got, expected) %s" % (what, diff))


def position(s, expected, timeout=15):
    """The pointer's last reported (x, y, buttons), once it is `expected` or
    the time is up."""
    end = time.monotonic() + timeout
    now = None
    while time.monotonic() < end:
        found = re.findall(r"at (-?\d+) (-?\d+) (-?\d+)", s.errlog("mouse"))
        now = tuple(int(v) for v in found[-1]) if found else None
        if now == expected:
            break
        time.sleep(0.2)
    return now


def expect_position(s, expected, what):
    s.equal(position(s, expected), expected, what)


def run(s):
    vm = s.vm
    s.clear_console()
    s.start("mouse", ["/bin/tapp_vmmouse"])
    log = s.wait_errlog("mouse", "shown", 60)
    s.require(log, "the mouse test program never showed its pointer: %r" % s.errlog("mouse"))
    s.equal(log.split("\n")[0], "shown %d %d" % (WIDTH // 2, HEIGHT // 2), "first position")
    s.require(s.wait_fb("640,960", 8), "the driver is not at 640x480, 8 bits, two pages")
    expect_position(s, (320, 240, 0), "position before any movement")
    check_screen(s, "mouse-shown", (320, 240), "pointer at the centre")

    # QEMU's y grows downward, as screen rows do.
    vm.monitor("mouse_move 40 30")
    expect_position(s, (360, 270, 0), "position after mouse_move 40 30")
    check_screen(s, "mouse-moved", (360, 270), "pointer moved, centre put back")

    vm.monitor("mouse_button 1")
    expect_position(s, (360, 270, 1), "left button down")
    vm.monitor("mouse_button 0")
    expect_position(s, (360, 270, 0), "left button up")

    # Far past the top-left corner: the position stops at the edges.
    for _ in range(4):
        vm.monitor("mouse_move -120 -120")
    expect_position(s, (0, 0, 0), "position clamped at the top-left corner")
    check_screen(s, "mouse-corner", (0, 0), "pointer in the corner")

    vm.sendkey("h")
    s.require(s.wait_errlog("mouse", "hidden", 15), "no report of hiding the pointer")
    check_screen(s, "mouse-hidden", None, "pointer hidden")
    vm.sendkey("q")
    s.equal(s.wait_exit("mouse", 30), 104, "exit status")
    before, after = s.settings("mouse")
    s.equal(after, before, "terminal settings after the program")
