"""What the guest holds: busybox, the agent, the programs under test with
their libraries, the ALSA configuration and the kernel modules."""

import os
import shutil
import subprocess

from . import initramfs

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The kernel's virtual framebuffer, with room for two pages of 1280x1024 at
# 32 bits, starting in the console geometry the library expects by default.
# fb_find_mode has no 1280x720 entry in its table: "M" asks for a computed
# (CVT) timing instead of the nearest listed mode (1280x800).
VFB_OPTIONS = "vfb_enable=1 videomemorysize=10485760 mode_option=1280x720M-16"
MODULES = [("vfb", VFB_OPTIONS), ("psmouse", ""), ("snd-aloop", "")]

# ALSA's "default" is the playback side of the loopback card; whatever is
# played there can be recorded from hw:Loopback,1,0. The plug plugin converts
# the tones' unsigned 8-bit samples to a format the loopback accepts.
ASOUND_CONF = """\
pcm.!default {
  type plug
  slave.pcm "hw:Loopback,0,0"
}
ctl.!default {
  type hw
  card Loopback
}
"""


def build(kernel, programs, out_path):
    """programs: {guest path: host path}. Writes the gzip'd cpio archive."""
    tree = initramfs.Tree()
    busybox = shutil.which("busybox") or "/bin/busybox"
    tree.program("/bin/busybox", busybox)
    applets = subprocess.run([busybox, "--list"], stdout=subprocess.PIPE,
                             text=True, check=True).stdout.split()
    for applet in applets:
        if applet != "busybox":
            tree.symlink("/bin/" + applet, "busybox")
    for d in ("/proc", "/sys", "/dev", "/tmp", "/root"):
        tree.dir(d)
    guest_dir = os.path.join(HERE, "guest")
    tree.file("/init", os.path.join(guest_dir, "init"), 0o755)
    for name in ("agent", "on-tty"):
        tree.file("/bin/" + name, os.path.join(guest_dir, name), 0o755)
    for guest_path, host_path in programs.items():
        tree.program(guest_path, host_path)
    arecord = shutil.which("arecord")
    if arecord:
        tree.program("/bin/arecord", os.path.realpath(arecord))
    tree.tree("/usr/share/alsa", "/usr/share/alsa")
    tree.data("/etc/asound.conf", ASOUND_CONF)
    load = []
    options = dict(MODULES)
    for rel in kernel.load_order([name for name, _ in MODULES]):
        guest = tree.module("/lib/modules/" + rel, os.path.join(kernel.modules, rel))
        base = os.path.basename(rel).split(".ko")[0]
        load.append("%s %s" % (guest[len("/lib/modules/"):], options.get(base, "")))
    tree.data("/etc/modules.load", "\n".join(load) + "\n")
    tree.write(out_path)
