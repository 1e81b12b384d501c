"""One QEMU machine: the kernel's log on a serial port, the command agent on
another port, the human monitor (mouse, screendump) and the machine protocol
(keys) on unix sockets. Every wait is bounded, and QEMU is killed when the
machine is closed or this process dies."""

import base64
import ctypes
import json
import os
import signal
import socket
import subprocess
import time


class GuestError(Exception):
    """The machine is gone or out of time: nothing more can run on it."""


class CommandFailed(Exception):
    """A guest command ended with a non-zero status."""


def _die_with_parent():
    # ctest kills only its direct child on a timeout; QEMU must not outlive it.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Machine:
    def __init__(self, boot, kernel_image, initrd, workdir, append, rtc_base,
                 memory_mb=1024, deadline_s=480):
        self.workdir = workdir
        self.deadline = time.monotonic() + deadline_s
        self.console_log = os.path.join(workdir, "console.log")
        ctl_path = os.path.join(workdir, "agent.sock")
        mon_path = os.path.join(workdir, "monitor.sock")
        qmp_path = os.path.join(workdir, "qmp.sock")
        for p in (ctl_path, mon_path, qmp_path):
            if os.path.exists(p):
                os.unlink(p)
        args = boot.qemu + [
            "-m", str(memory_mb), "-smp", "1", "-no-reboot",
            "-kernel", kernel_image, "-initrd", initrd, "-append", append,
            "-display", "none", "-nic", "none",
            "-rtc", "base=%s,clock=host" % rtc_base,
            "-chardev", "file,id=log,path=%s" % self.console_log,
            "-chardev", "socket,id=ctl,path=%s,server=on,wait=on" % ctl_path,
            "-monitor", "unix:%s,server=on,wait=off" % mon_path,
            "-qmp", "unix:%s,server=on,wait=off" % qmp_path,
        ] + boot.devices
        self.qemu = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                     stdout=open(os.path.join(workdir, "qemu.out"), "wb"),
                                     stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self._ctl_buf = b""
        self._ctl_seen = b""  # the agent's last line
        self._next_id = 1
        try:
            self.ctl = self._connect(ctl_path)
            self.mon = self._connect(mon_path)
            self._mon_read_until(b"(qemu) ", 30)
            self.qmp_sock = self._connect(qmp_path)
            self._qmp_buf = b""
            self._qmp_reply("QMP", 30)
            self.qmp("qmp_capabilities")
            self._wait_line(b"AGENT READY", 240)
        except BaseException:
            self.close()
            raise

    # -- plumbing ---------------------------------------------------------

    def _remaining(self, timeout):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise GuestError("the machine's time is up")
        return min(timeout, left)

    def _connect(self, path):
        end = time.monotonic() + 30
        while True:
            if self.qemu.poll() is not None:
                raise GuestError("qemu exited: " + self.qemu_output())
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(path)
                return s
            except OSError:
                s.close()
                if time.monotonic() > end:
                    raise GuestError("no qemu socket " + path)
                time.sleep(0.05)

    def _recv(self, sock, end):
        sock.settimeout(max(0.01, min(1.0, end - time.monotonic())))
        try:
            data = sock.recv(65536)
        except socket.timeout:
            return b""
        if not data:
            raise GuestError("qemu closed its socket: " + self.qemu_output())
        return data

    def _wait_line(self, prefix, timeout):
        end = time.monotonic() + self._remaining(timeout)
        while True:
            while b"\n" in self._ctl_buf:
                line, self._ctl_buf = self._ctl_buf.split(b"\n", 1)
                self._ctl_seen = line
                if line.startswith(prefix):
                    return line
            if time.monotonic() > end:
                raise GuestError("no %r from the guest within %ss; console:\n%s"
                                 % (prefix, timeout, self.console_tail()))
            self._ctl_buf += self._recv(self.ctl, end)

    def _mon_read_until(self, marker, timeout):
        end = time.monotonic() + self._remaining(timeout)
        buf = b""
        while marker not in buf:
            if time.monotonic() > end:
                raise GuestError("monitor silent: %r" % buf)
            buf += self._recv(self.mon, end)
        return buf

    def qemu_output(self):
        try:
            with open(os.path.join(self.workdir, "qemu.out"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def console_tail(self, n=4000):
        try:
            with open(self.console_log, "rb") as f:
                return f.read()[-n:].decode(errors="replace")
        except OSError:
            return ""

    # -- the guest --------------------------------------------------------

    def run(self, script, timeout=60, check=True):
        """Runs a shell script in the guest; returns (status, output bytes)."""
        ident = self._next_id
        self._next_id += 1
        encoded = base64.b64encode(script.encode()).decode()
        self.ctl.sendall(("CMD %d %s\n" % (ident, encoded)).encode())
        try:
            line = self._wait_line(("RES %d " % ident).encode(), timeout)
        except GuestError as e:
            began = ("RUN %d" % ident).encode() in self._ctl_seen
            raise GuestError("%s\nThe command %s: %s" % (
                e, "began and never ended" if began else "never reached the agent", script))
        _, _, status, *rest = line.split(b" ", 3)
        output = base64.b64decode(rest[0]) if rest else b""
        status = int(status)
        if check and status != 0:
            raise CommandFailed("guest command failed (%d): %s\n%s"
                             % (status, script, output.decode(errors="replace")))
        return status, output

    def out(self, script, timeout=60):
        return self.run(script, timeout)[1].decode(errors="replace")

    def write_file(self, path, data):
        """Writes bytes to a guest file, a kilobyte per command: a virtio
        console (the arm64 agent's port) loses input lines of several
        kilobytes."""
        self.run(": > '%s'" % path)
        for i in range(0, len(data), 1024):
            self.run("echo %s | base64 -d >> '%s'"
                     % (base64.b64encode(data[i:i + 1024]).decode(), path))

    def read_file(self, path, timeout=60):
        return self.run("cat '%s'" % path, timeout)[1]

    def wait_until(self, script, timeout=30, interval=0.2):
        """Repeats a guest test until it succeeds; False when time runs out."""
        end = time.monotonic() + self._remaining(timeout)
        while time.monotonic() < end:
            if self.run(script, check=False)[0] == 0:
                return True
            time.sleep(interval)
        return False

    # -- the monitor ------------------------------------------------------

    def monitor(self, command):
        self.mon.sendall(command.encode() + b"\n")
        return self._mon_read_until(b"(qemu) ", 30).decode(errors="replace")

    def _qmp_reply(self, key, timeout):
        """The next message holding `key`; events in between are skipped."""
        end = time.monotonic() + self._remaining(timeout)
        while True:
            while b"\n" in self._qmp_buf:
                line, self._qmp_buf = self._qmp_buf.split(b"\n", 1)
                message = json.loads(line)
                if "error" in message:
                    raise GuestError("QMP: %s" % message["error"])
                if key in message:
                    return message[key]
            if time.monotonic() > end:
                raise GuestError("QMP silent")
            self._qmp_buf += self._recv(self.qmp_sock, end)

    def qmp(self, command, **arguments):
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.qmp_sock.sendall(json.dumps(message).encode() + b"\n")
        return self._qmp_reply("return", 30)

    def sendkey(self, key):
        """A key through the emulated keyboard: QEMU's key names, joined by
        "-" for a chord ("shift-f1"). The presses and releases go to the
        keyboard in order at once; unlike the monitor's sendkey, no timer
        releases them later, so keys typed in a row never overlap."""
        names = key.split("-")
        events = [{"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": n}}}
                  for down, order in ((True, names), (False, names[::-1])) for n in order]
        self.qmp("input-send-event", events=events)

    def type_text(self, text):
        names = {"\r": "ret", " ": "spc", ".": "dot", "-": "minus"}
        for ch in text:
            self.sendkey(names.get(ch, ch))

    def close(self):
        if self.qemu.poll() is None:
            try:
                self.qemu.send_signal(signal.SIGKILL)
            except OSError:
                pass
            self.qemu.wait(10)
        for s in (getattr(self, "ctl", None), getattr(self, "mon", None),
                  getattr(self, "qmp_sock", None)):
            if s:
                s.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
