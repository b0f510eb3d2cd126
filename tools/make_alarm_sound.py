#!/usr/bin/env python3
"""Writes resources/Alarm.wav: two alternating tones, three times (our own sound,
unlike the start-up chime so that an operator tells them apart)."""
import math, struct, sys, wave

RATE = 22050

def samples():
    for _ in range(3):
        for freq in (880.0, 660.0):
            n = int(RATE * 0.16)
            for i in range(n):
                t = i / RATE
                envelope = min(1.0, i / (0.005 * RATE)) * min(1.0, (n - i) / (0.01 * RATE))
                value = envelope * (0.55 * math.sin(2 * math.pi * freq * t)
                                    + 0.15 * math.sin(6 * math.pi * freq * t))
                yield int(max(-1.0, min(1.0, value)) * 20000)

out = sys.argv[1] if len(sys.argv) > 1 else "resources/Alarm.wav"
with wave.open(out, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b"".join(struct.pack("<h", s) for s in samples()))
