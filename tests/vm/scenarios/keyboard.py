"""The keyboard device on a real virtual console: keys typed on the emulated
PS/2 keyboard go through the kernel's keyboard and console drivers, which
send the escape sequences that device 1 decodes."""

import re
import time

# (QEMU key names typed in a row, what the reads of device 1 return). A
# special key gives 0 and then its code; Pause swallows the key after it and
# gives 0; a sequence missing from the key table gives 0 alone.
KEYS = [
    (["up"], [0, 72]),
    (["f1"], [0, 59]),
    (["f5"], [0, 63]),
    # This console sends ESC [23~ for Shift+F1 (its F11): not in the key
    # table. The table's Shift+F1 sequence, ESC [25~, is what it sends for
    # Shift+F3.
    (["shift-f1"], [0]),
    (["shift-f3"], [0, 84]),
    (["home"], [0, 71]),
    (["delete"], [0, 83]),
    (["alt-q"], [0, 16]),
    (["pause", "a"], [0]),
    (["esc"], [27]),
    (["x"], [120]),
    (["backspace"], [8]),
    (["ret"], [13]),
]

NUM_LOCK = 1 << 5  # the current Num Lock flag, above the four shift bits


def reads(s):
    """The values the program has written since its "<"."""
    text = s.console().cells
    return text[text.index("<") + 1:].rstrip() if "<" in text else ""


def settle(s, before, count, timeout=10):
    """Waits until the program has written `count` more values (or the time
    is up), and a moment more for any values beyond them; returns the new
    text."""
    end = time.monotonic() + timeout
    new = ""
    while time.monotonic() < end:
        new = reads(s)[len(before):]
        if len(re.findall(r"-?\d+", new)) >= count:
            # The last number may still be on its way, digit by digit.
            time.sleep(0.3)
            return reads(s)[len(before):]
        time.sleep(0.1)
    return new


def run(s):
    vm = s.vm
    s.clear_console()
    s.start("keys", ["/bin/tapp_vmkeys"])
    s.require(s.wait_text("<", 20), "the keyboard test program never got ready")
    done = ""
    for names, want in KEYS:
        for name in names:
            vm.sendkey(name)
        new = settle(s, done, len(want))
        done += new
        values = [int(v) for v in re.findall(r"-?\d+", new.split("L")[0])]
        s.equal(values, want, "reads for %s" % "+".join(names))
    vm.sendkey("num_lock")
    vm.sendkey("spc")
    s.equal(s.wait_exit("keys", 20), 0, "exit status")
    text = reads(s)
    s.keep("keys-console.txt", text.encode())
    m = re.search(r"L(-?\d+) L(-?\d+) >", text)
    s.require(m, "no shift and lock states in %r" % text)
    before, after = int(m.group(1)), int(m.group(2))
    s.check(before & NUM_LOCK == 0, "Num Lock reported before it was pressed: %#x" % before)
    s.check(after & NUM_LOCK, "Num Lock not reported after num_lock: %#x" % after)
    settings = s.settings("keys")
    s.equal(settings[1], settings[0], "terminal settings after the program")

    # With the signal keys off, Ctrl-C reaches device 1 as the byte 3 and
    # ends the program through the library (status 3), not by SIGINT.
    s.clear_console()
    s.start("ctrlc", ["/bin/tapp_vmkeys"])
    s.require(s.wait_text("<", 20), "the keyboard test program never got ready again")
    vm.sendkey("ctrl-c")
    s.equal(s.wait_exit("ctrlc", 20), 3, "exit status after Ctrl-C")
    settings = s.settings("ctrlc")
    s.equal(settings[1], settings[0], "terminal settings after Ctrl-C")
