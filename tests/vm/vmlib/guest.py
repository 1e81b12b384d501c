"""What the guest holds: busybox, the agent, the programs under test with
their libraries, the keymap Debian's console-setup generates, the ALSA
configuration and the kernel modules of the boot."""

import os
import shutil
import subprocess

from . import debs, initramfs

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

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

# The keymap a Debian or Raspberry Pi OS console loads at boot, where
# console-setup is configured for a US keyboard.
KEYMAP = "/etc/console-setup/us.kmap"


def keymap():
    """`ckbcomp us`, as console-setup generates it; None without ckbcomp."""
    ckbcomp = shutil.which("ckbcomp")
    if not ckbcomp:
        return None
    return subprocess.run([ckbcomp, "us"], stdout=subprocess.PIPE, check=True).stdout


def build(boot, kernel, programs, out_path):
    """programs: {guest path: host path}. Writes the gzip'd cpio archive."""
    tree = initramfs.Tree()
    # Applet links are made by init (busybox --install), so that a busybox of
    # another architecture never has to run on the host.
    tree.file("/bin/busybox", debs.busybox(boot.arch), 0o755)
    tree.symlink("/bin/sh", "busybox")
    for d in ("/proc", "/sys", "/dev", "/tmp", "/root"):
        tree.dir(d)
    guest_dir = os.path.join(HERE, "guest")
    tree.file("/init", os.path.join(guest_dir, "init"), 0o755)
    for name in ("agent", "on-tty", "held"):
        tree.file("/bin/" + name, os.path.join(guest_dir, name), 0o755)
    for guest_path, host_path in programs.items():
        tree.program(guest_path, host_path)
    if boot.arch == "amd64":
        # kbd's loadkeys and dumpkeys, for the keymap; the host's own.
        for tool in ("loadkeys", "dumpkeys"):
            path = shutil.which(tool)
            if path:
                tree.program("/bin/" + tool, os.path.realpath(path))
        kmap = keymap()
        if kmap:
            tree.data(KEYMAP, kmap)
    if boot.sound:
        arecord = shutil.which("arecord")
        if arecord:
            tree.program("/bin/arecord", os.path.realpath(arecord))
        tree.tree("/usr/share/alsa", "/usr/share/alsa")
        tree.data("/etc/asound.conf", ASOUND_CONF)
    load = []
    options = dict(boot.dep_options, **dict(boot.modules))
    for rel in kernel.load_order([name for name, _ in boot.modules]):
        guest = tree.module("/lib/modules/" + rel, os.path.join(kernel.modules, rel))
        base = os.path.basename(rel).split(".ko")[0].replace("-", "_")
        opts = options.get(base, options.get(base.replace("_", "-"), ""))
        load.append("%s %s" % (guest[len("/lib/modules/"):], opts))
    tree.data("/etc/modules.load", "\n".join(load) + "\n")
    tree.data("/etc/nodes", "\n".join(boot.nodes) + "\n")
    tree.data("/etc/agent-port", boot.agent + "\n")
    tree.write(out_path)
