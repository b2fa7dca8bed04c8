#!/usr/bin/env python3
"""Writes the fixtures of the resource tests into tests/fixtures/resources (run again after changing them).

PNGs are solid colours of known size (ImageMagick's convert); pack.bin is a resource pack of two frames that name
pictures of fixture_res.dll; quad.x is a text mesh of two triangles.
"""
import os
import struct
import subprocess

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'fixtures', 'resources')

PNGS = {
    'red_300x200.png': ('300x200', '#FF0000'),
    'green_16x8.png': ('16x8', '#00FF00'),
    'blue_8x4.png': ('8x4', '#0000FF'),
    'yellow_4x4.png': ('4x4', '#FFFF00'),
    'builtin_512.png': ('512x512', '#FF00FF'),
}


def archive_string(text):
    data = text.encode('utf-16-le')
    assert len(text) < 255
    return b'\xff\xfe\xff' + bytes([len(text)]) + data


def stored_resource(resource_id, source_path, payload=b'', name=''):
    return (struct.pack('<i', resource_id) + archive_string(source_path) + struct.pack('<i', len(payload)) + payload
            + archive_string(name))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (size, colour) in PNGS.items():
        subprocess.run(['convert', '-size', size, 'xc:' + colour, '-strip', 'PNG24:' + os.path.join(OUT, name)], check=True)
    delays = [0.1, 0.25]
    records = [stored_resource(5, 'fixture_res.dll'), stored_resource(7, 'fixture_res.dll')]
    pack = struct.pack('<I', len(delays)) + b''.join(struct.pack('<f', d) for d in delays)
    pack += struct.pack('<I', len(records)) + b''.join(records)
    with open(os.path.join(OUT, 'pack.bin'), 'wb') as f:
        f.write(pack)
    with open(os.path.join(OUT, 'rcdata.bin'), 'wb') as f:
        f.write(b'RCDATA fixture bytes')


if __name__ == '__main__':
    main()
