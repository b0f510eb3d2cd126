#!/usr/bin/env python3
"""Writes resources/Get Ready.wav: a short rising three-note chime (our own sound)."""
import math, struct, sys, wave

RATE = 22050
NOTES = [(523.25, 0.18), (659.25, 0.18), (783.99, 0.40)]  # C5 E5 G5

def samples():
    for freq, length in NOTES:
        n = int(RATE * length)
        for i in range(n):
            t = i / RATE
            envelope = min(1.0, i / (0.01 * RATE)) * math.exp(-4.0 * t)
            value = envelope * (0.6 * math.sin(2 * math.pi * freq * t)
                                + 0.2 * math.sin(4 * math.pi * freq * t))
            yield int(max(-1.0, min(1.0, value)) * 20000)

out = sys.argv[1] if len(sys.argv) > 1 else "resources/Get Ready.wav"
with wave.open(out, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b"".join(struct.pack("<h", s) for s in samples()))
