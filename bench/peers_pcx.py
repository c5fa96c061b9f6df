#!/usr/bin/python3
"""Pillow's time to open and load a PCX file: the peer the kit's decoder is measured against.

usage: peers_pcx.py FILE [ROUNDS]   prints the mean seconds of one open + load
"""
import sys
import time

from PIL import Image


def main():
    path = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    for _ in range(5):  # warm the file cache and the plugin
        with Image.open(path) as im:
            im.load()
    start = time.perf_counter()
    for _ in range(rounds):
        with Image.open(path) as im:
            im.load()
    print("%.9f" % ((time.perf_counter() - start) / rounds))


if __name__ == "__main__":
    main()
