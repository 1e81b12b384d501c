"""The keyboard as Debian and Raspberry Pi OS consoles have it: the keymap
console-setup generates at boot (`ckbcomp us`, loaded with loadkeys), and
every row of the key table that a PC keyboard types in one chord, first as
the bytes the console sends, then as what device 1 reads. The built-in
keymap is put back afterwards."""

from scenarios import keyboard
from vmlib import guest

ESC = "\x1b"
ALT_LETTERS = [("qwertyuiop", 16), ("asdfghjkl", 30), ("zxcvbnm", 44)]

# (key, keys typed after it, what the console sends, what device 1 reads)
KEYS = (
    [("f%d" % n, [], ESC + seq, [0, 58 + n]) for n, seq in enumerate(
        ["[[A", "[[B", "[[C", "[[D", "[[E", "[17~", "[18~", "[19~", "[20~", "[21~"], start=1)]
    # F11 and F12 are not in the key table.
    + [("f11", [], ESC + "[23~", [0]), ("f12", [], ESC + "[24~", [0])]
    # Shift+F1..F8 are F13..F20 in Debian's keymap.
    + [("shift-f%d" % n, [], ESC + seq, [0, 83 + n]) for n, seq in enumerate(
        ["[25~", "[26~", "[28~", "[29~", "[31~", "[32~", "[33~", "[34~"], start=1)]
    + [(key, [], ESC + seq, [0, code]) for key, seq, code in [
        ("home", "[1~", 71), ("up", "[A", 72), ("pgup", "[5~", 73), ("left", "[D", 75),
        ("right", "[C", 77), ("end", "[4~", 79), ("down", "[B", 80), ("pgdn", "[6~", 81),
        ("insert", "[2~", 82), ("delete", "[3~", 83)]]
    # Pause swallows the key after it and gives 0.
    + [("pause", ["a"], ESC + "[P", [0])]
    # The keypad with Num Lock off: the cursor and editing keys, and 5.
    + [(key, [], ESC + seq, [0, code]) for key, seq, code in [
        ("kp_7", "[1~", 71), ("kp_8", "[A", 72), ("kp_9", "[5~", 73), ("kp_4", "[D", 75),
        ("kp_5", "[G", 76), ("kp_6", "[C", 77), ("kp_1", "[4~", 79), ("kp_2", "[B", 80),
        ("kp_3", "[6~", 81), ("kp_0", "[2~", 82), ("kp_decimal", "[3~", 83)]]
    + [("alt-" + c, [], ESC + c, [0, first + i])
       for letters, first in ALT_LETTERS for i, c in enumerate(letters)]
    # Upper-case letters after ESC are not in the table.
    + [("alt-shift-q", [], ESC + "Q", [0])]
    # The keypad with Num Lock on: digits and the point.
    + [("num_lock", [], "", [])]
    + [("kp_%d" % n, [], str(n), [48 + n]) for n in range(10)]
    + [("kp_decimal", [], ".", [46]), ("num_lock", [], "", [])]
    + [("esc", [], ESC, [27]), ("backspace", [], "\x7f", [8])]
)
SEPARATOR = ("spc", b" ")


def sent(s, keys):
    """What the console sends for each key: a shell on tty1 copies its raw
    input to a file, and a space typed after each key separates them."""
    vm = s.vm
    s.clear_console()
    s.start("raw", ["sh", "-c", "saved=$(stty -g); stty raw -echo; "
                    "sh -c 'echo $$ >/tmp/keys.pid; exec cat >/tmp/keys.raw'; stty \"$saved\""])
    s.require(vm.wait_until("test -s /tmp/keys.pid && [ \"$(stty -g -F /dev/tty1)\" != "
                            "\"$(cat /tmp/raw.before)\" ]", 20),
              "the raw copy of tty1 never started")
    for n, key in enumerate(keys, start=1):
        vm.sendkey(key)
        vm.sendkey(SEPARATOR[0])
        s.require(vm.wait_until("[ $(tr -cd ' ' </tmp/keys.raw | wc -c) -ge %d ]" % n, 10),
                  "the console sent nothing for %s" % key)
    vm.run("kill $(cat /tmp/keys.pid)")
    s.require(s.wait_exit("raw", 20) is not None, "the raw copy of tty1 did not end")
    return vm.read_file("/tmp/keys.raw").split(SEPARATOR[1])[:len(keys)]


NAMES = {"pgup": "Page Up", "pgdn": "Page Down", "esc": "Esc", "num_lock": "Num Lock",
         "kp_decimal": "keypad .", "backspace": "Backspace", "insert": "Insert",
         "delete": "Delete", "home": "Home", "end": "End", "up": "Up", "down": "Down",
         "left": "Left", "right": "Right", "pause": "Pause", "shift": "Shift", "alt": "Alt"}


def label(key, num_lock):
    """A key as its caps read ("Shift+F1", "keypad 7 (Num Lock off)")."""
    words = [NAMES.get(p, "keypad " + p[3:] if p.startswith("kp_") else p.upper())
             for p in key.split("-")]
    text = "+".join(words)
    if key.startswith("kp_"):
        text += " (Num Lock %s)" % ("on" if num_lock else "off")
    return text


def table(rows):
    """The rows as the closing table: key, what the console sends, what
    device 1 reads."""
    lines = ["| key | sequence | code |", "|---|---|---|"]
    num_lock = False
    for key, sequence, got in rows:
        if key == "num_lock":
            num_lock = not num_lock
            continue
        shown = sequence.decode("latin-1").replace(ESC, "ESC ").replace("\x7f", "DEL").strip()
        lines.append("| %s | %s | %s |" % (label(key, num_lock), shown,
                                            " ".join(str(v) for v in got)))
    return "\n".join(lines) + "\n"


def run(s):
    vm = s.vm
    s.require(vm.run("test -e %s" % guest.KEYMAP, check=False)[0] == 0,
              "no keymap from ckbcomp in the guest (scripts/setup installs console-setup)")
    vm.run("dumpkeys -C /dev/tty1 --full-table >/tmp/builtin.kmap")
    vm.run("loadkeys -C /dev/tty1 %s" % guest.KEYMAP)
    try:
        sequences = sent(s, [key for key, _, _, _ in KEYS])
        for (key, _, want, _), got in zip(KEYS, sequences):
            s.equal(got, want.encode(), "what the console sends for %s" % key)
        results = keyboard.run_keys(s, "keymap", [(k, then, v) for k, then, _, v in KEYS])
        # Enter ends the reads; one more key ends the program.
        vm.sendkey("ret")
        s.require(s.wait_text("L", 10), "Enter did not end the reads")
        vm.sendkey("spc")
        s.equal(s.wait_exit("keymap", 20), 0, "exit status")
        settings = s.settings("keymap")
        s.equal(settings[1], settings[0], "terminal settings after the program")
        rows = [(key, seq, got) for (key, seq), (_, got) in
                zip(zip([k for k, _, _, _ in KEYS], sequences), results)]
        path = s.keep("keymap-table.md", table(rows).encode())
        s.note("the keys, what the console sends and what device 1 reads: %s" % path)
    finally:
        vm.run("loadkeys -C /dev/tty1 /tmp/builtin.kmap")
