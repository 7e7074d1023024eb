#!/usr/bin/python3
# Seed drawings for the DXF, DWG-writer and regeneration fuzz targets, made by another program
# (Debian's python3-ezdxf): one drawing per entity kind in every release ezdxf writes, text and
# binary, plus one drawing that holds them all. Written into the folder given; never kept in the
# repository. Usage: fuzz_seed_drawings.py FOLDER
import os
import sys

import ezdxf
from ezdxf.math import Vec3

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def lines(msp):
    msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "L1", "color": 1})
    msp.add_line((0, 0, 2), (3, 4, 5), dxfattribs={"thickness": 2, "extrusion": (0, 0.6, 0.8)})


def curves(msp, doc):
    msp.add_circle((5, 5), 3, dxfattribs={"color": 200})
    msp.add_arc((0, 0), 4, 10, 250)
    if doc.dxfversion <= "AC1009":
        return
    msp.add_ellipse((0, 0), major_axis=(5, 1), ratio=0.4, start_param=0.3, end_param=5.0)
    msp.add_spline([(0, 0), (2, 3), (5, -1), (7, 4)])


def polylines(msp, doc):
    if doc.dxfversion > "AC1009":
        msp.add_lwpolyline([(0, 0, 0.5, 0.5, 1), (5, 0), (5, 5, 0, 0, -0.4)], format="xyseb", close=True)
    msp.add_polyline2d([(0, 0), (3, 1), (6, 0)], dxfattribs={"flags": 0})
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    mesh = msp.add_polymesh((3, 3))
    for m in range(3):
        for n in range(3):
            mesh.set_mesh_vertex((m, n), (m, n, (m * n) % 2))
    face = msp.add_polyface()
    face.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])


def solids(msp):
    msp.add_solid([(0, 0), (4, 0), (0, 4), (4, 4)])
    msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 1), (1, 1, 0), (0, 1, 1)])
    msp.add_point((3, 3))


def texts(msp, doc):
    doc.styles.new("TT", dxfattribs={"font": "DejaVuSans.ttf"})
    doc.styles.new("SHX", dxfattribs={"font": "txt.shx"})
    msp.add_text("Plain %%c %%d %%p", dxfattribs={"height": 2, "style": "SHX"}).set_placement((0, 0))
    msp.add_text("Right", dxfattribs={"height": 1, "style": "TT", "rotation": 30}).set_placement(
        (5, 5), align=ezdxf.enums.TextEntityAlignment.MIDDLE_RIGHT)
    if doc.dxfversion > "AC1009":
        msp.add_mtext("Para {\\C1;red} \\Pnext  \\P}", dxfattribs={"char_height": 1.5, "width": 20})


def blocks(msp, doc):
    b = doc.blocks.new("BLK")
    b.add_line((0, 0), (1, 1))
    b.add_attdef("TAG", (0, 0), dxfattribs={"height": 0.5})
    ref = msp.add_blockref("BLK", (5, 5), dxfattribs={"xscale": 2, "rotation": 45})
    ref.add_attrib("TAG", "value", (5, 5))
    inner = doc.blocks.new("NEST")
    inner.add_blockref("BLK", (0, 0))
    msp.add_blockref("NEST", (10, 10))


def hatches(msp, doc):
    if doc.dxfversion <= "AC1009":
        return
    h = msp.add_hatch(color=3)
    h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    h.set_pattern_fill("ANSI31", scale=0.5)
    s = msp.add_hatch(color=5)
    s.paths.add_polyline_path([(20, 0), (30, 0), (25, 8)], is_closed=True)


def dimensions(msp, doc):
    msp.add_linear_dim(base=(0, 3), p1=(0, 0), p2=(5, 0)).render()
    msp.add_aligned_dim(p1=(0, 0), p2=(4, 4), distance=1).render()
    msp.add_radius_dim(center=(10, 10), radius=3, angle=45).render()
    msp.add_diameter_dim(center=(20, 10), radius=3, angle=30).render()
    msp.add_angular_dim_2l(base=(5, 5), line1=((0, 0), (5, 0)), line2=((0, 0), (0, 5))).render()


def others(msp, doc):
    if doc.dxfversion <= "AC1009":
        return
    msp.add_xline((0, 0), (1, 1))
    msp.add_ray((0, 0), (1, -1))
    msp.add_leader([(0, 0), (2, 2), (4, 2)])
    img = doc.add_image_def(filename="scan.tif", size_in_pixel=(640, 480))
    msp.add_image(img, insert=(0, 0), size_in_units=(6.4, 4.8))
    tol = msp.new_entity("TOLERANCE", dxfattribs={"dimstyle": "Standard", "insert": (0, 0)})
    tol.dxf.content = "{\\Fgdt;j}%%v0.1"


def viewports(msp, doc):
    layout = doc.layouts.new("Sheet")
    layout.add_viewport(center=(100, 100), size=(150, 100), view_center_point=(5, 5), view_height=20)
    layout.add_line((0, 0), (200, 150))


def linetypes(msp, doc):
    doc.linetypes.add("DASHDOTX", [2.0, 1.0, -0.5, 0.0, -0.5], description="_ . _")
    doc.layers.add("DASHED", color=42, linetype="DASHDOTX")
    msp.add_line((0, 0), (20, 0), dxfattribs={"layer": "DASHED", "ltscale": 0.5})
    msp.add_circle((0, 0), 5, dxfattribs={"linetype": "DASHDOTX", "color": 130})


KINDS = {
    "lines": lambda m, d: lines(m),
    "curves": curves,
    "polylines": polylines,
    "solids": lambda m, d: solids(m),
    "texts": texts,
    "blocks": blocks,
    "hatches": hatches,
    "dimensions": dimensions,
    "others": others,
    "viewports": viewports,
    "linetypes": linetypes,
}
RELEASES = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]

written = 0
for release in RELEASES:
    for kind, make in list(KINDS.items()) + [("all", None)]:
        doc = ezdxf.new(release)
        msp = doc.modelspace()
        try:
            if make is None:
                for k in KINDS.values():
                    k(msp, doc)
            else:
                make(msp, doc)
        except Exception as e:  # a kind this release cannot hold
            print(f"{release} {kind}: {e}", file=sys.stderr)
            continue
        for binary in (False, True):
            name = f"{release}_{kind}{'_bin' if binary else ''}.dxf"
            doc.saveas(os.path.join(out, name), fmt="bin" if binary else "asc")
            written += 1
print(f"{written} drawings in {out}")
