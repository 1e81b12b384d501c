"""Display pages and palette changes on a display the kernel's DRM driver
runs, as QEMU's monitor shows them: tapp_vmflip's page 0, page 1 after
intr99(1), page 0 again after intr99(0), and page 0 in rotated colours after
intr90 changed its registers, each presented on the display as the clock's
face is (scaled, centred, in the display's depth). After the first step the
console's switching signals are sent by hand (kill -USR1, kill -USR2): they
are no switch the kernel asked for, and the picture goes on as before."""

from vmlib import screen

WIDTH, HEIGHT, BANDS = 640, 480, 16


def colour(i):
    """tapp_vmflip's colour i of its sixteen."""
    return bytes(((i & 3) * 85, ((i >> 2) & 3) * 85, 255 - 16 * i))


def page(vertical, shift):
    """A page of tapp_vmflip: sixteen bands of its colours, vertical on page
    0, horizontal and in the other order on page 1; `shift` is how far the
    registers have been rotated."""
    if vertical:
        row = b"".join(colour((i + shift) % BANDS) * (WIDTH // BANDS) for i in range(BANDS))
        return screen.Picture(WIDTH, HEIGHT, row * HEIGHT)
    rows = b"".join(colour((BANDS - 1 - i + shift) % BANDS) * (WIDTH * HEIGHT // BANDS)
                    for i in range(BANDS))
    return screen.Picture(WIDTH, HEIGHT, rows)


# What tapp_vmflip reports at each step, and the page then shown.
STEPS = [("shown 0", page(True, 0)), ("shown 1", page(False, 0)), ("shown 0", page(True, 0)),
         ("rotated", page(True, 1))]


def run(s):
    s.clear_console()
    s.start("flip", ["/bin/tapp_vmflip"])
    for n, (report, picture) in enumerate(STEPS, start=1):
        log = s.wait_errlog("flip", None, 30, lines=n)
        s.require(log, "tapp_vmflip never reported step %d (%s): %r"
                  % (n, report, s.errlog("flip")))
        line = log.splitlines()[n - 1]
        s.equal(line, "%s 0" % report, "step %d of tapp_vmflip" % n)
        wrong = s.wait_presented(picture, "flip-%d" % n)
        s.check(wrong is None, "step %d (%s): %s" % (n, report, wrong))
        if n == 1:
            pid = s.pid("tapp_vmflip")
            s.require(pid, "no tapp_vmflip process")
            s.vm.run("kill -USR1 %d; kill -USR2 %d; kill -USR1 %d" % (pid, pid, pid))
            wrong = s.wait_presented(picture, "flip-stray")
            s.check(wrong is None, "after stray switching signals: %s" % wrong)
        s.vm.sendkey("spc")
    s.equal(s.wait_exit("flip", 30), 104, "exit status")
    wrong = s.console_restored()
    s.check(wrong is None, "after tapp_vmflip: %s" % wrong)
