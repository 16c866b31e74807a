#!/usr/bin/env python3
"""Two live recordings of one stream, sample by sample, outside the losses.

compare-recordings.py CLEAN FAULTED CLEAN_FIRST FAULTED_FIRST BEFORE AFTER [SETTLE]

CLEAN and FAULTED are PC_RawData folders; *_FIRST the stream second of each
recording's first second. The losses are the filled stretches of FAULTED
(Signal.fill: "first count" in its seconds), widened by BEFORE seconds before
and AFTER seconds after. Every channel of CLEAN must be in FAULTED and equal
to it at every other moment both hold, but that within SETTLE seconds after
a widened loss (default 0) a second may differ by an offset of at most
MAX_OFFSET steps that moves by at most one step from sample to sample: the
recorder path's DC removal starting again after a long loss, which may take
the rest of the night to meet the clean night's baseline, moves a whole
waveform, never a sample of it. One line per channel; exit 1 when one differs.
"""
import glob
import struct
import sys

MAX_OFFSET = 16


def offset_only(x, y):
    """Whether two seconds of samples differ by a small offset that moves a step at a time."""
    n = len(x) // 2
    d = [b - a for a, b in zip(struct.unpack('<%dH' % n, x), struct.unpack('<%dH' % n, y))]
    return all(abs(v) <= MAX_OFFSET for v in d) and all(abs(v - u) <= 1 for u, v in zip(d, d[1:]))


def channels(folder):
    out = {}
    for name in glob.glob(folder + '/*.dat'):
        data = open(name, 'rb').read()
        code, rate = struct.unpack_from('<I', data, 96)[0], struct.unpack_from('<H', data, 100)[0]
        out[code] = (rate, data[512:])
    return out


def main():
    clean, faulted = sys.argv[1], sys.argv[2]
    first_clean, first_faulted = int(sys.argv[3]), int(sys.argv[4])
    before, after = float(sys.argv[5]), float(sys.argv[6])
    settle = float(sys.argv[7]) if len(sys.argv) > 7 else 0.0
    losses = []
    for line in open(faulted + '/Signal.fill'):
        first, count = (int(x) for x in line.split())
        losses.append((first_faulted + first - before, first_faulted + first + count + after))
    settling = [(hi, hi + settle) for _, hi in losses]
    reference, other = channels(clean), channels(faulted)
    bad = 0
    for code in sorted(reference):
        if code not in other:
            print(f'channel {code} missing')
            bad += 1
            continue
        rate, a = reference[code]
        b = other[code][1]
        # Sample j of FAULTED lies where sample j + shift of CLEAN does.
        shift = (first_faulted - first_clean) * rate
        stretches, at = [], 0
        for lo, hi in sorted(losses):
            stretches.append((at, max(at, int(lo - first_faulted) * rate)))
            at = max(at, int(hi - first_faulted + 1) * rate)
        stretches.append((at, len(b) // 2))
        compared = differ = offset = 0
        for lo, hi in stretches:
            lo, hi = max(lo, -shift, 0), min(hi, len(a) // 2 - shift, len(b) // 2)
            if hi <= lo:
                continue
            compared += hi - lo
            if a[2 * (lo + shift):2 * (hi + shift)] == b[2 * lo:2 * hi]:
                continue
            for j in range(lo, hi, rate):
                k = min(j + rate, hi)
                x, y = a[2 * (j + shift):2 * (k + shift)], b[2 * j:2 * k]
                if x == y:
                    continue
                second = first_faulted + j / rate
                if any(s <= second < e for s, e in settling) and offset_only(x, y):
                    offset += 1
                    continue
                differ += sum(1 for i in range(0, len(x), 2) if x[i:i + 2] != y[i:i + 2])
        print(f'channel {code} rate {rate} compared {compared} differ {differ}' +
              (f' offset while settling {offset} s' if offset else ''))
        bad += 1 if differ or not compared else 0
    print('losses (stream seconds):', ', '.join(f'{lo:g}-{hi:g}' for lo, hi in losses))
    return 1 if bad else 0


sys.exit(main())
