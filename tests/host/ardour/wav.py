"""Mono and multi-channel 32-bit float WAV files, and how far two renders lie apart.

Ardour records and exports float WAVs; Python's own wave module reads integer PCM only.
"""

import array
import math
import struct
import sys


def write_float_mono(path, samples, rate):
    data = array.array("f", samples)
    if sys.byteorder != "little":
        data.byteswap()
    payload = data.tobytes()
    header = struct.pack("<4sI4s", b"RIFF", 4 + 26 + 12 + 8 + len(payload), b"WAVE")
    # WAVE_FORMAT_IEEE_FLOAT wants a fact chunk and an 18-byte fmt chunk.
    fmt = struct.pack("<4sIHHIIHHH", b"fmt ", 18, 3, 1, rate, rate * 4, 4, 32, 0)
    fact = struct.pack("<4sII", b"fact", 4, len(data))
    with open(path, "wb") as f:
        f.write(header + fmt + fact + struct.pack("<4sI", b"data", len(payload)) + payload)


def read(path):
    """Returns (rate, channels) with one list of floats per channel."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: no RIFF/WAVE file")
    pos, fmt, payload = 12, None, None
    while pos + 8 <= len(blob):
        tag, size = struct.unpack_from("<4sI", blob, pos)
        body = blob[pos + 8 : pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
            if fmt[0] == 0xFFFE and len(body) >= 26:
                fmt = (struct.unpack_from("<H", body, 24)[0],) + fmt[1:]
        elif tag == b"data":
            payload = body
        pos += 8 + size + (size & 1)
    if fmt is None or payload is None:
        raise ValueError(f"{path}: fmt or data chunk missing")
    code, nch, rate, _, _, bits = fmt
    if code == 3 and bits == 32:
        data = array.array("f")
        data.frombytes(payload[: len(payload) // 4 * 4])
    elif code == 1 and bits in (16, 24, 32):
        width = bits // 8
        count = len(payload) // width
        scale = float(1 << (bits - 1))
        if bits == 24:
            data = [int.from_bytes(payload[i * 3 : i * 3 + 3], "little", signed=True) / scale for i in range(count)]
        else:
            raw = array.array("h" if bits == 16 else "i")
            raw.frombytes(payload[: count * width])
            data = [v / scale for v in raw]
    else:
        raise ValueError(f"{path}: unsupported WAV format {code}/{bits} bit")
    if isinstance(data, array.array) and sys.byteorder != "little":
        data.byteswap()
    return rate, [list(data[c::nch]) for c in range(nch)]


def rms_db(values):
    if not values:
        return -math.inf
    energy = math.fsum(v * v for v in values) / len(values)
    return 10.0 * math.log10(energy) if energy > 0 else -math.inf


def to_db(value):
    return 20.0 * math.log10(value) if value > 0 else -math.inf


def compare(path_a, path_b):
    """Level of each render and of their difference, over the length both share."""
    rate_a, a = read(path_a)
    rate_b, b = read(path_b)
    if rate_a != rate_b:
        raise ValueError(f"{path_a} and {path_b} differ in rate")
    return compare_channels(a, b)


def compare_channels(a, b):
    if len(a) != len(b):
        raise ValueError("the two signals differ in channel count")
    n = min(len(a[0]), len(b[0]))
    diff = [x - y for ca, cb in zip(a, b) for x, y in zip(ca[:n], cb[:n])]
    both_a = [x for c in a for x in c[:n]]
    both_b = [x for c in b for x in c[:n]]
    return {
        "samples": n,
        "length_a": len(a[0]),
        "length_b": len(b[0]),
        "rms_a_db": rms_db(both_a),
        "rms_b_db": rms_db(both_b),
        "diff_rms_db": rms_db(diff),
        "diff_max_db": to_db(max((abs(v) for v in diff), default=0.0)),
    }
