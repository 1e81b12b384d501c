"""Display pages on the kernel's framebuffer driver: panning to the second
page and back, what fbshot then shows, and the requests the driver refuses."""

import re

from vmlib import png


def shown_colour(s):
    """The one colour fbshot shows over the whole screen, or None."""
    s.vm.run("fbshot /dev/fb0 /tmp/page.png", timeout=60)
    path = s.keep("page.png", s.vm.read_file("/tmp/page.png"))
    _, _, rgb = png.read(path)
    colours = {rgb[i:i + 3] for i in range(0, len(rgb), 3)}
    return colours.pop() if len(colours) == 1 else None


def run(s):
    vm = s.vm
    s.clear_console()
    s.start("pages", ["/bin/tapp_vmpages"])
    log = s.wait_errlog("pages", "shown 1", 60)
    s.require(log, "the pages program never showed page 1: %r" % s.errlog("pages"))
    early = re.search(r"before (-?\d+) (-?\d+)", log)
    # One page of 720 rows: an offset of 720 lies outside the virtual screen.
    s.equal(int(early.group(1)), -1, "showing page 1 before any mode switch")
    s.note("vertical retrace request on this driver: %s" % early.group(2))
    s.equal(re.search(r"shown 1 (-?\d+)", log).group(1), "0", "result of showing page 1")
    s.equal(s.fb("pan"), "0,480", "the driver's pan offset with page 1 shown")
    colours = {}
    colours[1] = shown_colour(s)
    vm.sendkey("spc")
    log = s.wait_errlog("pages", "shown 0", 20)
    s.require(log, "the pages program never went back to page 0")
    s.equal(re.search(r"shown 0 (-?\d+ -?\d+)", log).group(1), "0 0",
            "results of showing pages 3 and 2")
    s.equal(s.fb("pan"), "0,0", "the driver's pan offset after page 2")
    colours[0] = shown_colour(s)
    s.check(None not in colours.values() and colours[0] != colours[1],
            "pages 0 and 1 do not show their own colours: %s" % colours)
    vm.sendkey("spc")
    s.equal(s.wait_exit("pages", 30), 104, "exit status")
    s.equal(s.fb("pan"), "0,0", "the pan offset after the program")
