"""A program killed with SIGKILL, which no program can handle, while it shows
a graphics mode on a display the kernel's DRM driver runs leaves its virtual
console in graphics mode and the terminal in raw mode. What the README says
brings the console back does: `fbshot --restore-console` typed on it, then
`reset`, right after the kill and also after a switch to another console
and back (which alone leaves every console dark). The framebuffer's
geometry is the boot's throughout: emulated modes never change it."""

from scenarios.restored import clock_running


def switch_away_and_back(s):
    s.vm.sendkey("ctrl-alt-f2")
    s.require(s.vm.wait_until("[ $(cat /sys/class/tty/tty0/active) = tty2 ]", 10), "Ctrl+Alt+F2 did not switch")
    s.vm.sendkey("ctrl-alt-f1")
    s.require(s.vm.wait_until("[ $(cat /sys/class/tty/tty0/active) = tty1 ]", 10), "Ctrl+Alt+F1 did not switch back")


# (name, what the user does before the two commands)
WAYS = [("right-after", None), ("after-a-switch", switch_away_and_back)]


def run(s):
    if not s.boot.fbdev:
        s.note("no /dev/fb0, so no console on the display to give back")
        return
    s.boot_display()
    # A console to switch to, as the gettys of a Raspberry Pi OS provide:
    # the keyboard switches only to one that exists.
    s.vm.run("openvt -c 2 -- sleep 100000")
    for name, before in WAYS:
        program = clock_running(s, "killed-" + name)
        pid = s.pid(program)
        s.require(pid, "no %s process" % program)
        s.vm.run("kill -KILL %d" % pid)
        s.equal(s.wait_exit("killed-" + name, 20), 128 + 9, "%s: exit status after SIGKILL" % name)
        if before:
            before(s)
            # What the switch leaves on this kernel: the picture, not the
            # console's text.
            s.note("%s: after the switch alone: %s"
                   % (name, s.console_restored(timeout=2) or "the console is back"))
        for command in (["/bin/fbshot", "--restore-console"], ["reset"]):
            step = "%s-%s" % (name, command[-1].strip("-"))
            s.start(step, command)
            s.equal(s.wait_exit(step, 20), 0, "%s: exit status of %s" % (name, " ".join(command)))
        wrong = s.console_restored()
        s.check(wrong is None, "%s: after fbshot --restore-console and reset: %s" % (name, wrong))
        s.check(s.wait_cursor(), "%s: the cursor is not shown" % name)
        s.start("typed-" + name, ["sh", "-c", "read line; echo got:$line"])
        s.vm.type_text("ok\r")
        s.equal(s.wait_exit("typed-" + name, 20), 0, "%s: a shell read after the kill" % name)
        s.check(s.wait_text("got:ok", 10), "%s: a line typed after the kill was not read" % name)
