"""A program killed with SIGTERM while the framebuffer is in an 8-bit mode
leaves the console usable: its settings back, the cursor shown, and a line
typed afterwards read and echoed as usual."""

import time


def run(s):
    vm = s.vm
    s.clear_console()
    s.start("killed", ["/bin/tapp_vmmouse"])
    s.require(s.wait_errlog("killed", "shown", 60), "the program never reached its 8-bit mode")
    s.require(s.wait_fb("640,960", 8), "the driver is not at 8 bits with two pages")
    pid = s.pid("tapp_vmmouse")
    s.require(pid, "no tapp_vmmouse process")
    vm.run("kill -TERM %d" % pid)
    s.equal(s.wait_exit("killed", 20), 128 + 15, "exit status after SIGTERM")
    before, after = s.settings("killed")
    s.equal(after, before, "terminal settings after SIGTERM")
    info = s.fbinfo()
    s.note("framebuffer after SIGTERM: %dx%d, virtual %dx%d, %d bits"
           % (info["xres"], info["yres"], info["xres_virtual"], info["yres_virtual"],
              info["bits_per_pixel"]))
    time.sleep(0.3)
    s.check(s.cursor_shown(), "the cursor is not shown after SIGTERM")

    s.start("after", ["sh", "-c", "read line; echo got:$line"])
    vm.type_text("ok\r")
    s.equal(s.wait_exit("after", 20), 0, "exit status of a shell read after the kill")
    s.check(s.wait_text("got:ok", 10), "a line typed after the kill was not read back")
    s.check("ok\ngot:ok" in s.console().text, "the typed line was not echoed")
