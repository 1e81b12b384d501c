"""A program killed with SIGTERM while it shows a graphics mode on a display
the kernel's DRM driver runs leaves the console as the boot left it: the
framebuffer's geometry, the console's cells and its text on the display
(on the boot without fbdev emulation, the monitor's boot picture). Killed
are tubeclock in its time loop and tapp_vmflip with page 1 shown."""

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


def page_1_shown(s, name):
    s.clear_console()
    s.start(name, ["/bin/tapp_vmflip"])
    s.require(s.wait_errlog(name, "shown 0", 30), "tapp_vmflip never showed page 0")
    s.vm.sendkey("spc")
    s.require(s.wait_errlog(name, "shown 1", 30), "tapp_vmflip never showed page 1")
    picture = flips.STEPS[1][1]
    wrong = s.wait_presented(picture, name)
    s.require(wrong is None, "page 1 is not shown: %s" % wrong)
    return "tapp_vmflip"


def run(s):
    s.boot_display()
    for name, into_graphics in [("killed-clock", clock_running), ("killed-flip", page_1_shown)]:
        program = into_graphics(s, name)
        pid = s.pid(program)
        s.require(pid, "no %s process" % program)
        s.vm.run("kill -TERM %d" % pid)
        s.equal(s.wait_exit(name, 20), 128 + 15, "%s: exit status after SIGTERM" % program)
        before, after = s.settings(name)
        s.equal(after, before, "%s: terminal settings after SIGTERM" % program)
        wrong = s.console_restored()
        s.check(wrong is None, "%s: after SIGTERM: %s" % (program, wrong))
