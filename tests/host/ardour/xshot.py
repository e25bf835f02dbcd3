"""Screenshots of an X display without ImageMagick: xwd (x11-apps) grabs, this turns its
ZPixmap dump into RGB rows and writes PNG with zlib alone.
"""

import struct
import subprocess
import zlib


def grab(display, window="root"):
    """(width, height, rows of (r, g, b) tuples) of a window, or of the whole screen."""
    target = ["-root"] if window == "root" else ["-id", str(window)]
    raw = subprocess.run(["xwd", "-silent", *target, "-display", display],
                         capture_output=True, check=True, timeout=30).stdout
    return decode_xwd(raw)


def decode_xwd(raw):
    fields = struct.unpack(">25I", raw[:100])
    header_size, _, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"unsupported xwd image: format {pixmap_format}, {bits_per_pixel} bits per pixel")
    step = bits_per_pixel // 8
    data = raw[header_size + 12 * ncolors :]
    order = "<" if byte_order == 0 else ">"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        line = data[y * bytes_per_line : y * bytes_per_line + width * step]
        if step == 4:
            pixels = struct.unpack(f"{order}{width}I", line)
        else:
            endian = "little" if order == "<" else "big"
            pixels = [int.from_bytes(line[i : i + 3], endian) for i in range(0, len(line), 3)]
        rows.append([(channel(p, red_mask), channel(p, green_mask), channel(p, blue_mask)) for p in pixels])
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def region_stats(rows, x0, y0, x1, y1):
    """Mean brightness (0..255) and the share of near-black pixels in [x0, x1) x [y0, y1)."""
    pixels = [px for row in rows[y0:y1] for px in row[x0:x1]]
    if not pixels:
        return 0.0, 1.0
    brightness = [sum(px) / 3.0 for px in pixels]
    dark = sum(1 for b in brightness if b < 8) / len(brightness)
    return sum(brightness) / len(brightness), dark
