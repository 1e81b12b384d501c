"""The display a DRM driver runs, as QEMU's monitor shows it, before any
program of ours: the framebuffer the DRM core emulates (its geometry, depth
and bit fields), pixels written straight into it shown at the precision the
other scenarios compare at, and the boot console's text in its cells. On
the boot without fbdev emulation: only the DRM device is there."""

from vmlib import screen

ROW_PIXELS = 256


def colour(i):
    return bytes((i, 255 - i, (7 * i) & 255))


def device_pixel(fb, rgb):
    """An RGB colour in the framebuffer's own pixel format (its bit fields),
    as the little-endian bytes of one pixel."""
    value = 0
    for c, name in zip(rgb, ("red", "green", "blue")):
        value |= (c >> (8 - fb[name + "_length"])) << fb[name + "_offset"]
    return value.to_bytes(fb["bits_per_pixel"] // 8, "little")


def run(s):
    vm = s.vm
    boot = s.boot_display()
    pic = boot["screen"]
    if not s.boot.fbdev:
        devices = vm.run("ls /dev/dri /dev/fb*", check=False)[1].decode()
        s.check(vm.run("test -e /dev/dri/card0 && ! test -e /dev/fb0", check=False)[0] == 0,
                "expected /dev/dri/card0 and no /dev/fb0: %s" % devices)
        s.note("no fbdev; the monitor shows %dx%d" % pic.size)
        return
    fb = boot["fb"]
    s.note("fb0: %dx%d at %d bits, red %d:%d green %d:%d blue %d:%d, line %d bytes, "
           "console %dx%d cells" % (
               fb["xres"], fb["yres"], fb["bits_per_pixel"], fb["red_offset"], fb["red_length"],
               fb["green_offset"], fb["green_length"], fb["blue_offset"], fb["blue_length"],
               fb["line_length"], boot["cols"], boot["rows"]))
    s.equal(pic.size, (fb["xres"], fb["yres"]), "the monitor's picture against fb0's geometry")
    s.equal((fb["bits_per_pixel"], boot["lengths"]), (s.boot.bits, s.boot.fields),
            "bits per pixel and red, green, blue lengths of the driver's framebuffer")
    s.equal((fb["xres_virtual"], fb["yres_virtual"]), (fb["xres"], fb["yres"]),
            "virtual size of the driver's framebuffer (one page)")

    # A row of colours written into the middle of the screen (the console
    # was cleared by the marks of boot_display: nothing else is drawn there).
    y = fb["yres"] // 2
    row = b"".join(device_pixel(fb, colour(i)) for i in range(ROW_PIXELS))
    row += b"\0" * (fb["line_length"] - len(row))
    vm.write_file("/tmp/row", row)
    vm.run("fbpoke %d </tmp/row" % (fb["line_length"] * y))
    want = screen.Picture(ROW_PIXELS, 1, b"".join(colour(i) for i in range(ROW_PIXELS)))
    wrong = s.wait_screen(want, "pixels", at=(0, y))
    s.check(wrong is None, "pixels written into fb0 as the monitor shows them: %s" % wrong)
    s.clear_console()
