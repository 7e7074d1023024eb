#!/usr/bin/env python3
"""The frozen layers of paper-space viewports, as an independent reader (Debian's python3-ezdxf,
run as a program) makes and reads them.

  make PATH      writes an R2000 drawing: layers A, B and C, and on layout "Layout1" a viewport
                 of id 2 with A and C frozen and one of id 3 with none frozen
  read PATH...   prints "FILE path", then "VIEWPORT layer layer ..." per paper-space viewport in
                 file order (layer names upper-cased, sorted), or "ERROR text"

Exit status 77 when ezdxf is not installed."""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)


def make(path):
    doc = ezdxf.new("R2000")
    for name in ("A", "B", "C"):
        doc.layers.add(name)
    layout = doc.layout("Layout1")
    frozen = layout.add_viewport(center=(5, 5), size=(4, 4), view_center_point=(0, 0),
                                 view_height=10)
    frozen.frozen_layers = ["A", "C"]
    layout.add_viewport(center=(12, 5), size=(4, 4), view_center_point=(0, 0), view_height=10)
    layout.add_line((0, 0), (1, 1))
    doc.modelspace().add_line((0, 0), (10, 10), dxfattribs={"layer": "A"})
    doc.saveas(path)


def read(path):
    print("FILE %s" % path)
    try:
        doc = ezdxf.readfile(path)
    except Exception as error:  # what the reader says is the test's message
        print("ERROR %s: %s" % (type(error).__name__, str(error).replace("\n", " ")))
        return
    for layout in doc.layouts:
        if layout.name == "Model":
            continue
        for vp in layout.query("VIEWPORT"):
            names = sorted(n.upper() for n in vp.frozen_layers)
            print(" ".join(["VIEWPORT"] + names))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        for p in sys.argv[2:]:
            read(p)
