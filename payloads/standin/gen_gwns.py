#!/usr/bin/python3
"""Writes the stand-in client data file: 112 bytes, the same on every run."""
import hashlib
import struct
import sys

SIZE = 112


def content():
    head = b"GWNS" + struct.pack("<HHI", 1, 0, 1031)  # magic, format 1.0, suite version
    body = b""
    block = b"Glintwatch stand-in client data"
    while len(head) + len(body) < SIZE:
        block = hashlib.sha256(block).digest()
        body += block
    return (head + body)[:SIZE]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: gen_gwns.py <output>")
    with open(sys.argv[1], "wb") as f:
        f.write(content())
