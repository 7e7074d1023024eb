# Writes the drawings the printing tests print, with ezdxf (an independent writer).
# Usage: python3 print_drawings.py KIND OUT.dxf
#   lineweights: LWDISPLAY on, in a 100 x 100 square, a vertical line of colour 1 at x = 20 with a
#     lineweight of 2.00 mm, the same line at x = 80 with a lineweight of 0.00 mm (a hair line),
#     and a hair line along the bottom that holds the extents.
#   stacked_fills: 400 zones of a plan, each a solid hatch of 400 x 280 down to 240 x 168 about the
#     same centre, the largest first, yellow and cyan in turns, and over them, last, the black
#     title "WHOLE" 40 high at the middle and a black solid of 40 x 30 below it.
#   layout: an AC1015 drawing that opens in model space: a sheet's frame of 400 x 280 with its
#     diagonals, and a paper-space layout whose viewport shows it.
import sys

import ezdxf

kind, out = sys.argv[1], sys.argv[2]
doc = ezdxf.new("R2000")
msp = doc.modelspace()
if kind == "lineweights":
    doc.header["$LWDISPLAY"] = 1
    doc.header["$EXTMIN"] = (0, 0, 0)
    doc.header["$EXTMAX"] = (100, 100, 0)
    msp.add_line((20, 10), (20, 100), dxfattribs={"color": 1, "lineweight": 200})
    msp.add_line((80, 10), (80, 100), dxfattribs={"color": 1, "lineweight": 0})
    msp.add_line((0, 0), (100, 0), dxfattribs={"color": 1, "lineweight": 0})
elif kind == "layout":
    doc.header["$EXTMIN"] = (0, 0, 0)
    doc.header["$EXTMAX"] = (400, 280, 0)
    corners = [(0, 0), (400, 0), (400, 280), (0, 280)]
    for a, b in zip(corners, corners[1:] + corners[:1]):
        msp.add_line(a, b)
    msp.add_line((0, 0), (400, 280))
    msp.add_line((0, 280), (400, 0))
    layout = doc.layouts.get("Layout1")
    layout.page_setup(size=(420, 297), margins=(0, 0, 0, 0), units="mm")
    layout.add_viewport(center=(210, 148.5), size=(400, 280), view_center_point=(200, 140), view_height=280)
    layout.add_lwpolyline([(5, 5), (415, 5), (415, 292), (5, 292)], close=True)
    doc.header["$TILEMODE"] = 1
elif kind == "stacked_fills":
    doc.header["$EXTMIN"] = (0, 0, 0)
    doc.header["$EXTMAX"] = (400, 280, 0)
    for i in range(400):
        k = 1 - 0.001 * i
        w, h = 200 * k, 140 * k
        hatch = msp.add_hatch(color=2 if i % 2 == 0 else 4)
        hatch.paths.add_polyline_path([(200 - w, 140 - h), (200 + w, 140 - h), (200 + w, 140 + h), (200 - w, 140 + h)])
    msp.add_text("WHOLE", dxfattribs={"color": 7, "height": 40, "insert": (110, 120)})
    msp.add_solid([(180, 70), (220, 70), (180, 100), (220, 100)], dxfattribs={"color": 7})
else:
    sys.exit("unknown kind " + kind)
doc.saveas(out)
