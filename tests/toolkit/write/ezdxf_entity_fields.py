#!/usr/bin/env python3
"""Prints the fields of every model-space entity of a DXF file as an independent reader (Debian's
python3-ezdxf, run as a program) reads them, one entity a line, in file order:

  KIND name=value name=value ...

Reals are printed with 6 decimals, points as (x,y,z); "ERROR text" when the file is not read.
Exit status 77 when ezdxf is not installed."""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)


def num(v):
    s = "%.6f" % v
    return "0.000000" if s == "-0.000000" else s


def pt(p):
    return "(" + ",".join(num(c) for c in tuple(p)[:3]) + ")"


FIELDS = {
    "LINE": ["start", "end", "thickness"],
    "POINT": ["location"],
    "CIRCLE": ["center", "radius"],
    "ARC": ["center", "radius", "start_angle", "end_angle"],
    "TEXT": ["insert", "height", "rotation", "text"],
    "SOLID": ["vtx0", "vtx1", "vtx2", "vtx3"],
    "TRACE": ["vtx0", "vtx1", "vtx2", "vtx3"],
    "3DFACE": ["vtx0", "vtx1", "vtx2", "vtx3", "invisible"],
    "INSERT": ["name", "insert", "xscale", "yscale", "rotation"],
    "ELLIPSE": ["center", "major_axis", "ratio", "start_param", "end_param"],
    "RAY": ["start", "unit_vector"],
    "XLINE": ["start", "unit_vector"],
    "MTEXT": ["insert", "char_height", "width", "attachment_point"],
    "TOLERANCE": ["insert", "content"],
    "POLYLINE": ["flags"],
    "LWPOLYLINE": ["flags"],
    "SPLINE": ["degree", "flags"],
    "LEADER": [],
}


def value(v):
    if isinstance(v, (int,)) and not isinstance(v, bool):
        return str(v)
    if isinstance(v, float):
        return num(v)
    if isinstance(v, str):
        return v.replace(" ", "_")
    try:
        return pt(v)
    except TypeError:
        return str(v)


def main(path):
    try:
        doc = ezdxf.readfile(path)
    except Exception as error:  # what the reader says is the test's message
        print("ERROR %s: %s" % (type(error).__name__, str(error).replace("\n", " ")))
        return
    for e in doc.modelspace():
        kind = e.dxftype()
        items = [kind]
        for name in FIELDS.get(kind, []):
            items.append("%s=%s" % (name, value(e.dxf.get(name))))
        if kind == "POLYLINE":
            items.append("vertices=" + "".join(
                pt(v.dxf.location) + "b" + num(v.dxf.bulge) for v in e.vertices))
        elif kind == "LWPOLYLINE":
            items.append("points=" + "".join(
                "(%s,%s,%s)" % (num(x), num(y), num(b)) for x, y, _, _, b in e.get_points()))
        elif kind == "SPLINE":
            items.append("control=" + "".join(pt(p) for p in e.control_points))
            items.append("knots=" + ",".join(num(k) for k in e.knots))
        elif kind == "LEADER":
            items.append("vertices=" + "".join(pt(p) for p in e.vertices))
        elif kind == "MTEXT":
            items.append("text=" + e.text.replace(" ", "_"))
        print(" ".join(items))


if __name__ == "__main__":
    main(sys.argv[1])
