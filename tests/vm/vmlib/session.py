"""The guest seen by a scenario: programs on the first virtual console, its
text, the framebuffer driver's state, files brought back to the host."""

import gzip
import os
import shlex
import time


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
        words = " ".join(shlex.quote(a) for a in argv)
        prefix = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        self.vm.run("rm -f /tmp/%s.*; %s openvt -c 1 -- /bin/on-tty %s %s"
                    % (name, ("env " + prefix) if prefix else "", name, words))
        self.require(self.vm.wait_until("test -e /tmp/%s.before" % name, 20),
                     "%s did not start on tty1" % name)

    def pid(self, program):
        out = self.vm.out("pidof %s || true" % program).split()
        return int(out[0]) if out else None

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

    def wait_errlog(self, name, needle, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            text = self.errlog(name)
            if needle in text:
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

    def fb_bytes(self, offset, length):
        """Bytes of the framebuffer device's memory, compressed on the way."""
        block = 4096
        first, last = offset // block, (offset + length + block - 1) // block
        data = self.vm.run("dd if=/dev/fb0 bs=%d skip=%d count=%d 2>/dev/null | gzip -1"
                           % (block, first, last - first), timeout=120)[1]
        data = gzip.decompress(data)
        start = offset - first * block
        return data[start:start + length]
