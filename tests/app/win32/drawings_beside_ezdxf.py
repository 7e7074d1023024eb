#!/usr/bin/python3
"""Small drawings written with ezdxf for the tests of what the program shows (BesideEzdxfTest),
and the pictures ezdxf's drawing add-on makes of them, to set the program's beside.

  drawings_beside_ezdxf.py write DIR      writes NAME.dxf for every drawing below and, for those
                                          the add-on draws as the data say, NAME.ref.png; then
                                          DIR/written
  drawings_beside_ezdxf.py measure DIR    for every NAME.ours.png of DIR with its NAME.ref.png,
                                          one line "NAME DIFF MISSED EXTRA" (percent, measured as
                                          scripts/picture_study.py measures) into DIR/measures.txt
                                          and NAME.side.png (ours | reference | overlay); then
                                          DIR/measured
  drawings_beside_ezdxf.py cover DIR      for every NAME.KIND.png of DIR (KIND ours or print) of
                                          the drawings of dense patterns, with its NAME.ref.png:
                                          one line "NAME KIND CELLS" into DIR/covers.txt, CELLS
                                          the cells of a grid over the ink's box with ink in one
                                          picture and none in the other; then DIR/covered

Runs under Debian's /usr/bin/python3 with python3-ezdxf and python3-matplotlib (which brings numpy
and PIL). The test starts it through Wine's start.exe /unix and waits for the marker file.
"""
import binascii
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))


def _new(version="R2018"):
    import ezdxf
    doc = ezdxf.new(version)
    return doc, doc.modelspace()


# ---------------------------------------------------------------- proxy graphics

def _proxy_graphics():
    """Proxy graphics of a 10 x 10 square with a diagonal: two polylines (primitive 6)."""
    def polyline(points):
        body = struct.pack("<I", len(points)) + b"".join(struct.pack("<3d", x, y, 0.0) for x, y in points)
        return struct.pack("<II", 8 + len(body), 6) + body
    prims = [polyline([(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]), polyline([(0, 0), (10, 10)])]
    data = b"".join(prims)
    return struct.pack("<II", 8 + len(data), len(prims)) + data


def _with_proxy_entity(path, count_code):
    """A release 2018 drawing of one line and an entity of a class no reader knows, whose proxy
    graphics follow a byte count in group count_code (92, or 160 as later releases write it).
    ezdxf writes no graphics of its own entities: the entity is set into the file's text."""
    doc, msp = _new()
    msp.add_line((-5, -5), (-5, 15))
    doc.saveas(path)
    blob = _proxy_graphics()
    text = binascii.hexlify(blob).decode().upper()
    tags = ["0", "VV_BOX", "5", "2F0", "330", msp.layout_key, "100", "AcDbEntity", "8", "0",
            str(count_code), str(len(blob))]
    for i in range(0, len(text), 254):
        tags += ["310", text[i:i + 254]]
    tags += ["100", "VvDbBox", "70", "1"]
    marker = "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n"
    content = open(path).read()
    assert marker in content
    entity = "".join("%3s\n%s\n" % (tags[i], tags[i + 1]) for i in range(0, len(tags), 2))
    open(path, "w").write(content.replace(marker, entity + marker, 1))


# ---------------------------------------------------------------- hatches

def _frame(msp, x0, y0, x1, y1):
    """A frame about the drawing: the paper, not a fill, is then the picture's background."""
    msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)


def _hatch_spline_side(path, spline_last):
    """A 10 x 10 square filled solid whose right side is a 4-point spline edge without fit
    points (ezdxf writes "97 0" for them), the other sides line edges; the spline edge comes
    second of the four, or last."""
    doc, msp = _new()
    _frame(msp, -10, -10, 25, 20)
    hatch = msp.add_hatch(color=1)
    edges = hatch.paths.add_edge_path()

    def spline():
        edges.add_spline(control_points=[(10, 0), (13, 3), (13, 7), (10, 10)],
                         knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)
    if spline_last:
        edges.add_line((10, 10), (0, 10))
        edges.add_line((0, 10), (0, 0))
        edges.add_line((0, 0), (10, 0))
        spline()
    else:
        edges.add_line((0, 0), (10, 0))
        spline()
        edges.add_line((10, 10), (0, 10))
        edges.add_line((0, 10), (0, 0))
    doc.saveas(path)


def _hatch_ellipse_edge(path):
    """A rectangle under an arch of a flat ellipse (axis 10, ratio 0.3), filled solid: an
    elliptic edge from 30 to 150 degrees, and line edges from its ends down to y -5 and across,
    between the points those angles give (x about 4.6 on either side; the ellipse parameters of
    the same numbers would put the ends at x 8.7)."""
    doc, msp = _new()
    _frame(msp, -12, -8, 12, 6)
    hatch = msp.add_hatch(color=5)
    edges = hatch.paths.add_edge_path()
    edge = edges.add_ellipse((0, 0), major_axis=(10, 0), ratio=0.3, start_angle=30, end_angle=150,
                             ccw=True)
    t = edge.construction_tool()
    start, end = t.start_point, t.end_point
    edges.add_line((end.x, end.y), (end.x, -5))
    edges.add_line((end.x, -5), (start.x, -5))
    edges.add_line((start.x, -5), (start.x, start.y))
    doc.saveas(path)


# ---------------------------------------------------------------- attributes, texts, marks

def _constant_attribute(path):
    """A block with a frame and a constant attribute definition (tag "T", value "CONSTANT"),
    inserted once: the insertion shows the value."""
    doc, msp = _new()
    block = doc.blocks.new("TAGGED")
    block.add_lwpolyline([(0, 0), (40, 0), (40, 10), (0, 10)], close=True)
    block.add_attdef("T", (2, 2), dxfattribs={"height": 5, "flags": 2, "style": "TXT"})
    block.query("ATTDEF")[0].dxf.text = "CONSTANT"
    doc.styles.add("TXT", font="DejaVuSans.ttf")
    msp.add_blockref("TAGGED", (0, 0))
    doc.saveas(path)


def _vertical_styles(doc):
    vttf = doc.styles.add("VTTF", font="DejaVuSans.ttf")
    vttf.dxf.flags = 4
    vshx = doc.styles.add("VSHX", font="txt.shx")
    vshx.dxf.flags = 4


def _vertical_truetype_text(path):
    """TEXT in a vertical style whose font is TrueType: the face has no vertical form, and the
    text runs along its line."""
    doc, msp = _new()
    _vertical_styles(doc)
    msp.add_text("VERTICAL", dxfattribs={"style": "VTTF", "height": 5, "insert": (0, 0)})
    doc.saveas(path)


def _vertical_texts(path):
    """Frame (-50, -10)-(50, 110); in a vertical shape-font style: an aligned TEXT "ABCD" from
    (-30, 100) down to (-30, 0), a fit TEXT "ABCD" of height 4 from (5, 100) down to (5, 0),
    and an MTEXT "ABCD" in the vertical TrueType style at (30, 100), height 5."""
    doc, msp = _new()
    _vertical_styles(doc)
    _frame(msp, -50, -10, 50, 110)
    for x, align in ((-30, 3), (5, 5)):
        msp.add_text("ABCD", dxfattribs={"style": "VSHX", "height": 4, "insert": (x, 100),
                                         "align_point": (x, 0), "halign": align})
    msp.add_mtext("ABCD", dxfattribs={"style": "VTTF", "char_height": 5, "insert": (30, 100),
                                      "attachment_point": 1})
    doc.saveas(path)


def _relative_points(path):
    """Two lines and four points whose marks are sized relative to the view (PDSIZE -5), and no
    extents in the header: the lines span the drawing."""
    doc, msp = _new()
    doc.header["$PDMODE"] = 3
    doc.header["$PDSIZE"] = -5
    msp.add_line((0, 0), (100, 0))
    msp.add_line((0, 60), (100, 60))
    for p in ((10, 30), (40, 30), (60, 30), (90, 30)):
        msp.add_point(p)
    doc.saveas(path)


def _dimension_without_graphics(path):
    """A frame far from the origin and a linear dimension whose block is empty."""
    doc, msp = _new()
    msp.add_lwpolyline([(100, 100), (200, 100), (200, 160), (100, 160)], close=True)
    dim = msp.add_linear_dim(base=(150, 150), p1=(110, 120), p2=(190, 120))
    dim.render()
    block = doc.blocks.get(dim.dimension.dxf.geometry)
    for e in list(block):
        block.delete_entity(e)
    dim.dimension.dxf.defpoint = (0, 0)
    doc.saveas(path)


def _empty_dimension(path, version, form):
    """A frame (1000, 1000)-(1200, 1100), far from the origin, and a linear dimension inside it
    whose definition point is the origin and whose block draws nothing: the block is empty
    ("empty"), holds only the definition points on layer DEFPOINTS ("points"), is not named by
    the dimension ("unnamed") or is named but missing from the BLOCKS section ("missing")."""
    import re
    doc, msp = _new(version)
    corners = [(1000, 1000), (1200, 1000), (1200, 1100), (1000, 1100)]
    if version == "R12":
        msp.add_polyline2d(corners, close=True)
    else:
        msp.add_lwpolyline(corners, close=True)
    dim = msp.add_linear_dim(base=(1100, 1080), p1=(1020, 1050), p2=(1180, 1050))
    dim.render()
    name = dim.dimension.dxf.geometry
    block = doc.blocks.get(name)
    for e in list(block):
        block.delete_entity(e)
    if form == "points":
        for p in ((1020, 1050), (1180, 1050), (1100, 1080)):
            block.add_point(p, dxfattribs={"layer": "DEFPOINTS"})
    dim.dimension.dxf.defpoint = (0, 0)
    doc.saveas(path)
    if form in ("unnamed", "missing"):
        text = open(path).read()
        if form == "unnamed":
            at = text.index("\nDIMENSION\n")
            cut = text.index("\n  2\n%s\n" % name, at)
            text = text[:cut] + text[cut + len("\n  2\n" + name):]
        else:
            found = re.search(r"\n  0\nBLOCK\n(?:(?!\n  0\n).)*?\n  2\n%s\n.*?\n  0\nENDBLK\n(?:(?!\n  0\n).)*"
                              % re.escape(name), text, re.S)
            text = text[:found.start()] + text[found.end():]
        open(path, "w").write(text)


def _hatched_slabs(path):
    """Two metric slabs (millimetres) of 6000 x 2000, hatched at scale 1 with the standard
    concrete pattern (AR-CONC) over one hatched with sand (AR-SAND, dots alone), each outlined."""
    doc, msp = _new()
    doc.header["$MEASUREMENT"] = 1
    doc.header["$INSUNITS"] = 4
    for pattern, y0 in (("AR-CONC", 0), ("AR-SAND", -2500)):
        corners = [(0, y0), (6000, y0), (6000, y0 + 2000), (0, y0 + 2000)]
        hatch = msp.add_hatch(color=7)
        hatch.set_pattern_fill(pattern, scale=1)
        hatch.paths.add_polyline_path(corners, is_closed=True)
        msp.add_lwpolyline(corners, close=True)
    doc.saveas(path)


def _fine_patterns(path):
    """Two squares of 1,000 side by side hatched with patterns of pieces far below a pixel at the
    view, tens of thousands in each hatch: sand (AR-SAND, dots alone) at scale 0.2 (about 60,000
    dots) and bricks (BRICK, rows and joints) at scale 0.45 (about 60,000 joints, 600 rows)."""
    doc, msp = _new()
    for pattern, scale, x0 in (("AR-SAND", 0.2, 0), ("BRICK", 0.45, 1200)):
        corners = [(x0, 0), (x0 + 1000, 0), (x0 + 1000, 1000), (x0, 1000)]
        hatch = msp.add_hatch(color=7)
        hatch.set_pattern_fill(pattern, scale=scale)
        hatch.paths.add_polyline_path(corners, is_closed=True)
    doc.saveas(path)


EMPTY_DIMENSIONS = ["empty_dimension_%s_%s" % (v, f) for v in ("R12", "R2000")
                    for f in ("empty", "points", "unnamed", "missing")]


# The drawings: name, writer, whether ezdxf's add-on draws them as their data say.
DRAWINGS = [
    ("proxy_92", lambda p: _with_proxy_entity(p, 92), True),
    ("proxy_160", lambda p: _with_proxy_entity(p, 160), True),
    ("hatch_spline_second", lambda p: _hatch_spline_side(p, False), True),
    ("hatch_spline_last", lambda p: _hatch_spline_side(p, True), True),
    ("hatch_ellipse_edge", _hatch_ellipse_edge, True),
    ("constant_attribute", _constant_attribute, True),
    ("vertical_truetype_text", _vertical_truetype_text, True),
    ("vertical_texts", _vertical_texts, False),
    ("relative_points", _relative_points, False),
    ("hatched_slabs", _hatched_slabs, True),
    ("fine_patterns", _fine_patterns, True),
    ("dimension_without_graphics", _dimension_without_graphics, True),
] + [(n, (lambda v, f: lambda p: _empty_dimension(p, v, f))(*n.split("_")[2:]), False)
     for n in EMPTY_DIMENSIONS]


def draw_reference(dxf, png):
    import ezdxf
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    doc = ezdxf.readfile(dxf)
    fig = plt.figure()
    ax = fig.add_axes([0, 0, 1, 1])
    Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=True)
    fig.savefig(png, dpi=100)
    plt.close(fig)


def write(folder):
    os.makedirs(folder, exist_ok=True)
    for name, make, drawn in DRAWINGS:
        dxf = os.path.join(folder, name + ".dxf")
        make(dxf)
        if drawn:
            draw_reference(dxf, os.path.join(folder, name + ".ref.png"))
    open(os.path.join(folder, "written"), "w").write("\n".join(n for n, _, _ in DRAWINGS) + "\n")


def measure_all(folder):
    from picture_study import measure
    lines = []
    for name, _, drawn in DRAWINGS:
        ours = os.path.join(folder, name + ".ours.png")
        ref = os.path.join(folder, name + ".ref.png")
        if drawn and os.path.exists(ours) and os.path.exists(ref):
            diff, missed, extra, _ = measure(ours, ref, os.path.join(folder, name + ".side.png"))
            lines.append("%s %.2f %.2f %.2f" % (name, diff, missed, extra))
    open(os.path.join(folder, "measures.txt"), "w").write("\n".join(lines) + "\n")
    open(os.path.join(folder, "measured"), "w").write("done\n")


# The drawings of dense patterns, whose pictures are held beside ezdxf's by where they have ink:
# the two renderers draw lines and dots of other widths, so that only a region inked in one
# picture and bare in the other tells a part left out.
COVERED = ["hatched_slabs", "fine_patterns"]
GRID = 24


def _cells(path):
    """The share of ink in each cell of a grid over the box of the picture's ink, the paper's
    colour taken from its corner."""
    import numpy as np
    from PIL import Image
    a = np.asarray(Image.open(path).convert("RGB")).astype(np.int16)
    ink = np.abs(a - a[0, 0]).max(axis=2) > 40
    ys, xs = np.nonzero(ink)
    if len(xs) == 0:
        return None
    ink = ink[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    h, w = ink.shape
    return np.array([[ink[j * h // GRID:(j + 1) * h // GRID, i * w // GRID:(i + 1) * w // GRID].mean()
                      for i in range(GRID)] for j in range(GRID)])


def cover_all(folder):
    lines = []
    for name in COVERED:
        ref = _cells(os.path.join(folder, name + ".ref.png"))
        for kind in ("ours", "print"):
            path = os.path.join(folder, "%s.%s.png" % (name, kind))
            if ref is None or not os.path.exists(path):
                continue
            ours = _cells(path)
            cells = GRID * GRID if ours is None else int(
                (((ours > 0.005) & (ref == 0)) | ((ref > 0.005) & (ours == 0))).sum())
            lines.append("%s %s %d" % (name, kind, cells))
    open(os.path.join(folder, "covers.txt"), "w").write("\n".join(lines) + "\n")
    open(os.path.join(folder, "covered"), "w").write("done\n")


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        write(argv[2])
    elif len(argv) == 3 and argv[1] == "measure":
        measure_all(argv[2])
    elif len(argv) == 3 and argv[1] == "cover":
        cover_all(argv[2])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
