"""A program killed with SIGTERM while the framebuffer is in an 8-bit mode
leaves the console usable: its settings back, the cursor shown, and a line
typed afterwards read and echoed as usual."""

from scenarios.clock import menu_written


def mouse_program(s, name):
    s.start(name, ["/bin/tapp_vmmouse"])
    return s.wait_errlog(name, "shown", 60)


def clock_in_640x480(s, name):
    s.start(name, ["/bin/tubeclock"])
    if not menu_written(s):
        return False
    s.vm.type_text("1\r")
    return True


# (program, how it gets into its 8-bit mode)
PROGRAMS = [("tapp_vmmouse", mouse_program), ("tubeclock", clock_in_640x480)]


def run(s):
    vm = s.vm
    for program, into_8_bits in PROGRAMS:
        name = "killed-" + program
        s.clear_console()
        s.require(into_8_bits(s, name), "%s never reached its 8-bit mode" % program)
        s.require(s.wait_fb("640,960", 8), "%s: the driver is not at 8 bits with two pages"
                  % program)
        pid = s.pid(program)
        s.require(pid, "no %s process" % program)
        vm.run("kill -TERM %d" % pid)
        s.equal(s.wait_exit(name, 20), 128 + 15, "%s: exit status after SIGTERM" % program)
        before, after = s.settings(name)
        s.equal(after, before, "%s: terminal settings after SIGTERM" % program)
        info = s.fbinfo()
        s.note("framebuffer after SIGTERM of %s: %dx%d, virtual %dx%d, %d bits"
               % (program, info["xres"], info["yres"], info["xres_virtual"],
                  info["yres_virtual"], info["bits_per_pixel"]))
        s.check(s.wait_cursor(), "%s: the cursor is not shown after SIGTERM" % program)

        s.start("after", ["sh", "-c", "read line; echo got:$line"])
        vm.type_text("ok\r")
        s.equal(s.wait_exit("after", 20), 0, "exit status of a shell read after the kill")
        s.check(s.wait_text("got:ok", 10), "a line typed after the kill was not read back")
        s.check("ok\ngot:ok" in s.console().text, "the typed line was not echoed")
