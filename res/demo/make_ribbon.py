#!/usr/bin/env python3
# Makes the demo's ribbon texture (committed; run only to change it): python3 res/demo/make_ribbon.py res/demo
# 32 x 32 RGBA, near white: a soft band across (u, the strip's width) with a gentle shimmer along (v).
import math
import struct
import sys
import zlib

W = H = 32
rows = []
for y in range(H):
    row = bytearray([0])
    for x in range(W):
        across = math.sin(math.pi * (x + 0.5) / W) ** 2
        along = 0.8 + 0.2 * math.cos(2 * math.pi * (y + 0.5) / H)
        c = int(round(255 * (0.85 + 0.15 * across)))
        row += bytes([c, c, c, int(round(255 * across * along))])
    rows.append(bytes(row))


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))
with open((sys.argv[1] if len(sys.argv) > 1 else '.') + '/ribbon.png', 'wb') as f:
    f.write(png)
