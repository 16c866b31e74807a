#!/usr/bin/env python3
"""Reads an EDF+ file written by the EDF export and compares its samples with
the recording it came from, reading both formats field by field (struct only).

usage: read_edf_against_recording.py FILE.edf RECORDING_FOLDER

The recording: channel files Signal1.dat, Signal2.dat, ... in creation order,
each a 512-byte head (device type code at 20, channel code at 96, samples per
second at 100, convertCoef at 104, zoom at 112) followed by little-endian
unsigned 16-bit samples; Signal.time: a 512-byte head and one 8-byte record
per stored second (device second, local ms). The export offers every channel
but Battery (30) and Impedance (32), starts 2 s after the device start, and
writes (s - 32768) x zoom x convertCoef for waveforms of the VY7 family, the
stored value otherwise; a second missing from the index is physical 0.

Prints one line per signal and exits 0 when every sample of every signal
matches within half a digital step, 1 otherwise, 2 for wrong arguments.
"""

import glob
import os
import struct
import sys

SKIP_SECONDS = 2


def read_edf(path):
    with open(path, "rb") as f:
        data = f.read()
    head = data[:256]
    ns = int(head[252:256])
    records = int(head[236:244])
    duration = float(head[244:252])
    fields = {}
    pos = 256
    for name, width in (("label", 16), ("transducer", 80), ("unit", 8), ("pmin", 8), ("pmax", 8),
                        ("dmin", 8), ("dmax", 8), ("prefilter", 80), ("spr", 8), ("reserved", 32)):
        fields[name] = [data[pos + i * width:pos + (i + 1) * width].decode("ascii").strip() for i in range(ns)]
        pos += width * ns
    signals = []
    for i in range(ns):
        signals.append({
            "label": fields["label"][i], "unit": fields["unit"][i], "spr": int(fields["spr"][i]),
            "pmin": float(fields["pmin"][i]), "pmax": float(fields["pmax"][i]),
            "dmin": int(fields["dmin"][i]), "dmax": int(fields["dmax"][i]), "samples": []})
    record_size = sum(s["spr"] for s in signals) * 2
    body = data[256 * (ns + 1):]
    if len(body) != records * record_size:
        raise ValueError("file holds %d bytes of data, the header says %d" % (len(body), records * record_size))
    for r in range(records):
        offset = r * record_size
        for s in signals:
            count = s["spr"]
            s["samples"].extend(struct.unpack_from("<%dh" % count, body, offset))
            offset += 2 * count
    return records, duration, [s for s in signals if s["label"] != "EDF Annotations"]


def read_recording(folder):
    with open(os.path.join(folder, "Signal.time"), "rb") as f:
        raw = f.read()[512:]
    seconds = [struct.unpack_from("<i", raw, 8 * i)[0] for i in range(len(raw) // 8)]
    channels = []
    n = 1
    while os.path.exists(os.path.join(folder, "Signal%d.dat" % n)):
        with open(os.path.join(folder, "Signal%d.dat" % n), "rb") as f:
            raw = f.read()
        device, = struct.unpack_from("<i", raw, 20)
        code, = struct.unpack_from("<I", raw, 96)
        rate, = struct.unpack_from("<H", raw, 100)
        coef, zoom = struct.unpack_from("<dd", raw, 104)
        body = raw[512:]
        channels.append({"device": device, "code": code, "rate": rate, "coef": coef, "zoom": zoom,
                         "samples": struct.unpack("<%dH" % (len(body) // 2), body[:len(body) // 2 * 2])})
        n += 1
    return seconds, channels


def compare(edf_path, folder):
    records, duration, signals = read_edf(edf_path)
    seconds, channels = read_recording(folder)
    offered = [c for c in channels if c["code"] not in (30, 32)]
    if duration != 1.0 or len(signals) != len(offered):
        print("mismatch: %d signals of %g-s records for %d offered channels" % (len(signals), duration, len(offered)))
        return False
    position_of = {}
    for p, s in enumerate(seconds):
        position_of.setdefault(s, p)
    ok = True
    for s, c in zip(signals, offered):
        rate = c["rate"]
        if s["spr"] != rate:
            print("channel %d: %d samples per record, rate %d" % (c["code"], s["spr"], rate))
            ok = False
            continue
        step = (s["pmax"] - s["pmin"]) / (s["dmax"] - s["dmin"])
        offset = s["pmax"] / step - s["dmax"]
        factor = c["zoom"] * c["coef"]
        if factor <= 1e-10:
            factor = 1.0
        scaled = (c["device"] >> 16) == 6 and rate != 1
        low, high = step * (offset + s["dmin"]), step * (offset + s["dmax"])
        edf = s["samples"]
        stored_all = c["samples"]
        worst = 0.0
        for j in range(records):
            position = position_of.get(j + SKIP_SECONDS)
            got = edf[j * rate:(j + 1) * rate]
            if position is None:
                expected = [0.0] * rate
            else:
                stored = stored_all[position * rate:(position + 1) * rate]
                expected = [(v - 32768) * factor for v in stored] if scaled else stored
            worst = max(worst, max(abs(step * (offset + d) - min(max(e, low), high)) for d, e in zip(got, expected)))
        worst /= step
        good = worst <= 0.5 + 1e-6
        ok = ok and good
        print("channel %d %s: %d samples, worst difference %.3f steps %s" %
              (c["code"], s["label"], records * rate, worst, "ok" if good else "MISMATCH"))
    return ok


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1].startswith("-"):
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(0 if compare(sys.argv[1], sys.argv[2]) else 1)
