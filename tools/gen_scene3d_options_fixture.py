#!/usr/bin/env python3
"""The stored form of the default 3D display options, written from the file-format description
alone (not by the program), as a hex fixture: tests/data/density3d/default_optscene3d.hex.

Layout: every object is Double version, Double minimum compatible version, then its fields;
a nested object is an Int64 byte count followed by its own blob; integers and colours Int32,
Booleans one byte, strings Int32 byte count + bytes, fonts a 52-byte record.
"""
import os
import struct


def i32(v): return struct.pack("<i", v)
def f64(v): return struct.pack("<d", v)
def f32(v): return struct.pack("<f", v)
def b(v): return b"\x01" if v else b"\x00"
def s(v): return i32(len(v)) + v.encode("cp1252")
def blob(ver, minv, payload): return f64(ver) + f64(minv) + payload
def nested(data): return struct.pack("<q", len(data)) + data


def font(name="DejaVu Sans", height=-12, color=0, size=9, style=0, pitch=0, charset=1):
    nb = name.encode("cp1252")
    rec = bytes([len(nb)]) + nb + b"\x00" * (31 - len(nb))  # short string in 32 bytes
    rec += b"\x00" * 4
    rec += i32(height) + i32(color) + i32(size) + bytes([style, pitch, charset, 0])
    assert len(rec) == 52
    return rec


material = blob(1.6, 1.6, i32(-1) + s("X") + s("X") + f64(1.5) + f64(1.5) + i32(0x00008000))
material_list = blob(1.7, 1.7, i32(0))
materials = blob(1.6, 1.6, nested(material) + nested(material_list))
atoms = blob(1.6, 1.6,
             i32(0x00008000) + b(True) + font() + b(True) + f64(2.0) + b(True) + b(True) +
             i32(0) + i32(0) +  # Style, ColorStyle
             f64(3.0) + i32(0) + f64(0.2) + i32(0) + f64(10.0) + i32(24) + nested(materials))
bonds = blob(1.6, 1.6, i32(0x00C0C0C0) + f64(0.07) + b(True) + b(True) + i32(0) + i32(0) + i32(24))
workarea = blob(1.6, 1.6, i32(0x00F0CAA6))
surface = blob(0.0, 0.0, i32(0x000000FF) + i32(0x00FF0000) + f64(0.5) + i32(0))
axis = blob(1.6, 1.6, f64(5.0) + b(False) + b(True) + i32(0x000000FF) + i32(0x00008000) + i32(0x00FF0000) +
            f64(0.05) + i32(0))
top = blob(1.8, 1.7,
           nested(atoms) + nested(bonds) + nested(workarea) + nested(surface) + nested(axis) +
           f64(0.6) + f64(0.7) + f64(0.25) +
           f32(0.1) * 3 + f32(0.5) + f32(0.3) * 3 + f32(0.5) + f32(1.0) * 4 + f32(0.1) * 3 + f32(1.0) +
           f32(100.0) + b(True) + b(False))

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
path = os.path.join(root, "tests", "data", "density3d", "default_optscene3d.hex")
with open(path, "w") as fh:
    hx = top.hex().upper()
    for i in range(0, len(hx), 64):
        fh.write(hx[i:i + 64] + "\n")
print(len(top), "bytes ->", path)
