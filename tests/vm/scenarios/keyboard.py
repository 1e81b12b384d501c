"""The keyboard device on a real virtual console with the kernel's built-in
keymap: keys typed on the emulated keyboard go through the kernel's keyboard
and console drivers, which send the escape sequences that device 1 decodes.
Debian's keymap, which the consoles people have load at boot, is the keymap
scenario's; here the keys that differ on the built-in one are checked too."""

import re
import time

# (key typed, QEMU's names joined by "-" for a chord; keys typed after it
# before the program answers; what the reads of device 1 return). A special
# key gives 0 and then its code; Pause swallows the key after it and gives 0;
# a sequence missing from the key table gives 0 alone.
KEYS = [
    ("up", [], [0, 72]),
    ("f1", [], [0, 59]),
    ("f5", [], [0, 63]),
    # The built-in keymap sends ESC [23~ and ESC [24~ for Shift+F1 and
    # Shift+F2 (its F11 and F12): not in the key table. The table's Shift+F1
    # sequence, ESC [25~, is what it sends for Shift+F3.
    ("shift-f1", [], [0]),
    ("shift-f2", [], [0]),
    ("shift-f3", [], [0, 84]),
    ("home", [], [0, 71]),
    ("delete", [], [0, 83]),
    ("alt-q", [], [0, 16]),
    ("pause", ["a"], [0]),
    ("esc", [], [27]),
    ("backspace", [], [8]),
]

# Typed after each key once its values are out: its value closes them, so
# that anything more the key gave shows before it.
SENTINEL = ("x", 120)
NUM_LOCK = 1 << 5  # the current Num Lock flag, above the four shift bits
# The bytes the console sends for Pause; the program reads them one by one.
PAUSE_BYTES = 3


def values(s):
    """The values the program has written since its "<", each complete
    (followed by its space)."""
    text = s.console().cells
    text = text[text.index("<") + 1:] if "<" in text else ""
    return [int(v) for v in re.findall(r"(-?\d+) ", text.split("L")[0])]


def wait_values(s, count, timeout=10):
    end = time.monotonic() + timeout
    while True:
        got = values(s)
        if len(got) >= count or time.monotonic() > end:
            return got
        time.sleep(0.05)


def press(s, program, key, then, want, done):
    """Types the key (and the keys after it) and returns what the program
    read for it, up to the sentinel. `done` is the number of values read
    before."""
    vm = s.vm
    pid = s.pid(program)
    reads = s.reads(pid)
    vm.sendkey(key)
    for extra in then:
        # Pause's sequence must be read before the key it swallows arrives,
        # or the two would arrive together as one unknown sequence.
        s.require(s.wait_reading(program, 10, after=reads + PAUSE_BYTES),
                  "%s: the program did not wait for the next key" % key)
        vm.sendkey(extra)
    wait_values(s, done + len(want))
    vm.sendkey(SENTINEL[0])
    end = time.monotonic() + 10
    while True:
        got = values(s)[done:]
        if (got and got[-1] == SENTINEL[1]) or time.monotonic() > end:
            return got[:-1] if got and got[-1] == SENTINEL[1] else got


def run_keys(s, name, keys):
    """Starts tapp_vmkeys on tty1 and checks each row of `keys`; returns
    [(key, values read)] and leaves the program waiting for more."""
    s.clear_console()
    s.start(name, ["/bin/tapp_vmkeys"])
    s.require(s.wait_text("<", 20), "the keyboard test program never got ready")
    s.require(s.wait_reading("tapp_vmkeys", 20), "the keyboard test program never read a key")
    done = 0
    results = []
    for key, then, want in keys:
        got = press(s, "tapp_vmkeys", key, then, want, done)
        done += len(got) + 1
        s.equal(got, want, "reads for %s" % "+".join([key] + then))
        results.append((key, got))
    return results


def run(s):
    vm = s.vm
    run_keys(s, "keys", KEYS)
    vm.sendkey("ret")
    s.require(wait_values(s, 1) and s.wait_text("L", 10), "Enter did not end the reads")
    vm.sendkey("num_lock")
    vm.sendkey("spc")
    s.equal(s.wait_exit("keys", 20), 0, "exit status")
    text = s.console().cells
    s.keep("keys-console.txt", text.encode())
    m = re.search(r"L(-?\d+) L(-?\d+) >", text)
    s.require(m, "no shift and lock states in %r" % text)
    before, after = int(m.group(1)), int(m.group(2))
    s.check(before & NUM_LOCK == 0, "Num Lock reported before it was pressed: %#x" % before)
    s.check(after & NUM_LOCK, "Num Lock not reported after num_lock: %#x" % after)
    settings = s.settings("keys")
    s.equal(settings[1], settings[0], "terminal settings after the program")
    # Num Lock back off for whatever runs next.
    vm.sendkey("num_lock")

    # With the signal keys off, Ctrl-C reaches device 1 as the byte 3 and
    # ends the program through the library (status 3), not by SIGINT.
    s.clear_console()
    s.start("ctrlc", ["/bin/tapp_vmkeys"])
    s.require(s.wait_text("<", 20), "the keyboard test program never got ready again")
    vm.sendkey("ctrl-c")
    s.equal(s.wait_exit("ctrlc", 20), 3, "exit status after Ctrl-C")
    settings = s.settings("ctrlc")
    s.equal(settings[1], settings[0], "terminal settings after Ctrl-C")
