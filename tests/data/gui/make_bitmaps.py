#!/usr/bin/python3
"""Writes the small PNG bitmaps that the GUI layer's example description uses (run once, output
committed): a 31-frame knob strip, a two-frame kick button, a slider handle, LED on/off bars."""
import struct
import zlib

import numpy as np


def write_png(path, rgba):
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[y].astype(np.uint8).tobytes() for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def knob_strip(size=40, frames=31):
    img = np.zeros((size * frames, size, 4), np.uint8)
    yy, xx = np.mgrid[0:size, 0:size] + 0.5
    c = size / 2
    r = np.hypot(xx - c, yy - c)
    for f in range(frames):
        tile = np.zeros((size, size, 4), np.uint8)
        body = r < size / 2 - 2
        tile[body] = (70, 70, 80, 255)
        ring = (r >= size / 2 - 2) & (r < size / 2)
        tile[ring] = (20, 20, 20, 255)
        angle = np.radians(135 + 270 * f / (frames - 1))
        d = np.abs((xx - c) * np.sin(angle) - (yy - c) * np.cos(angle))
        along = (xx - c) * np.cos(angle) + (yy - c) * np.sin(angle)
        pointer = (d < 1.6) & (along > 4) & (along < size / 2 - 3)
        tile[pointer] = (255, 200, 40, 255)
        img[f * size:(f + 1) * size] = tile
    return img


def kick(w=40, h=24):
    img = np.zeros((2 * h, w, 4), np.uint8)
    img[:h] = (60, 60, 60, 255)
    img[h:] = (220, 60, 40, 255)
    img[0, :] = img[h - 1, :] = img[:h, 0] = img[:h, w - 1] = (0, 0, 0, 255)
    return img


def solid(w, h, color):
    img = np.zeros((h, w, 4), np.uint8)
    img[:, :] = color
    return img


if __name__ == "__main__":
    write_png("knob.png", knob_strip())
    write_png("kick.png", kick())
    write_png("handle.png", solid(20, 10, (240, 240, 240, 255)))
    write_png("led_on.png", solid(12, 100, (40, 220, 60, 255)))
    write_png("led_off.png", solid(12, 100, (20, 50, 25, 255)))
