#!/usr/bin/env python3
"""Writes the small survey logs the window tests open (run once; the outputs are checked in)."""
import math
import random


def ddmm(degrees):
    whole = int(degrees)
    return f"{whole * 100 + (degrees - whole) * 60:.4f}"


def write_log(path, components, samples, seed, direction=0):
    rnd = random.Random(seed)
    lines = [f"Zelvane survey {path} profile 7"]
    offsets = []
    for k in range(12):
        offsets += [str(-55 + 10 * k), str(20 if k % 2 else 0)]
    lines.append(";".join(["7", "2.5", str(direction)] + offsets))
    names = ["Hx", "Hy", "Hz"] if components == 3 else ["H", "dH"]
    captions = ["Latitude,N", "Longitude,E", "Enc"]
    for k in range(12):
        captions += [f"{n}{k + 1}" for n in names]
    lines.append(";".join(captions))
    lines.append("time;sats;hdop")
    base = [15000, 2100, 48600] if components == 3 else [51200, 40]
    for i in range(samples):
        lat = 55.5 + 0.00002 * i
        lon = 37.17 + 0.00003 * i + 0.000002 * i * i  # a gently curving track
        fix = not (i in (0, 1) or i % 9 == 5)  # no fix at the start and now and then
        row = [ddmm(lat) if fix else "0", ddmm(lon) if fix else "0", str(40 * i)]
        for k in range(12):
            missing = (i + k) % 17 == 3
            for c in range(components):
                value = base[c] + int(300 * math.sin(0.2 * i + k)) + rnd.randint(-20, 20)
                row.append("0" if missing else str(value))
        lines.append(";".join(row))
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


write_log("run3c.csv", 3, 34, 1)
write_log("rungrad.csv", 2, 34, 2)
write_log("second3c.csv", 3, 12, 3, direction=1)
write_log("secondgrad.csv", 2, 12, 4, direction=1)
with open("empty.csv", "w", newline="") as f:
    f.write("only a title\r\n7;2.5;0\r\n")
with open("malformed.csv", "w", newline="") as f:
    f.write("title\r\n7;2.5;0\r\nLatitude,N;Longitude,E\r\nskipped\r\n5530.1;3710.2;0\r\n")
