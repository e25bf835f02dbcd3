"""Puts a stereo recording on a track of a saved, closed Ardour 7 session.

ardour7-lua has no file import (that lives in the GUI's editor), so the mono files go where
Ardour keeps its own captures, and the session file gets the sources, the whole-file region,
the region on the track's playlist and the session range, as a capture would leave them.
"""

import os
import xml.etree.ElementTree as ET

# Ardour 7 stores audio-time positions in superclock ticks, "a" + ticks.
SUPERCLOCK_RATE = 282240000

_REGION_FLAGS = {
    "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0", "import": "0",
    "external": "0", "sync-marked": "0", "left-of-split": "0", "right-of-split": "0",
    "hidden": "0", "position-locked": "0", "valid-transients": "0", "start": "a0",
    "sync-position": "a0", "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1",
    "shift": "1", "layering-index": "0", "tags": "", "contents": "0", "envelope-active": "0",
    "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "1", "fade-out-active": "1",
    "scale-amplitude": "1", "type": "audio", "first-edit": "nothing", "channels": "2",
}


def audio_folder(session_dir, session_name):
    return os.path.join(session_dir, "interchange", session_name, "audiofiles")


def add_stereo_region(session_dir, session_name, track, file_names, samples, rate):
    """file_names: the left and right mono files, already in audio_folder()."""
    path = os.path.join(session_dir, session_name + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    next_id = int(root.get("id-counter"))

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id)

    ticks = samples * (SUPERCLOCK_RATE // rate)
    length = f"a{ticks}@a0"

    sources = root.find("Sources")
    source_ids = []
    for name in file_names:
        sid = new_id()
        source_ids.append(sid)
        ET.SubElement(sources, "Source", {
            "name": name, "type": "audio", "flags": "", "id": sid, "natural-position": "a0",
            "channel": "0", "origin": "", "gain": "1"})

    def region(name, whole_file):
        attrs = {"name": name, "automatic": "1" if whole_file else "0",
                 "whole-file": "1" if whole_file else "0", "length": length, "id": new_id()}
        attrs.update(_REGION_FLAGS)
        for i, sid in enumerate(source_ids):
            attrs[f"source-{i}"] = sid
            attrs[f"master-source-{i}"] = sid
        return attrs

    ET.SubElement(root.find("Regions"), "Region", region(track, True))

    playlist = next((p for p in root.find("Playlists") if p.get("name") == track), None)
    if playlist is None:
        raise ValueError(f"{path}: no playlist for track {track}")
    ET.SubElement(playlist, "Region", region(track + ".1", False))

    locations = root.find("Locations")
    if not any("IsSessionRange" in (loc.get("flags") or "") for loc in locations):
        ET.SubElement(locations, "Location", {
            "id": new_id(), "name": "session", "start": "a0", "end": f"a{ticks}",
            "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})

    root.set("id-counter", str(next_id + 1))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def connect_track_to_master(session_dir, session_name, track):
    """Ardour connects a new track's outputs to the master bus from a thread of its own, so a
    session saved at once may have some left out; connects those. Returns how many it added."""
    path = os.path.join(session_dir, session_name + ".ardour")
    tree = ET.parse(path)
    added = 0
    for io in tree.getroot().iter("IO"):
        if io.get("name") != track or io.get("direction") != "Output":
            continue
        for n, port in enumerate(io.findall("Port"), start=1):
            if port.find("Connection") is None:
                ET.SubElement(port, "Connection", {"other": f"Master/audio_in {n}"})
                added += 1
    if added:
        tree.write(path, encoding="UTF-8", xml_declaration=True)
    return added


def add_loop_range(session_dir, session_name):
    """A loop range over the session range, so that looped playback keeps playing the music."""
    path = os.path.join(session_dir, session_name + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    locations = root.find("Locations")
    session = next(loc for loc in locations if "IsSessionRange" in (loc.get("flags") or ""))
    next_id = int(root.get("id-counter"))
    ET.SubElement(locations, "Location", {
        "id": str(next_id), "name": "Loop", "start": session.get("start"), "end": session.get("end"),
        "flags": "IsAutoLoop,IsHidden", "locked": "0", "timestamp": "0", "cue": "0"})
    root.set("id-counter", str(next_id + 1))
    tree.write(path, encoding="UTF-8", xml_declaration=True)
