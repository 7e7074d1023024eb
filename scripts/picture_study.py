#!/usr/bin/python3
"""The picture study's helper (scripts/picture-study.sh runs it; a developer tool, not a test).

  picture_study.py generate DIR     writes the study's own drawings into DIR with ezdxf: one per
                                    entity kind and release that holds it, text DXF and a binary
                                    twin of each; prints one path a line
  picture_study.py plan DIR         reads DIR/files.list (FILE, tab, REFERENCE DXF), and writes
                                    for each file the paper-space layout the program shows (the
                                    active one, when it holds anything: NAME.layout) and what the
                                    reference renderer does not draw as the program does and the
                                    file holds (ACIS, shapes, RAY/XLINE...: NAME.VIEW.note)
  picture_study.py compare DIR      compares every OURS/REF pair of DIR (NAME.ours.png and
                                    NAME.ref.png), writes NAME.side.png (ours | reference |
                                    overlay) and prints the table (also DIR/table.txt)

How two pictures are compared: each picture's background is its most frequent colour and
its ink every pixel more than 40 away from it in some channel; each picture is cut to the box of
its ink and both are scaled, ink kept, to one size (the reference's box, its longer side 400
pixels). Then "missed" is the share of the reference's ink with no ink of ours within 3 pixels,
"extra" the share of our ink with none of the reference's within 3 pixels, and the difference the
larger of the two, in percent. The classes: SAME below 8, MINOR below 25, MAJOR from 25 on (and
whenever one picture is empty and the other is not). Differing extents (the one draws something
far away that the other does not) show as a large difference, as they should.

Not for: deciding anything in the test run; the pictures come from two different programs.
"""
import os
import sys

SAME_BELOW = 8.0
MINOR_BELOW = 25.0
SIDE = 400
NEAR = 3


# ---------------------------------------------------------------- the study's own drawings

def _setup(doc):
    """Layers with colours above 9 and linetypes, a TrueType and a shape-font style."""
    doc.layers.add("RED", color=1)
    doc.layers.add("ORANGE30", color=30, linetype="DASHED")
    doc.layers.add("BLUE150", color=150, linetype="CENTER")
    if "TTF" not in doc.styles:
        doc.styles.add("TTF", font="DejaVuSans.ttf")
    if "SHX" not in doc.styles:
        doc.styles.add("SHX", font="txt.shx")


def _frame(msp):
    """A fixed frame, so that both renderers fit the same extents whatever else they draw."""
    corners = [(-10, -10), (110, -10), (110, 90), (-10, 90)]
    if msp.doc.dxfversion > "AC1009":
        msp.add_lwpolyline(corners, close=True, dxfattribs={"color": 8})
    else:
        msp.add_polyline2d(corners, close=True, dxfattribs={"color": 8})


def _lines(msp):
    for i, (layer, colour) in enumerate([("0", 256), ("RED", 256), ("ORANGE30", 256), ("BLUE150", 256),
                                         ("0", 11), ("0", 42), ("0", 133), ("0", 250)]):
        msp.add_line((0, i * 10), (100, i * 10 + 5), dxfattribs={"layer": layer, "color": colour})
    msp.add_line((0, 80), (100, 80), dxfattribs={"linetype": "DASHDOT", "color": 5})


def _points(msp):
    msp.doc.header["$PDMODE"] = 35
    msp.doc.header["$PDSIZE"] = 3
    for i in range(5):
        msp.add_point((10 + i * 20, 40))


def _circles(msp):
    msp.add_circle((30, 40), 25, dxfattribs={"color": 1})
    msp.add_arc((75, 40), 20, 30, 250, dxfattribs={"color": 3})


def _ellipse(msp):
    msp.add_ellipse((50, 40), major_axis=(40, 10), ratio=0.4, dxfattribs={"color": 4})
    msp.add_ellipse((50, 40), major_axis=(0, 30), ratio=0.5, start_param=0.5, end_param=4.0)


def _spline(msp):
    msp.add_spline([(0, 0), (20, 60), (50, 10), (80, 70), (100, 30)], dxfattribs={"color": 6})
    msp.add_open_spline([(0, 40), (30, 80), (60, 0), (100, 60)])


def _lwpolyline(msp):
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (40, 0, 2, 2, 0), (40, 40, 0, 0, -1), (80, 40)],
                       format="xyseb", dxfattribs={"color": 2})
    msp.add_lwpolyline([(0, 60), (30, 70), (60, 60), (90, 70)], dxfattribs={"const_width": 3})


def _polyline2d(msp):
    p = msp.add_polyline2d([(0, 0), (40, 10), (80, 0), (100, 40)], dxfattribs={"color": 3})
    p2 = msp.add_polyline2d([(0, 50), (30, 70), (60, 50)])
    for v in p2.vertices:
        v.dxf.start_width = 2
        v.dxf.end_width = 4
    msp.add_polyline2d([(10, 20), (50, 30), (90, 20)], close=True, dxfattribs={"linetype": "DASHED"})
    return p


def _polyline3d(msp):
    msp.add_polyline3d([(0, 0, 0), (40, 20, 10), (80, 0, 20), (100, 60, 0)], dxfattribs={"color": 5})


def _mesh(msp):
    m = msp.add_polymesh((4, 4))
    for i in range(4):
        for j in range(4):
            m.set_mesh_vertex((i, j), (i * 25, j * 20, (i * j) % 3))
    f = msp.add_polyface()
    f.append_face([(60, 60, 0), (90, 60, 0), (90, 80, 0), (60, 80, 0)])


def _solids(msp):
    msp.add_solid([(0, 0), (30, 0), (0, 30), (30, 30)], dxfattribs={"color": 1})
    msp.add_trace([(40, 0), (70, 0), (40, 30), (70, 30)], dxfattribs={"color": 3})
    msp.add_3dface([(80, 0), (100, 0), (100, 30), (80, 30)])


def _text_shx(msp):
    msp.add_text("Shape font 123", dxfattribs={"style": "SHX", "height": 6}).set_pos((0, 10))
    msp.add_text("Rotated", dxfattribs={"style": "SHX", "height": 5, "rotation": 30}).set_pos((20, 30))
    msp.add_text("Centred", dxfattribs={"style": "SHX", "height": 5}).set_pos(
        (50, 60), align="MIDDLE_CENTER")


def _text_ttf(msp):
    msp.add_text("TrueType Text", dxfattribs={"style": "TTF", "height": 6}).set_pos((0, 10))
    msp.add_text("Rotated", dxfattribs={"style": "TTF", "height": 5, "rotation": 30}).set_pos((20, 30))
    msp.add_text("Right", dxfattribs={"style": "TTF", "height": 5}).set_pos((100, 60), align="RIGHT")


def _mtext(msp):
    msp.add_mtext("Paragraph text\\Pon three\\Plines", dxfattribs={
        "char_height": 5, "style": "TTF", "width": 80}).set_location((0, 70))
    msp.add_mtext("Shape font paragraph", dxfattribs={"char_height": 4, "style": "SHX"}).set_location((0, 20))


def _blocks(msp):
    doc = msp.doc
    if "TAGGED" not in doc.blocks:
        b = doc.blocks.new("TAGGED")
        b.add_circle((0, 0), 8)
        b.add_line((-8, 0), (8, 0))
        b.add_attdef("NAME", (-6, 10), dxfattribs={"height": 3, "style": "SHX"})
        b.add_attdef("NUM", (-6, -14), dxfattribs={"height": 3})
    for i, (x, y, s, r) in enumerate([(15, 20, 1, 0), (50, 40, 1.5, 30), (85, 60, 0.8, 90)]):
        ref = msp.add_blockref("TAGGED", (x, y), dxfattribs={"xscale": s, "yscale": s, "rotation": r,
                                                             "color": 10 + 40 * i})
        ref.add_auto_attribs({"NAME": "P%d" % i, "NUM": str(100 + i)})


def _dims(kind):
    def make(msp):
        msp.add_line((0, 0), (60, 0))
        msp.add_line((0, 0), (40, 40))
        msp.add_circle((80, 40), 15)
        if kind == "linear":
            d = msp.add_linear_dim(base=(30, -8), p1=(0, 0), p2=(60, 0))
            d.render()
            d = msp.add_linear_dim(base=(50, 60), p1=(0, 0), p2=(40, 40), angle=90)
        elif kind == "aligned":
            d = msp.add_aligned_dim(p1=(0, 0), p2=(40, 40), distance=8)
        elif kind == "angular":
            d = msp.add_angular_dim_2l(base=(30, 15), line1=((0, 0), (60, 0)), line2=((0, 0), (40, 40)))
        elif kind == "angular3p":
            d = msp.add_angular_dim_3p(base=(30, 20), center=(0, 0), p1=(60, 0), p2=(40, 40))
        elif kind == "radius":
            d = msp.add_radius_dim(center=(80, 40), radius=15, angle=45)
        elif kind == "diameter":
            d = msp.add_diameter_dim(center=(80, 40), radius=15, angle=30)
        elif kind == "ordinate":
            d = msp.add_ordinate_x_dim(feature_location=(60, 0), offset=(0, -10), origin=(0, 0))
            d.render()
            d = msp.add_ordinate_y_dim(feature_location=(40, 40), offset=(20, 0), origin=(0, 0))
        elif kind == "arc":
            d = msp.add_arc_dim_3p(base=(80, 70), center=(80, 40), p1=(95, 40), p2=(80, 55))
        d.render()
    return make


def _hatch(msp):
    h = msp.add_hatch(color=3)
    h.paths.add_polyline_path([(0, 0), (40, 0), (40, 40), (0, 40)], is_closed=True)
    h = msp.add_hatch(color=1)
    h.set_pattern_fill("ANSI31", scale=2)
    h.paths.add_polyline_path([(50, 0), (100, 0), (100, 40), (50, 40)], is_closed=True)
    h = msp.add_hatch(color=5)
    h.set_pattern_fill("NET", scale=3, angle=30)
    ep = h.paths.add_edge_path()
    ep.add_arc((30, 60), 15, 0, 360)


def _image(msp, folder):
    from PIL import Image, ImageDraw
    path = os.path.join(folder, "study_image.png")
    if not os.path.exists(path):
        im = Image.new("RGB", (64, 48), (255, 255, 255))
        d = ImageDraw.Draw(im)
        d.rectangle((4, 4, 59, 43), outline=(0, 0, 0))
        d.line((4, 4, 59, 43), fill=(200, 0, 0), width=3)
        im.save(path)
    idef = msp.doc.add_image_def(filename="study_image.png", size_in_pixel=(64, 48))
    msp.add_image(idef, insert=(10, 10), size_in_units=(80, 60))


def _viewports(msp):
    _lines(msp)
    _circles(msp)
    doc = msp.doc
    layout = doc.layouts.get("Layout1")
    layout.page_setup(size=(297, 210), margins=(10, 10, 10, 10), units="mm")
    layout.add_viewport(center=(80, 100), size=(120, 90), view_center_point=(50, 40), view_height=100)
    layout.add_viewport(center=(220, 100), size=(100, 90), view_center_point=(30, 40), view_height=40)
    layout.add_line((5, 5), (280, 5))
    layout.add_text("Paper text", dxfattribs={"height": 5}).set_pos((10, 180))


def _xlines(msp):
    msp.add_line((0, 0), (100, 80))
    msp.add_xline((50, 40), (1, 0.5), dxfattribs={"color": 1})
    msp.add_ray((50, 40), (0, 1), dxfattribs={"color": 3})


def _leader(msp):
    msp.add_leader([(10, 10), (40, 40), (60, 40)], dxfattribs={"color": 2})
    msp.add_text("Leader", dxfattribs={"height": 4}).set_pos((62, 38))


def _mline(msp):
    msp.add_mline([(0, 0), (50, 20), (100, 0)], dxfattribs={"scale_factor": 4})


KINDS = [
    # name, builder, the earliest release that holds it ("R12" or "R2000")
    ("line", _lines, "R12"), ("point", _points, "R12"), ("circle-arc", _circles, "R12"),
    ("ellipse", _ellipse, "R2000"), ("spline", _spline, "R2000"), ("lwpolyline", _lwpolyline, "R2000"),
    ("polyline2d", _polyline2d, "R12"), ("polyline3d", _polyline3d, "R12"), ("mesh", _mesh, "R12"),
    ("solid-trace-3dface", _solids, "R12"), ("text-shx", _text_shx, "R12"), ("text-ttf", _text_ttf, "R12"),
    ("mtext", _mtext, "R2000"), ("block-attribs", _blocks, "R12"),
    ("dim-linear", _dims("linear"), "R12"), ("dim-aligned", _dims("aligned"), "R12"),
    ("dim-angular", _dims("angular"), "R12"), ("dim-angular3p", _dims("angular3p"), "R12"),
    ("dim-radius", _dims("radius"), "R12"), ("dim-diameter", _dims("diameter"), "R12"),
    ("dim-ordinate", _dims("ordinate"), "R12"), ("dim-arc", _dims("arc"), "R2000"),
    ("hatch", _hatch, "R2000"), ("image", _image, "R2000"), ("viewports", _viewports, "R12"),
    ("xline-ray", _xlines, "R2000"), ("leader", _leader, "R2000"), ("mline", _mline, "R2000"),
]


def generate(folder):
    import ezdxf
    os.makedirs(folder, exist_ok=True)
    for name, build, first in KINDS:
        for release in ("R12", "R2000"):
            if first == "R2000" and release == "R12":
                continue
            stem = "gen_%s_%s" % (release, name)
            try:
                doc = ezdxf.new(release, setup=True)
                _setup(doc)
                msp = doc.modelspace()
                _frame(msp)
                if build is _image:
                    build(msp, folder)
                else:
                    build(msp)
                text = os.path.join(folder, stem + ".dxf")
                doc.saveas(text)
                print(text)
                binary = os.path.join(folder, stem + ".bin.dxf")
                doc.saveas(binary, fmt="bin")
                print(binary)
            except Exception as e:  # a kind ezdxf cannot write in this release: said, not hidden
                print("%s: not generated: %s" % (stem, e), file=sys.stderr)


# ---------------------------------------------------------------- what the reference lacks

def _read(path):
    import ezdxf
    from ezdxf import recover
    try:
        return ezdxf.readfile(path)
    except Exception:
        doc, _ = recover.readfile(path)
        return doc


def _paper(doc):
    """The active layout, when it holds more than the paper's own viewport (number 1)."""
    layout = doc.layouts.active_layout()
    if layout is None:
        return ""
    for e in layout:
        if e.dxftype() != "VIEWPORT" or e.dxf.get("id", 1) > 1:
            return layout.name
    return ""


def _lacks(doc):
    kinds = set()
    vertical = False
    clipped = False
    for layout in doc.layouts:
        for e in layout:
            kinds.add(e.dxftype())
    for block in doc.blocks:
        for e in block:
            kinds.add(e.dxftype())
    for style in doc.styles:
        if style.dxf.get("flags", 0) & 4:
            vertical = True
    for e in doc.entitydb.values():
        if e.dxftype() == "SPATIAL_FILTER":
            clipped = True
    said = []
    if kinds & {"3DSOLID", "REGION", "BODY"}:
        said.append("ACIS")
    if "SHAPE" in kinds:
        said.append("shapes")
    if kinds & {"RAY", "XLINE"}:
        said.append("RAY/XLINE stubs")
    if vertical:
        said.append("vertical text")
    if clipped:
        said.append("XCLIP")
    if "ACAD_PROXY_ENTITY" in kinds:
        said.append("proxy graphics")
    if "IMAGE" in kinds:
        said.append("image pixels")
    if "3DLINE" in kinds:
        said.append("3DLINE")
    try:
        active = doc.viewports.get("*Active")
        direction = active[0].dxf.get("direction", (0, 0, 1)) if active else (0, 0, 1)
        if abs(direction[0]) > 1e-9 or abs(direction[1]) > 1e-9:
            said.append("the saved 3D view (draws plan)")
    except Exception:
        pass
    return ", ".join(said)


def _name_of(path, folder, data):
    for root in (data, folder):
        if path.startswith(root + "/"):
            path = path[len(root) + 1:]
    return path.replace("/", "_")


def plan(folder):
    data = os.environ.get("STUDY_DATA", "")
    for line in open(os.path.join(folder, "files.list")):
        path, ref = line.rstrip("\n").split("\t")
        if not ref or ref == "hpgl":
            continue
        name = _name_of(path, folder, data)
        try:
            doc = _read(ref)
            layout, lacking = _paper(doc), _lacks(doc)
        except Exception as e:
            layout, lacking = "", "reference cannot read it: %s" % e
        views = ["model"] + (["paper"] if layout else [])
        if layout:
            with open(os.path.join(folder, name + ".layout"), "w") as f:
                f.write(layout + "\n")
        for view in views:
            said = []
            if view == "paper":
                said.append("reference draws viewport contents unscaled and unclipped")
            if ref != path:
                said.append("reference: drawn from the text DXF of the same drawing")
            if lacking:
                said.append("reference lacks " + lacking)
            if said:
                with open(os.path.join(folder, "%s.%s.note" % (name, view)), "a") as f:
                    f.write("; ".join(said) + "\n")


# ---------------------------------------------------------------- comparing two pictures

def _ink(path):
    import numpy as np
    from PIL import Image
    a = np.asarray(Image.open(path).convert("RGB")).astype(np.int16)
    sample = a[::3, ::3].reshape(-1, 3)
    values, counts = np.unique(sample, axis=0, return_counts=True)
    bg = values[counts.argmax()]
    return (np.abs(a - bg).max(axis=2) > 40)


def _box(mask):
    import numpy as np
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return None
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def _scaled(mask, box, size):
    import numpy as np
    from PIL import Image
    x0, y0, x1, y1 = box
    im = Image.fromarray((mask[y0:y1, x0:x1] * 255).astype(np.uint8))
    return np.asarray(im.resize(size, Image.BOX)) > 0


def _grown(mask, by):
    import numpy as np
    out = mask.copy()
    for dy in range(-by, by + 1):
        for dx in range(-by, by + 1):
            out |= np.roll(np.roll(mask, dy, axis=0), dx, axis=1)
    return out


def measure(ours_path, ref_path, side_path):
    """(difference %, missed %, extra %, class) of one pair; writes the side-by-side picture."""
    import numpy as np
    from PIL import Image
    ours, ref = _ink(ours_path), _ink(ref_path)
    bo, br = _box(ours), _box(ref)
    if bo is None or br is None:
        cls = "SAME" if bo is None and br is None else "MAJOR"
        return (0.0 if cls == "SAME" else 100.0, 0.0, 0.0, cls)
    w, h = br[2] - br[0], br[3] - br[1]
    k = SIDE / max(w, h)
    size = (max(1, int(round(w * k))), max(1, int(round(h * k))))
    a, b = _scaled(ours, bo, size), _scaled(ref, br, size)
    missed = 100.0 * (b & ~_grown(a, NEAR)).sum() / max(1, b.sum())
    extra = 100.0 * (a & ~_grown(b, NEAR)).sum() / max(1, a.sum())
    diff = max(missed, extra)
    cls = "SAME" if diff < SAME_BELOW else "MINOR" if diff < MINOR_BELOW else "MAJOR"
    # ours | reference | overlay (ours red, reference blue, both black), on white.
    canvas = np.full((size[1], size[0] * 3 + 20, 3), 255, np.uint8)
    canvas[:, :size[0]][a] = 0
    canvas[:, size[0] + 10:2 * size[0] + 10][b] = 0
    over = canvas[:, 2 * size[0] + 20:]
    over[a & ~b] = (220, 0, 0)
    over[b & ~a] = (0, 0, 220)
    over[a & b] = 0
    Image.fromarray(canvas).save(side_path)
    return diff, missed, extra, cls


# Where a shared plot file's picture parts from hp2xx's by what the converter is meant to do (the
# instruction is outside its set, or reaches the drawing otherwise), by the plot file's name.
PLOT_CAUSES = {
    "arcs.hp": "unequal user scales: hp2xx's plotter window has another aspect; arcs stay circular here",
    "ascii.hp": "SR and ES (relative size, extra space) are skipped here; labels are TrueType text",
    "at.hpg": "AT (three-point arc) is outside the converter's instructions",
    "bz.hp": "BZ (Bezier) is outside the converter's instructions",
    "char7.hp": "CS (character sets) and SR are skipped here; labels are TrueType text",
    "charsets.hp": "CS (character sets) and SR are skipped here; labels are TrueType text",
    "charsize.hp": "SR (relative size) is skipped here",
    "ci.hp": "pen widths (PW) are not drawn; hp2xx inks them",
    "cp.hp": "CP (character plot) is skipped and LO is outside the converter's instructions",
    "di.hp": "labels are TrueType text: their spaces and widths are the font's, not SI's cell",
    "dv.hpg": "DV (vertical labels) is outside the converter's instructions",
    "fill.plt": "every fill is solid here (FT hatchings are not drawn); IW clipping is not applied",
    "iw.hp": "IW is accepted and not applied: what lies outside the window is drawn",
    "la.hp": "pen widths and line ends (PW, LA) are not drawn; hp2xx inks 5 mm pens",
    "lo.hp": "LO (label origin) is outside the converter's instructions",
    "miter.hp": "pen widths and line joins (PW, LA) are not drawn",
    "mycolors.hp": "PC (pen colours) is outside the converter's instructions; pen widths are not drawn",
    "pages.hp": "hp2xx draws the first page; here every page is a layer of the one drawing; SR skipped",
    "spectrum.plt": "RO90 turns hp2xx's sheet; coordinates stay unturned here; SR and CP skipped",
    "symbols.hp": "SM (symbol mode) draws no symbol here",
    "ul.hp": "line types other than LT0 are drawn solid here; hp2xx dashes them",
}


def compare(folder):
    rows = []
    names = set()
    for f in os.listdir(folder):
        for end in (".ours.png", ".ref.png", ".note"):
            if f.endswith(end) and (".model." in f or ".paper." in f):
                names.add(f[:-len(end)])
    for name in sorted(names):
        ours = os.path.join(folder, name + ".ours.png")
        ref = os.path.join(folder, name + ".ref.png")
        note_path = os.path.join(folder, name + ".note")
        note = " ".join(open(note_path).read().split()) if os.path.exists(note_path) else ""
        plot = name[len("hpgl_"):].rsplit(".", 1)[0] if name.startswith("hpgl_") else ""
        if plot in PLOT_CAUSES:
            note = (note + "; " if note else "") + "converter: " + PLOT_CAUSES[plot]
        if not os.path.exists(ours):
            rows.append((name, "-", "-", "-", "MAJOR" if os.path.exists(ref) else "NONE", note))
            continue
        if not os.path.exists(ref):
            rows.append((name, "-", "-", "-", "NO-REF", note))
            continue
        diff, missed, extra, cls = measure(ours, ref, os.path.join(folder, name + ".side.png"))
        rows.append((name, "%.1f" % diff, "%.1f" % missed, "%.1f" % extra, cls, note))
    width = max([len(r[0]) for r in rows] + [4])
    lines = ["%-*s %6s %6s %6s  %-6s %s" % (width, "file", "diff%", "missed", "extra", "class",
                                             "reference lacks / note"),
             "# SAME below %g%%, MINOR below %g%%, MAJOR from %g%% on; missed: reference ink we lack, "
             "extra: our ink the reference lacks (within %d px after both are fitted to one box)"
             % (SAME_BELOW, MINOR_BELOW, MINOR_BELOW, NEAR)]
    for r in rows:
        lines.append("%-*s %6s %6s %6s  %-6s %s" % (width, r[0], r[1], r[2], r[3], r[4], r[5]))
    counts = {}
    for r in rows:
        counts[r[4]] = counts.get(r[4], 0) + 1
    lines.append("# " + ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items())))
    text = "\n".join(lines) + "\n"
    with open(os.path.join(folder, "table.txt"), "w") as f:
        f.write(text)
    sys.stdout.write(text)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("generate", "plan", "compare"):
        sys.stderr.write(__doc__)
        return 2
    {"generate": generate, "plan": plan, "compare": compare}[argv[1]](argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
