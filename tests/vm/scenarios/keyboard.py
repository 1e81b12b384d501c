"""The keyboard device on a real virtual console: keys typed on the emulated
PS/2 keyboard go through the kernel's keyboard and console drivers, which
send the escape sequences the key table was written for."""

import re

# (QEMU key name, what the reads of device 1 return for it). A special key
# gives 0 and then its code; Pause swallows the key after it and gives 0.
KEYS = [
    ("up", [0, 72]),
    ("f1", [0, 59]),
    ("f5", [0, 63]),
    ("shift-f1", [0, 84]),
    ("home", [0, 71]),
    ("delete", [0, 83]),
    ("alt-q", [0, 16]),
    (("pause", "a"), [0]),
    ("esc", [27]),
    ("x", [120]),
]

NUM_LOCK = 1 << 5  # the current Num Lock flag, above the four shift bits


def typed(vm, key):
    for name in (key if isinstance(key, tuple) else (key,)):
        vm.sendkey(name)


def run(s):
    vm = s.vm
    vm.run("printf '\\033[2J\\033[H' > /dev/tty1")
    s.start("keys", ["/bin/tapp_vmkeys"])
    s.require(s.wait_text("<", 20), "the keyboard test program never got ready")
    for key, _ in KEYS:
        typed(vm, key)
    vm.sendkey("ret")
    con = s.wait_text("L", 20)
    s.require(con, "no Enter seen; console:\n" + s.console().text)
    vm.sendkey("num_lock")
    vm.sendkey("spc")
    s.equal(s.wait_exit("keys", 20), 0, "exit status")
    text = s.console().text.replace("\n", "")
    s.keep("keys-console.txt", text.encode())
    m = re.search(r"<([-0-9 ]*)L(-?\d+) L(-?\d+) >", text)
    s.require(m, "unexpected console text: %r" % text)
    codes = [int(v) for v in m.group(1).split()]
    expected = [code for _, codes_ in KEYS for code in codes_] + [13]
    # One line per key, so that a difference names the key.
    got = list(codes)
    for key, want in KEYS:
        s.equal(got[:len(want)], want, "reads for %s" % (key,))
        got = got[len(want):]
    s.equal(got, [13], "reads for Enter")
    if codes != expected:
        s.note("all reads: %s" % codes)
    before, after = int(m.group(2)), int(m.group(3))
    s.check(before & NUM_LOCK == 0, "Num Lock reported before it was pressed: %#x" % before)
    s.check(after & NUM_LOCK, "Num Lock not reported after num_lock: %#x" % after)
    settings = s.settings("keys")
    s.equal(settings[1], settings[0], "terminal settings after the program")
