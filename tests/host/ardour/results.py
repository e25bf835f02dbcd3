"""Reads what a run left behind: the Lua steps' files, and the plug-in's own state as Ardour
stored it (in a session file, or in a .vstpreset it saved).
"""

import base64
import struct
import xml.etree.ElementTree as ET


def read_params(path):
    """{label: (plug-in's value, Ardour control's value)}, both normalised 0..1."""
    params = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            index, label, reported, shown = line.rstrip("\n").split("\t")
            params[label] = (float(reported), float(shown) if shown else None)
    return params


def read_program(path):
    with open(path, encoding="utf-8") as f:
        uri, label, valid, user = f.readline().rstrip("\n").split("\t")
    return {"uri": uri, "label": label, "valid": valid == "true", "user": user == "true"}


def describe_program(program):
    if not program["uri"]:
        return "none"
    return f"'{program['label']}' ({program['uri']})"


def read_number(path):
    with open(path, encoding="utf-8") as f:
        return int(f.read().strip())


def differing(before, after, tolerance=1e-6):
    """Names whose value moved, with both values, in the plug-in's order of parameters."""
    out = []
    for name, (value, _) in before.items():
        if name not in after:
            out.append((name, value, None))
        elif abs(after[name][0] - value) > tolerance:
            out.append((name, value, after[name][0]))
    return out


def _state_from_blob(blob):
    """The plug-in's XML state inside a VST3 preset stream (a .vstpreset file, or the chunk
    Ardour keeps in its session): JUCE stores it after a 'VC2!' tag and its length."""
    tag = blob.find(b"VC2!")
    if tag < 0:
        return None
    (size,) = struct.unpack_from("<I", blob, tag + 4)
    text = blob[tag + 8 : tag + 8 + size].rstrip(b"\0")
    try:
        root = ET.fromstring(text)
    except ET.ParseError:
        return None
    values = {}
    for param in root.iter("PARAM"):
        try:
            values[param.get("id")] = float(param.get("value"))
        except (TypeError, ValueError):
            pass
    return {"program": root.get("preset"), "values": values}


def plugin_state_from_session(session_file, unique_id):
    """The plug-in's state as saved in a session file, or None when it cannot be read."""
    root = ET.parse(session_file).getroot()
    for proc in root.iter("Processor"):
        if proc.get("type") == "vst3" and proc.get("unique-id") == unique_id:
            chunk = proc.find(".//chunk")
            if chunk is None or not (chunk.text or "").strip():
                return None
            return _state_from_blob(base64.b64decode(chunk.text.strip()))
    return None


def host_program_from_session(session_file, unique_id):
    """The program Ardour saved as the plug-in's current one (its last preset), or None."""
    root = ET.parse(session_file).getroot()
    for proc in root.iter("Processor"):
        if proc.get("type") == "vst3" and proc.get("unique-id") == unique_id:
            for node in proc.iter():
                if node.get("last-preset-uri"):
                    return {"uri": node.get("last-preset-uri"), "label": node.get("last-preset-label", ""),
                            "valid": True, "user": not node.get("last-preset-uri").startswith("VST3-P:")}
    return None


def plugin_state_from_file(path):
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"VST3":
        return None
    return _state_from_blob(blob)


def differing_state(before, after, tolerance=1e-6):
    out = []
    for key, value in before["values"].items():
        other = after["values"].get(key)
        if other is None or abs(other - value) > tolerance * max(1.0, abs(value)):
            out.append((key, value, other))
    return out
