#!/usr/bin/python3
"""Writes the bitmaps of the editor tests' description (run once in this folder, output
committed): a two-frame kick button, LED bars of 100 pixels and a 31-frame needle strip of 40
pixels a frame, drawn as the GUI layer's fixture draws them."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
from make_bitmaps import kick, knob_strip, solid, write_png  # noqa: E402

if __name__ == "__main__":
    write_png("kick.png", kick())
    write_png("led_on.png", solid(12, 100, (40, 220, 60, 255)))
    write_png("led_off.png", solid(12, 100, (20, 50, 25, 255)))
    write_png("needle.png", knob_strip())
