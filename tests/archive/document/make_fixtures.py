#!/usr/bin/env python3
"""Writes the fixtures of the resource tests into tests/fixtures/resources (run again after changing them).

PNGs are solid colours of known size (ImageMagick's convert); pack.bin is a resource pack of two frames that name
pictures of fixture_res.dll; quad.x is a text mesh of two triangles. The pyramid_*.x meshes are one mesh (5
vertices, 6 faces) in each .x form: text, binary, both with 64-bit floats, and MSZIP-compressed text and binary
(zlib's raw deflate, one block, or blocks of 64 bytes whose back references reach into the blocks before). The
jpeg_*.jpg pictures are one pattern in the JPEG forms libjpeg-turbo's cjpeg writes (baseline, subsampled, with
restart intervals, optimised, progressive, arithmetic-coded, greyscale), and a solid grey progressive picture whose
first scan takes one bit a block: the fewest bytes a Huffman-coded JPEG of its size holds. jpeg_wide_20000x8.jpg
is a pattern wider than the device's largest texture, and panorama_20000x1200.jpg a panorama whose left end is red
and right end blue (the first and last 2,000 columns) over grey.
"""
import os
import struct
import subprocess
import zlib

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


PYRAMID_VERTICES = [(-1.0, 0.0, -1.0), (1.0, 0.0, -1.0), (1.0, 0.0, 1.0), (-1.0, 0.0, 1.0), (0.0, 2.0, 0.0)]
PYRAMID_UVS = [(0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0), (0.5, 0.5)]
PYRAMID_FACES = [(0, 1, 2), (0, 2, 3), (0, 4, 1), (1, 4, 2), (2, 4, 3), (3, 4, 0)]


def pyramid_text(float_size):
    rows = lambda items, form: ',\n'.join(form % item for item in items) + ';\n'
    return ('xof 0303txt %s\n'
            'template Header {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n WORD major;\n WORD minor;\n DWORD flags;\n}\n'
            'Header { 1; 0; 1; }\n'
            'Mesh Pyramid {\n%d;\n' % (float_size, len(PYRAMID_VERTICES)) + rows(PYRAMID_VERTICES, '%.1f;%.1f;%.1f;') +
            '%d;\n' % len(PYRAMID_FACES) + rows(PYRAMID_FACES, '3;%d,%d,%d;') +
            'MeshMaterialList {\n1;\n%d;\n' % len(PYRAMID_FACES) + ',\n'.join('0' for _ in PYRAMID_FACES) + ';\n'
            'Material {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n'
            'TextureFilename { "pyramid.png"; }\n}\n}\n'
            'MeshTextureCoords {\n%d;\n' % len(PYRAMID_UVS) + rows(PYRAMID_UVS, '%.1f;%.1f;') + '}\n}\n').encode()


# Binary tokens (little-endian WORDs, then their data).
def tok(n):
    return struct.pack('<H', n)


def name(text):
    return tok(1) + struct.pack('<I', len(text)) + text.encode()


def string(text):
    return tok(2) + struct.pack('<I', len(text)) + text.encode() + tok(20)


def guid(text):
    a, b, c, d, e = text.split('-')
    return tok(5) + struct.pack('<IHH', int(a, 16), int(b, 16), int(c, 16)) + bytes.fromhex(d + e)


def ints(*values):
    return tok(6) + struct.pack('<I', len(values)) + b''.join(struct.pack('<I', v) for v in values)


def floats(float_size, *values):
    form = '<f' if float_size == '0032' else '<d'
    return tok(7) + struct.pack('<I', len(values)) + b''.join(struct.pack(form, v) for v in values)


OBRACE, CBRACE, SEMICOLON, TEMPLATE, WORD, DWORD = (tok(n) for n in (10, 11, 20, 31, 40, 41))


def pyramid_binary(float_size):
    flat = lambda rows: [v for row in rows for v in row]
    header = (TEMPLATE + name('Header') + OBRACE + guid('3D82AB43-62DA-11cf-AB39-0020AF71E433') +
              WORD + name('major') + SEMICOLON + WORD + name('minor') + SEMICOLON + DWORD + name('flags') + SEMICOLON +
              CBRACE + name('Header') + OBRACE + ints(1, 0, 1) + CBRACE)
    material = (name('Material') + OBRACE + floats(float_size, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0) +
                name('TextureFilename') + OBRACE + string('pyramid.png') + CBRACE + CBRACE)
    mesh = (name('Mesh') + name('Pyramid') + OBRACE + ints(len(PYRAMID_VERTICES)) +
            floats(float_size, *flat(PYRAMID_VERTICES)) +
            ints(len(PYRAMID_FACES), *flat((3,) + face for face in PYRAMID_FACES)) +
            name('MeshMaterialList') + OBRACE + ints(1, len(PYRAMID_FACES), *[0] * len(PYRAMID_FACES)) + material +
            CBRACE + name('MeshTextureCoords') + OBRACE + ints(len(PYRAMID_UVS)) +
            floats(float_size, *flat(PYRAMID_UVS)) + CBRACE + CBRACE)
    return ('xof 0303bin %s' % float_size).encode() + header + mesh


# MSZIP: the stated total, then blocks of (uncompressed size, compressed size, "CK" + raw deflate ending in a final
# block), each compressed with the data before it as its dictionary.
def mszip(packed, form, block):
    body = packed[16:]
    out = packed[:8] + form.encode() + packed[12:16] + struct.pack('<I', len(packed))
    for at in range(0, len(body), block):
        chunk = body[at:at + block]
        z = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=body[max(0, at - 32768):at]) if at else \
            zlib.compressobj(9, zlib.DEFLATED, -15)
        data = b'CK' + z.compress(chunk) + z.flush()
        out += struct.pack('<HH', len(chunk), len(data)) + data
    return out


def write_meshes():
    forms = {
        'pyramid_txt.x': pyramid_text('0032'),
        'pyramid_txt64.x': pyramid_text('0064'),
        'pyramid_bin.x': pyramid_binary('0032'),
        'pyramid_bin64.x': pyramid_binary('0064'),
        'pyramid_tzip.x': mszip(pyramid_text('0032'), 'tzip', 32768),
        'pyramid_bzip.x': mszip(pyramid_binary('0032'), 'bzip', 32768),
        'pyramid_bzip_blocks.x': mszip(pyramid_binary('0032'), 'bzip', 64),
        'pyramid_tzip_blocks.x': mszip(pyramid_text('0032'), 'tzip', 64),
    }
    for file, data in forms.items():
        with open(os.path.join(OUT, file), 'wb') as f:
            f.write(data)


JPEGS = {
    'jpeg_baseline_444.jpg': ['-sample', '1x1'],
    'jpeg_baseline_420.jpg': [],
    'jpeg_baseline_422_optimised.jpg': ['-sample', '2x1', '-optimize'],
    'jpeg_baseline_411_restarts.jpg': ['-sample', '4x1', '-restart', '1'],
    'jpeg_progressive.jpg': ['-progressive'],
    'jpeg_arithmetic.jpg': ['-arithmetic'],
    'jpeg_arithmetic_progressive.jpg': ['-arithmetic', '-progressive'],
    'jpeg_greyscale.jpg': ['-grayscale', '-restart', '3B'],
}


def write_jpegs():
    width, height = 50, 30
    pattern = bytes((x * 37 + y * 11) % 256 if c == 0 else (x * 5 + y * 53) % 256 if c == 1 else (x * y) % 256
                    for y in range(height) for x in range(width) for c in range(3))
    ppm = b'P6 %d %d 255\n' % (width, height) + pattern
    grey = b'P5 1024 1024 255\n' + bytes([128]) * (1024 * 1024)
    for name, options in list(JPEGS.items()) + [('jpeg_solid_progressive.jpg', ['-progressive', '-optimize'])]:
        source = grey if name == 'jpeg_solid_progressive.jpg' else ppm
        result = subprocess.run(['cjpeg', '-quality', '85'] + options, input=source, capture_output=True, check=True)
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(result.stdout)
    width = 20000
    wide = bytes(((x // 200) * 37 + y * 11) % 256 if c == 0 else ((x // 200) * 5 + y * 3) % 256 if c == 1 else
                 (x // 80) % 256 for y in range(8) for x in range(width) for c in range(3))
    ends = [b'\xff\x00\x00' if x < 2000 else b'\x00\x00\xff' if x >= width - 2000 else b'\x80\x80\x80'
            for x in range(width)]
    panorama = b''.join(ends) * 1200
    for name, size, pixels in (('jpeg_wide_20000x8.jpg', (width, 8), wide),
                               ('panorama_20000x1200.jpg', (width, 1200), panorama)):
        source = b'P6 %d %d 255\n' % size + pixels
        result = subprocess.run(['cjpeg', '-quality', '85', '-optimize'], input=source, capture_output=True,
                                check=True)
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(result.stdout)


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
    write_meshes()
    write_jpegs()


if __name__ == '__main__':
    main()
