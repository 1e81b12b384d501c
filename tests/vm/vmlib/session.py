"""The guest seen by a scenario: programs on the first virtual console, its
text, the framebuffer driver's state, files brought back to the host."""

import gzip
import os
import shlex
import time

from . import screen


class Failed(Exception):
    pass


class Console:
    """What /dev/vcsa1 holds: the size, the cursor and the text of tty1."""

    def __init__(self, raw):
        self.rows, self.cols, self.x, self.y = raw[0], raw[1], raw[2], raw[3]
        chars = raw[4::2]
        # Every cell, row after row: text that wraps at the right edge reads
        # on without a break.
        self.cells = chars.decode("latin-1")
        self.lines = [chars[r * self.cols:(r + 1) * self.cols].decode("latin-1").rstrip()
                      for r in range(self.rows)]

    @property
    def text(self):
        return "\n".join(self.lines)


class Session:
    def __init__(self, vm, artifacts, boot):
        self.vm = vm
        self.boot = boot
        self.artifacts = artifacts
        self.failures = []
        self.scenario = ""
        self._boot_display = None
        self.started = []

    # -- results ----------------------------------------------------------

    def check(self, ok, message):
        if not ok:
            self.failures.append("%s: %s" % (self.scenario, message))
            print("FAIL", self.scenario + ":", message, flush=True)
        return ok

    def require(self, ok, message):
        if not self.check(ok, message):
            raise Failed(message)

    def equal(self, actual, expected, what):
        return self.check(actual == expected, "%s: expected %r, got %r" % (what, expected, actual))

    def note(self, message):
        print("  %s: %s" % (self.scenario, message), flush=True)

    def keep(self, name, data):
        path = os.path.join(self.artifacts, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    # -- programs on tty1 -------------------------------------------------

    def start(self, name, argv, env=None):
        """Starts a program on tty1 (its controlling terminal, standard input
        and output); standard error goes to /tmp/NAME.err."""
        self.started.append(name)
        words = " ".join(shlex.quote(a) for a in argv)
        prefix = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        self.vm.run("rm -f /tmp/%s.*; %s openvt -c 1 -- /bin/on-tty %s %s"
                    % (name, ("env " + prefix) if prefix else "", name, words))
        self.require(self.vm.wait_until("test -e /tmp/%s.before" % name, 20),
                     "%s did not start on tty1" % name)

    def end_programs(self):
        """Ends whatever a scenario started on tty1 and left running (one that
        failed half-way): SIGTERM to the program's session, SIGKILL when that
        is not enough, so that the next scenario has tty1 to itself."""
        for name in self.started:
            alive = "test ! -e /tmp/{0}.rc && kill -0 $(cat /tmp/{0}.pid) 2>/dev/null".format(name)
            if self.vm.run(alive, check=False)[0] != 0:
                continue
            self.note("ending %s, still running" % name)
            self.vm.run("kill -s TERM -$(cat /tmp/%s.pid)" % name, check=False)
            if not self.vm.wait_until("! { %s; }" % alive, 10):
                self.vm.run("kill -s KILL -$(cat /tmp/%s.pid)" % name, check=False)
        self.started = []

    def pid(self, program):
        out = self.vm.out("pidof %s || true" % program).split()
        return int(out[0]) if out else None

    def reads(self, pid):
        """How many read system calls the program's main thread has made."""
        io = self.vm.out("cat /proc/%d/task/%d/io" % (pid, pid))
        return int(io.split("syscr:")[1].split()[0])

    def wait_reading(self, program, timeout=30, after=0):
        """Waits until the program's main thread is blocked reading its
        standard input (the read system call on descriptor 0, as
        /proc/PID/syscall shows it), having finished at least `after` reads
        before; returns its process id, or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid = self.pid(program)
            if pid and self.vm.run("set -- $(cat /proc/%d/syscall) && [ \"$1 $2\" = '%d 0x0' ]"
                                   % (pid, self.boot.read_syscall), check=False)[0] == 0 \
                    and self.reads(pid) >= after:
                return pid
            time.sleep(0.1)
        return None

    def wait_exit(self, name, timeout=30):
        """The program's exit status as its shell saw it (128 + signal)."""
        if not self.vm.wait_until("test -e /tmp/%s.rc" % name, timeout):
            return None
        return int(self.vm.out("cat /tmp/%s.rc" % name).strip())

    def settings(self, name):
        """The terminal settings (stty -g) before and after the program."""
        return (self.vm.out("cat /tmp/%s.before" % name).strip(),
                self.vm.out("cat /tmp/%s.after" % name).strip())

    def errlog(self, name):
        return self.vm.out("cat /tmp/%s.err 2>/dev/null || true" % name)

    def wait_errlog(self, name, needle, timeout=30, lines=0):
        """The program's standard error once it holds `needle` (if given) and
        at least that many whole lines; None when the time is up."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            text = self.errlog(name)
            if (needle is None or needle in text) and text.count("\n") >= lines:
                return text
            time.sleep(0.2)
        return None

    # -- the console and the framebuffer ----------------------------------

    def clear_console(self):
        self.vm.run("printf '\\033[2J\\033[H' > /dev/tty1")

    def console(self):
        return Console(self.vm.run("cat /dev/vcsa1")[1])

    def wait_text(self, needle, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            con = self.console()
            if needle in con.text:
                return con
            time.sleep(0.2)
        return None

    def fb(self, attribute):
        return self.vm.out("cat /sys/class/graphics/fb0/%s" % attribute).strip()

    def wait_fb(self, virtual_size, bits, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.fb("virtual_size") == virtual_size and self.fb("bits_per_pixel") == str(bits):
                return True
            time.sleep(0.2)
        return False

    def fbinfo(self):
        """The driver's variable and fixed screen information, as a dict."""
        line = self.vm.out("/bin/fbinfo").split("\n")[0]
        return {k: int(v) for k, v in (w.split("=") for w in line.split())}

    def cursor_shown(self):
        """Whether fbcon shows the text cursor: with blinking off it draws it
        as the two bottom pixel rows of the cursor's 8x16 cell."""
        con = self.console()
        info = self.fbinfo()
        pixel = info["bits_per_pixel"] // 8
        rows = []
        for r in (14, 15):
            offset = (con.y * 16 + r) * info["line_length"] + con.x * 8 * pixel
            rows.append(self.fb_bytes(offset, 8 * pixel))
        return all(any(row[i:i + pixel]) for row in rows for i in range(0, len(row), pixel))

    def wait_cursor(self, timeout=10):
        """Whether fbcon shows the cursor, waiting for it as long as that."""
        end = time.monotonic() + timeout
        while not self.cursor_shown():
            if time.monotonic() > end:
                return False
            time.sleep(0.1)
        return True

    def fb_bytes(self, offset, length):
        """Bytes of the framebuffer device's memory, compressed on the way."""
        block = 4096
        first, last = offset // block, (offset + length + block - 1) // block
        data = self.vm.run("dd if=/dev/fb0 bs=%d skip=%d count=%d 2>/dev/null | gzip -1"
                           % (block, first, last - first), timeout=120)[1]
        data = gzip.decompress(data)
        start = offset - first * block
        return data[start:start + length]

    # -- what the monitor shows -------------------------------------------

    def screendump(self):
        """What QEMU's monitor shows of the display now."""
        path = os.path.join(self.vm.workdir, "screen.ppm")
        self.vm.monitor("screendump " + path)
        return screen.Picture.from_ppm(path)

    def keep_picture(self, name, picture):
        return picture.save(os.path.join(self.artifacts, name + ".png"))

    def boot_display(self):
        """The display as the boot left it, taken once, before any scenario
        ran a program on it: the framebuffer's information (None without
        /dev/fb0), the console's rows and columns, the monitor's picture,
        the display's component lengths, and the colours in which the
        console shows text marks (see console_restored)."""
        if self._boot_display is None:
            fb = self.fbinfo() if self.boot.fbdev else None
            con = self.console()
            pic = self.screendump()
            self.keep_picture("boot", pic)
            lengths = ((fb["red_length"], fb["green_length"], fb["blue_length"])
                       if fb else self.boot.fields)
            self._boot_display = {"fb": fb, "rows": con.rows, "cols": con.cols,
                                  "screen": pic, "lengths": lengths, "colours": None,
                                  "drm": None if fb else self.drm_state()}
            if fb:
                problem, colours = self._marks_shown(fb, con.rows, con.cols, None, 20)
                self.require(problem is None, "at boot: " + str(problem))
                self._boot_display["colours"] = colours
        return self._boot_display

    def wait_screen(self, expected, name, timeout=20, at=None):
        """Takes pictures until the display shows `expected` at its own
        precision (only the part of its size at `at`, (x, y), when given).
        Returns None, or what still differed when the time was up (the last
        picture and the expected one are kept as NAME-ACTUAL.png and
        NAME-EXPECTED.png)."""
        return self._wait_shown(lambda size: expected, name, timeout, at)

    def wait_presented(self, source, name, timeout=20):
        """wait_screen for an application's screen `source` as the display
        presents it (screen.present): on the framebuffer's geometry from boot,
        which emulated modes never change; without /dev/fb0, on the size of
        the mode the library set on the DRM device, as the monitor shows it."""
        fb = self.boot_display()["fb"]
        fixed = (fb["xres"], fb["yres"]) if fb else None
        presented = {}

        def expected(size):
            size = fixed or size
            if size not in presented:
                presented[size] = screen.present(source, *size)
            return presented[size]

        return self._wait_shown(expected, name, timeout)

    def _wait_shown(self, expected_for, name, timeout, at=None):
        lengths = self.boot_display()["lengths"]
        end = time.monotonic() + timeout
        while True:
            shot = self.screendump()
            expected = expected_for(shot.size)
            if at:
                shot = shot.crop(at[0], at[1], expected.width, expected.height)
            wrong = screen.difference(shot, expected, lengths)
            if wrong is None or time.monotonic() > end:
                break
            time.sleep(0.1)
        self.last_shot, self.last_expected = shot, expected
        if wrong:
            self.keep_picture(name + "-ACTUAL", shot)
            self.keep_picture(name + "-EXPECTED", expected)
        return wrong

    # The marks console_restored writes: text in the first and the last row.
    MARK = "fbrt"

    def console_restored(self, timeout=20):
        """None when the console is back as the boot left it, else what
        differs. With /dev/fb0: the framebuffer's geometry, depth, virtual
        size and offsets as at boot, the console's rows and columns as at
        boot, and text written into its first and last rows shown in exactly
        those cells of the display, in the colours it had at boot, with
        nothing else but the cursor lit. Without /dev/fb0 no console is on
        the display: the DRM device's CRTCs, planes and connectors must be as
        at boot, and where a CRTC was on, the monitor must show what it
        showed then."""
        boot = self.boot_display()
        if boot["fb"] is None:
            now = self.drm_state()
            if now != boot["drm"]:
                return "the DRM device is not as at boot; at boot:\n%s\nnow:\n%s" % (
                    boot["drm"], now)
            if "active=1" not in now:
                return None  # nothing on the display to compare
            wrong = self.wait_screen(boot["screen"], "restored", timeout)
            return wrong and "the display does not show what it showed at boot: " + wrong
        fb = self.fbinfo()
        changed = {k: (boot["fb"][k], v) for k, v in fb.items() if boot["fb"][k] != v}
        if changed:
            return "the framebuffer is not as at boot (boot, now): %s" % changed
        con = self.console()
        if (con.rows, con.cols) != (boot["rows"], boot["cols"]):
            return "the console has %dx%d cells, at boot %dx%d" % (
                con.cols, con.rows, boot["cols"], boot["rows"])
        return self._marks_shown(fb, con.rows, con.cols, boot["colours"], timeout)[0]

    def drm_state(self):
        """What the DRM core says of its planes, CRTCs and connectors (in
        debugfs): which CRTC each uses, the framebuffer on each plane, each
        CRTC's mode and whether it is on; not the flags of the last change."""
        kept = []
        for line in self.vm.out("cat /sys/kernel/debug/dri/0/state").splitlines():
            if not line.startswith("\t"):
                kept.append(line)
            elif not line.startswith("\t\t") and line.strip().split("=")[0].split(":")[0] in (
                    "crtc", "fb", "enable", "active", "mode"):
                kept.append(line.strip())
        return "\n".join(kept)

    def _marks_shown(self, fb, rows, cols, colours, timeout):
        """Clears the console, writes the marks and waits until the display
        shows them in their cells of rows x cols (and in `colours`, unless
        None). Returns (problem or None, the colours of the lit cells)."""
        last = cols - len(self.MARK)
        self.vm.run("printf '\\033[2J\\033[1;3H%s\\033[%d;%dH%s\\033[2;1H' > /dev/tty1"
                    % (self.MARK, rows, last, self.MARK))
        want = ({(0, c) for c in range(2, 2 + len(self.MARK))}
                | {(rows - 1, c) for c in range(last - 1, last - 1 + len(self.MARK))}
                | {(1, 0)})  # the cursor
        cw, ch = fb["xres"] // cols, fb["yres"] // rows
        end = time.monotonic() + timeout
        while True:
            shot = self.screendump()
            lit, seen = set(), set()
            if shot.size != (fb["xres"], fb["yres"]):
                problem = "the display shows %dx%d, the framebuffer has %dx%d" % (
                    shot.size + (fb["xres"], fb["yres"]))
                if time.monotonic() > end:
                    break
                time.sleep(0.1)
                continue
            for y in range(rows * ch):
                line = shot.row(y)
                for c in range(cols):
                    cell = line[c * cw * 3:(c + 1) * cw * 3]
                    if cell.strip(b"\0"):
                        lit.add((y // ch, c))
                        seen.update(cell[i:i + 3] for i in range(0, len(cell), 3))
            problem = None
            if lit != want:
                problem = ("console cells lit where nothing was written %s, dark where "
                           "text was written %s" % (sorted(lit - want)[:8], sorted(want - lit)[:8]))
            elif colours is not None and seen != colours:
                problem = "the console's text in the colours %s, at boot %s" % (
                    sorted(c.hex() for c in seen), sorted(c.hex() for c in colours))
            if problem is None or time.monotonic() > end:
                break
            time.sleep(0.1)
        if problem:
            self.keep_picture("console-ACTUAL", shot)
        return problem, seen
