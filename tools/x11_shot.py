#!/usr/bin/env python3
"""A PNG of an X window, or of the whole screen, from the X server itself.

    python3 tools/x11_shot.py OUT.png [WINDOW_ID] [--count RRGGBB]   # DISPLAY names the server

With --count it also prints how many pixels of the picture lie within 40 of
that colour in each channel (a chart's trace, say).

What the screen shows inside the window's rectangle (the root window when no
id is given), so a window drawn by another program -- a Windows program under
Wine on Xvfb -- is taken as a person would see it. Needs only libX11 (which
every X server set-up here has) and the Python standard library.
"""
import ctypes
import ctypes.util
import struct
import sys
import zlib

ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
        ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    args = sys.argv[1:]
    count = None
    if "--count" in args:
        i = args.index("--count")
        count = tuple(int(args[i + 1][k:k + 2], 16) for k in (0, 2, 4))
        del args[i:i + 2]
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("x11_shot: cannot open the display (DISPLAY not set?)")
    root = x11.XDefaultRootWindow(display)
    attrs = XWindowAttributes()
    window = int(args[1], 0) if len(args) == 2 else root
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attrs)):
        sys.exit(f"x11_shot: no window {window:#x}")
    # The window's rectangle, taken from the root window: what is on screen there.
    x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    x11.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
    root_attrs = XWindowAttributes()
    x11.XGetWindowAttributes(display, root, ctypes.byref(root_attrs))
    left, top = max(x.value, 0), max(y.value, 0)
    width = min(attrs.width, root_attrs.width - left)
    height = min(attrs.height, root_attrs.height - top)
    if width <= 0 or height <= 0:
        sys.exit("x11_shot: the window is off the screen")
    image = x11.XGetImage(display, root, left, top, width, height, ALL_PLANES, ZPIXMAP).contents
    if image.bits_per_pixel != 32:
        sys.exit(f"x11_shot: {image.bits_per_pixel} bits per pixel (a 24-bit screen is expected)")
    masks = [(image.red_mask, shift_of(image.red_mask)), (image.green_mask, shift_of(image.green_mask)),
             (image.blue_mask, shift_of(image.blue_mask))]
    data = ctypes.string_at(image.data, image.bytes_per_line * height)
    order = "<" if image.byte_order == 0 else ">"
    rows = []
    for r in range(height):
        pixels = struct.unpack_from(f"{order}{width}I", data, r * image.bytes_per_line)
        rows.append(bytes(b for p in pixels for b in ((p & m) >> s for m, s in masks)))
    with open(args[0], "wb") as out:
        out.write(png(width, height, rows))
    if count:
        near = sum(1 for row in rows for k in range(0, len(row), 3)
                   if all(abs(row[k + c] - count[c]) <= 40 for c in range(3)))
        print(near)


if __name__ == "__main__":
    main()
