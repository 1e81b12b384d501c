"""What the loopback card recorded of a tone: signed 16-bit mono samples,
the converted form of the tone's unsigned 8-bit square wave."""

import struct

HIGH, LOW = (255 - 128) << 8, (0 - 128) << 8  # 255 and 0 as signed 16-bit


def samples(raw):
    return struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2])


def square_wave(values):
    """The recorded tone between the silence around it, checked to be a
    square wave that starts high: returns (samples of sound, half period,
    first offending index or None)."""
    sound = [i for i, v in enumerate(values) if v != 0]
    if not sound:
        return 0, 0, None
    tone = values[sound[0]:sound[-1] + 1]
    half = 0
    while half < len(tone) and tone[half] == HIGH:
        half += 1
    for i, v in enumerate(tone):
        if v != (HIGH if (i // half) % 2 == 0 else LOW):
            return len(tone), half, i
    return len(tone), half, None
