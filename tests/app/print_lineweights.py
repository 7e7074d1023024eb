# Writes the drawing the lineweight print test prints, with ezdxf (an independent writer):
# LWDISPLAY on, in a 100 x 100 square, a vertical line of colour 1 at x = 20 with a lineweight of
# 2.00 mm, the same line at x = 80 with a lineweight of 0.00 mm (a hair line), and a hair line
# along the bottom that holds the extents.
# Usage: python3 print_lineweights.py OUT.dxf
import sys

import ezdxf

doc = ezdxf.new("R2000")
doc.header["$LWDISPLAY"] = 1
doc.header["$EXTMIN"] = (0, 0, 0)
doc.header["$EXTMAX"] = (100, 100, 0)
msp = doc.modelspace()
msp.add_line((20, 10), (20, 100), dxfattribs={"color": 1, "lineweight": 200})
msp.add_line((80, 10), (80, 100), dxfattribs={"color": 1, "lineweight": 0})
msp.add_line((0, 0), (100, 0), dxfattribs={"color": 1, "lineweight": 0})
doc.saveas(sys.argv[1])
