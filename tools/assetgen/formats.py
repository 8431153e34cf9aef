"""Writers for the file formats the simulator reads: BMP, SGI, WAV and ICO."""
import struct


def _bmp_file(info, palette, pixels):
    off = 14 + len(info) + len(palette)
    return struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off) + info + palette + pixels


def bmp24(rows_rgb, w, h):
    """24-bit BMP from RGB rows, top row first."""
    pad = (4 - (w * 3) % 4) % 4
    data = bytearray()
    for row in reversed(rows_rgb):
        for x in range(w):
            data += bytes((row[3 * x + 2], row[3 * x + 1], row[3 * x]))
        data += b"\0" * pad
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return _bmp_file(info, b"", bytes(data))


def bmp32(rows_rgba, w, h):
    """32-bit BMP with a V5 header and an alpha mask, from RGBA rows, top row first."""
    data = bytearray()
    for row in reversed(rows_rgba):
        for x in range(w):
            r, g, b, a = row[4 * x:4 * x + 4]
            data += bytes((b, g, r, a))
    info = struct.pack("<IiiHHIIiiII", 124, w, h, 1, 32, 3, len(data), 2835, 2835, 0, 0)
    info += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    info += b"BGRs" + b"\0" * 36 + struct.pack("<III", 0, 0, 0)   # sRGB, no endpoints, gamma
    info += struct.pack("<IIII", 4, 0, 0, 0)                       # intent: perceptual
    assert len(info) == 124
    return _bmp_file(info, b"", bytes(data))


def bmp8(index_rows, w, h, palette):
    """8-bit palettised BMP; palette is a list of (r, g, b), index rows top first."""
    pad = (4 - w % 4) % 4
    data = bytearray()
    for row in reversed(index_rows):
        data += bytes(row) + b"\0" * pad
    pal = bytearray()
    for r, g, b in palette:
        pal += bytes((b, g, r, 0))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(data), 2835, 2835, len(palette), 0)
    return _bmp_file(info, bytes(pal), bytes(data))


def _rle_row(row):
    """Pack one channel row the SGI way: runs of equal bytes, literal spans otherwise."""
    out = bytearray()
    n, i = len(row), 0
    while i < n:
        j = i
        while j < n and j - i < 127 and row[j] == row[i]:
            j += 1
        if j - i >= 3:
            out += bytes((j - i, row[i]))
            i = j
            continue
        j = i
        while j < n and j - i < 127:
            if j + 2 < n and row[j] == row[j + 1] == row[j + 2]:
                break
            j += 1
        out.append(0x80 | (j - i))
        out += row[i:j]
        i = j
    out.append(0)
    return bytes(out)


def sgi(rows, w, h, channels, rle=True):
    """SGI image from rows (top row first) of `channels` interleaved bytes per pixel."""
    planes = []
    for z in range(channels):
        chan = []
        for row in reversed(rows):
            chan.append(bytes(row[z::channels][:w]))
        planes.append(chan)
    header = struct.pack(">hBBHHHHii4s80sI", 474, 1 if rle else 0, 1, 3 if channels > 1 else 2,
                         w, h, channels, 0, 255, b"\0" * 4, b"crv44".ljust(80, b"\0"), 0)
    header = header.ljust(512, b"\0")
    if not rle:
        return header + b"".join(r for chan in planes for r in chan)
    packed = [_rle_row(r) for chan in planes for r in chan]
    table = 512 + 8 * len(packed)
    starts, sizes, body, pos = [], [], bytearray(), table
    for p in packed:
        starts.append(pos)
        sizes.append(len(p))
        body += p
        pos += len(p)
    return header + struct.pack(">%dI" % len(starts), *starts) + struct.pack(">%dI" % len(sizes), *sizes) + bytes(body)


def wav(samples, rate=22050, bits=8):
    """Mono PCM WAV from float samples in -1..1."""
    if bits == 8:
        data = bytes(max(0, min(255, int(round(128 + s * 127)))) for s in samples)
    else:
        data = struct.pack("<%dh" % len(samples), *(max(-32767, min(32767, int(round(s * 32767)))) for s in samples))
    pad = b"\0" if len(data) % 2 else b""
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * bits // 8, bits // 8, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data + pad
    return b"RIFF" + struct.pack("<I", len(body)) + body


def ico(images):
    """ICO file from (size, RGBA rows top first) pairs, each stored as a 32-bit DIB."""
    entries, blobs = [], []
    off = 6 + 16 * len(images)
    for size, rows in images:
        px = bytearray()
        for row in reversed(rows):
            for x in range(size):
                r, g, b, a = row[4 * x:4 * x + 4]
                px += bytes((b, g, r, a))
        mask_stride = ((size + 31) // 32) * 4
        mask = b"\0" * (mask_stride * size)
        dib = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(px) + len(mask), 0, 0, 0, 0) + bytes(px) + mask
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(dib), off))
        blobs.append(dib)
        off += len(dib)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def png(rows_rgba, w, h):
    """RGBA PNG (for previews of the generated art)."""
    import zlib
    raw = b"".join(b"\0" + bytes(r) for r in rows_rgba)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
