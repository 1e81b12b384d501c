"""Start-up and shutdown on a real virtual console: raw mode while a program
runs, the console's own settings back afterwards, also when it is killed."""

# Raw mode as the library sets it, as busybox stty -a prints the flags.
RAW = ["-icanon", "-echo", "-isig", "-iexten", "-icrnl", "-ixon", "-brkint", "-istrip",
       "opost", "onlcr", "min = 1", "time = 0"]


def run(s):
    vm = s.vm
    s.clear_console()

    s.start("ret", ["/bin/tapp_core", "ret42"])
    s.equal(s.wait_exit("ret", 20), 42, "exit status of a program returning 42")
    before, after = s.settings("ret")
    s.equal(after, before, "terminal settings after a normal end")

    s.start("hang", ["/bin/tapp_core", "hang"])
    before = vm.out("cat /tmp/hang.before").strip()
    s.require(vm.wait_until("[ \"$(stty -g -F /dev/tty1)\" != '%s' ]" % before, 20),
              "the terminal never left its start-up settings")
    flags = vm.out("stty -a -F /dev/tty1")
    words = flags.replace(";", " ").split()
    for flag in RAW:
        s.check(flag in flags if " " in flag else flag in words,
                "raw mode lacks %s:\n%s" % (flag, flags))
    pid = s.pid("tapp_core")
    s.require(pid, "no tapp_core process")
    vm.run("kill -TERM %d" % pid)
    s.equal(s.wait_exit("hang", 20), 128 + 15, "exit status after SIGTERM")
    before, after = s.settings("hang")
    s.equal(after, before, "terminal settings after SIGTERM")
    s.check(s.wait_cursor(), "the cursor is not shown after SIGTERM")
