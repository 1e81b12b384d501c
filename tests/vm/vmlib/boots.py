"""The machines the tier boots. Each names its QEMU, its devices, the kernel
modules the guest loads (in dependency order, with their options), the
device nodes init waits for, and where the command agent listens."""

from dataclasses import dataclass, field


@dataclass
class Boot:
    name: str
    arch: str                    # Debian architecture of kernel and busybox
    qemu: list                   # the emulator and its machine
    devices: list                # display, input and agent devices
    modules: list                # [(module, options)] the guest loads
    nodes: list                  # device nodes init waits for
    console: str = "ttyS0"       # the kernel's log
    agent: str = "/dev/ttyS1"    # the command agent's port
    # Options for modules loaded only as another one's dependency.
    dep_options: dict = field(default_factory=dict)
    # /dev/fb0 exists (the DRM core's fbdev emulation, or vfb).
    fbdev: bool = True
    # The display's bits per pixel at boot, and the lengths of its red, green
    # and blue fields.
    bits: int = 32
    fields: tuple = (8, 8, 8)
    sound: bool = False
    # The number of the read system call, by which the tests see that a
    # program waits for input.
    read_syscall: int = 0


X86 = ["qemu-system-x86_64", "-machine", "pc", "-accel", "tcg"]
X86_SERIAL = ["-serial", "chardev:log", "-serial", "chardev:ctl"]

# The kernel's virtual framebuffer, with room for two pages of 1280x1024 at
# 32 bits, starting in the console geometry the library expects by default.
# fb_find_mode has no 1280x720 entry in its table: "M" asks for a computed
# (CVT) timing instead of the nearest listed mode (1280x800).
VFB_OPTIONS = "vfb_enable=1 videomemorysize=10485760 mode_option=1280x720M-16"

BOOTS = {b.name: b for b in [
    # The kernel's virtual framebuffer, which no display shows (the monitor
    # shows QEMU's VGA text screen): the scenarios that take screendumps run
    # on the other boots.
    Boot("vfb", "amd64", X86, ["-vga", "std"] + X86_SERIAL,
         [("vfb", VFB_OPTIONS), ("psmouse", ""), ("snd-aloop", "")],
         ["/dev/fb0", "/dev/input/mouse0", "/dev/snd/pcmC0D0p"],
         bits=16, fields=(5, 6, 5), sound=True),
    # QEMU's standard VGA with its Bochs display interface: 32 bits per pixel.
    Boot("bochs", "amd64", X86, ["-vga", "std"] + X86_SERIAL,
         [("bochs", "")], ["/dev/fb0"]),
    # The Cirrus card, which the kernel drives at 16 bits RGB 5:6:5 as the
    # Raspberry Pi's KMS driver runs its console.
    Boot("cirrus", "amd64", X86, ["-vga", "none", "-device", "cirrus-vga"] + X86_SERIAL,
         [("cirrus", "")], ["/dev/fb0"], bits=16, fields=(5, 6, 5)),
    Boot("virtio", "amd64", X86, ["-vga", "none", "-device", "virtio-gpu-pci"] + X86_SERIAL,
         [("virtio_pci", ""), ("virtio-gpu", "")], ["/dev/fb0"]),
    # A DRM device without the fbdev emulation: /dev/dri/card0 and no
    # /dev/fb0, as on some Raspberry Pi 5 set-ups.
    Boot("drm", "amd64", X86, ["-vga", "std"] + X86_SERIAL,
         [("bochs", "")], ["/dev/dri/card0"],
         dep_options={"drm_kms_helper": "fbdev_emulation=0"}, fbdev=False),
    # The nearest to a Raspberry Pi that runs here: 64-bit ARM on QEMU's
    # virt machine. It has one serial port, so the agent talks through a
    # virtio console; keys come through a virtio keyboard.
    Boot("arm64", "arm64",
         ["qemu-system-aarch64", "-machine", "virt", "-cpu", "cortex-a72", "-accel", "tcg"],
         ["-device", "virtio-gpu-pci", "-device", "virtio-keyboard-pci",
          "-device", "virtio-serial-pci", "-device", "virtconsole,chardev=ctl",
          "-serial", "chardev:log"],
         [("virtio_pci", ""), ("virtio-gpu", ""), ("virtio_input", ""), ("virtio_console", "")],
         ["/dev/fb0", "/dev/hvc0"], console="ttyAMA0", agent="/dev/hvc0", read_syscall=63),
]}
