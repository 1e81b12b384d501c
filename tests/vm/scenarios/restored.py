"""A program that ends while it shows a graphics mode on a display the
kernel's DRM driver runs leaves the console as the boot left it: the
framebuffer's geometry, the console's cells and its text on the display
(on the boot without fbdev emulation, the monitor's boot picture). Killed
with SIGTERM are tubeclock in its time loop and tapp_vmflip with page 1
shown; tapp_vmflip with page 0 shown also ends by itself through
quick_exit()."""

import os

from scenarios import flips
from scenarios.clock import GOLDEN, LAST_SECOND, held
from scenarios.face import start_clock
from vmlib import screen


def clock_running(s, name):
    pid = start_clock(s, name, "1")
    golden = screen.Picture.from_png(os.path.join(GOLDEN, "clock-1.png"))
    with held(s, pid, LAST_SECOND) as ok:
        s.require(ok, "the clock could not be held within the second %s" % LAST_SECOND)
        wrong = s.wait_presented(golden, name)
        s.require(wrong is None, "the clock's face is not shown: %s" % wrong)
    return "tubeclock"


def flip_shown(s, name, words, page):
    s.clear_console()
    s.start(name, ["/bin/tapp_vmflip"] + words)
    s.require(s.wait_errlog(name, "shown 0", 30), "tapp_vmflip never showed page 0")
    if page == 1:
        s.vm.sendkey("spc")
        s.require(s.wait_errlog(name, "shown 1", 30), "tapp_vmflip never showed page 1")
    picture = flips.STEPS[page][1]
    wrong = s.wait_presented(picture, name)
    s.require(wrong is None, "page %d is not shown: %s" % (page, wrong))
    return "tapp_vmflip"


def page_1_shown(s, name):
    return flip_shown(s, name, [], 1)


def page_0_shown_until_quick_exit(s, name):
    return flip_shown(s, name, ["quick-exit"], 0)


def sigterm(s, program):
    pid = s.pid(program)
    s.require(pid, "no %s process" % program)
    s.vm.run("kill -TERM %d" % pid)
    return 128 + 15


def key_to_quick_exit(s, program):
    s.vm.sendkey("spc")
    return 7


# (name, how the program gets into graphics, how it ends and with what status)
ENDINGS = [("killed-clock", clock_running, sigterm), ("killed-flip", page_1_shown, sigterm),
           ("quick-exit-flip", page_0_shown_until_quick_exit, key_to_quick_exit)]


def run(s):
    s.boot_display()
    for name, into_graphics, end in ENDINGS:
        program = into_graphics(s, name)
        status = end(s, program)
        how = "%s, %s" % (program, end.__name__)
        s.equal(s.wait_exit(name, 20), status, "%s: exit status" % how)
        before, after = s.settings(name)
        s.equal(after, before, "%s: terminal settings" % how)
        wrong = s.console_restored()
        s.check(wrong is None, "%s: %s" % (how, wrong))
