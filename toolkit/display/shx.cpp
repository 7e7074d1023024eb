// The shape interpreter (one character's definition bytes to strokes), the string decoder and
// the single-line text routines built on them. Every count the bytes carry is bounded: the
// position stack holds five points, subshapes nest at most TK_SHAPE_MAX_NESTING deep, a zero
// scale divisor is ignored and a definition ends at its 0 code or at the end of the font.
#include "toolkit/display/shx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/KeyedHash.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/core/truetype.h"
#include "toolkit/display/vec_output.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// A definition longer than this is damaged (real ones are a few hundred bytes at most).
constexpr int kMaxCommands = 65536;

const double kDirections[16][2] = {{1, 0},    {1, 0.5},   {1, 1},     {0.5, 1},
                                   {0, 1},    {-0.5, 1},  {-1, 1},    {-1, 0.5},
                                   {-1, 0},   {-1, -0.5}, {-1, -1},   {-0.5, -1},
                                   {0, -1},   {0.5, -1},  {1, -1},    {1, -0.5}};

void line_stroke(TkShapeContext* ctx, const double a[3], const double b[3], bool pen_down,
                 bool visible) {
  if (ctx->box) {
    if (visible) {
      double bx[6] = {ctx->box[0], ctx->box[1], 0, ctx->box[4], ctx->box[5], 0};
      regen_extents_add_segment(a, b, bx, ctx->box_matrix);
      ctx->box[0] = bx[0];
      ctx->box[1] = bx[1];
      ctx->box[4] = bx[3];
      ctx->box[5] = bx[4];
    }
    return;
  }
  if (!pen_down || !ctx->draw || !ctx->matrices) return;
  const double p[3] = {a[0], a[1], 0}, q[3] = {b[0], b[1], 0};
  // A stroke has no linetype: the plain segment that regen_line would draw.
  regen_plain_segment(ctx->drawing, p, q, ctx->matrices, ++tk_regen.run_counter);
}

void arc_stroke(TkShapeContext* ctx, const double c[3], double a0, double a1, double r,
                bool pen_down, bool visible) {
  if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(r)) return;
  // An arc costs as much as the pieces it is drawn with.
  double pieces = std::fabs(a1 - a0) * 32 / kPi;
  int n = pieces < 256 ? int(pieces) : 256;
  ctx->steps_left -= ctx->box ? n : 40;
  if (ctx->box) {
    if (!visible) return;
    double p[3] = {c[0] + r * std::cos(a0), c[1] + r * std::sin(a0), 0};
    for (int i = 1; i <= n; ++i) {
      double a = a0 + (a1 - a0) * i / n;
      double q[3] = {c[0] + r * std::cos(a), c[1] + r * std::sin(a), 0};
      line_stroke(ctx, p, q, true, true);
      std::memcpy(p, q, sizeof p);
    }
    return;
  }
  if (!pen_down || !ctx->draw || !ctx->matrices) return;
  double centre[3] = {c[0], c[1], 0};
  regen_arc(ctx->drawing, centre, a0, a1, r, ctx->transform, ctx->matrices, 1, nullptr,
            ctx->drawing, nullptr, nullptr);
}

// Where the interpreter takes a definition's bytes from: the font itself (noting them on the way
// when a glyph's bytes are being kept), or the bytes of a glyph kept before.
struct FontBytes {
  TkFont* font;
  std::vector<uint8_t>* kept;  // null: nothing is being kept
  uint8_t next() {
    const uint8_t b = font_next_byte(font);
    if (kept) kept->push_back(b);
    return b;
  }
};

struct KeptBytes {
  const uint8_t* at;
  const uint8_t* end;
  uint8_t next() { return at < end ? *at++ : 0; }
};

template <typename Bytes>
int8_t sbyte(Bytes& b) {
  return static_cast<int8_t>(b.next());
}

bool in_escape_range(const TkFont* big, uint16_t value) {
  for (uint16_t i = 0; big && i < big->escape_range_count && i < TK_FONT_ESCAPE_RANGES; ++i)
    if (big->escape_ranges[i][0] <= value && value <= big->escape_ranges[i][1]) return true;
  return false;
}

// Consumes one command's operands without executing it (the vertical-only command in
// horizontal text).
template <typename Bytes>
void skip_command(TkShapeContext* ctx, const TkFont* f, Bytes& b, uint8_t code) {
  switch (code) {
    case 3: case 4: b.next(); break;
    case 7:
      if (f->kind == TK_FONT_UNIFONT) {
        b.next();
        b.next();
      } else if (f->kind == TK_FONT_BIG && b.next() == 0) {
        uint8_t n = b.next();
        if (in_escape_range(f, n)) b.next();
        b.next();
        b.next();
        if (f->big_width) b.next();
        if (f->big_height) b.next();
      } else if (f->kind != TK_FONT_BIG) {
        b.next();
      }
      break;
    case 8: b.next(); b.next(); break;
    case 9:
      for (int i = 0; i < kMaxCommands && --ctx->steps_left >= 0; ++i) {
        int8_t dx = sbyte(b), dy = sbyte(b);
        if (!dx && !dy) break;
      }
      break;
    case 10: b.next(); b.next(); break;
    case 11: for (int i = 0; i < 5; ++i) b.next(); break;
    case 12: b.next(); b.next(); b.next(); break;
    case 13:
      for (int i = 0; i < kMaxCommands && --ctx->steps_left >= 0; ++i) {
        int8_t dx = sbyte(b), dy = sbyte(b);
        if (!dx && !dy) break;
        b.next();
      }
      break;
    default: break;
  }
}

void bulge_arc(TkShapeContext* ctx, double cur[3], double dx, double dy, int8_t b,
               bool pen_down, bool visible) {
  double end[3] = {cur[0] + dx, cur[1] + dy, 0};
  if (b == 0) {
    line_stroke(ctx, cur, end, pen_down, visible);
    std::memcpy(cur, end, 3 * sizeof(double));
    return;
  }
  double len = std::hypot(dx, dy);
  double h = len * b / 254.0;
  double t = std::atan2(dy, dx);
  double mid[2] = {cur[0] + dx / 2, cur[1] + dy / 2};
  double p[2] = {mid[0] + h * std::cos(t - kPi / 2), mid[1] + h * std::sin(t - kPi / 2)};
  double s0[3] = {cur[0], cur[1], 0}, s1[3] = {p[0], p[1], 0}, s2[3] = {end[0], end[1], 0};
  double normal[4], centre[3];
  tk_circle_centre_3pt(s0, s1, s2, normal, centre);
  double r = std::hypot(cur[0] - centre[0], cur[1] - centre[1]);
  double a0 = std::atan2(cur[1] - centre[1], cur[0] - centre[0]);
  double a1 = std::atan2(end[1] - centre[1], end[0] - centre[0]);
  if (b < 0) std::swap(a0, a1);
  if (a1 < a0) a1 += kTwoPi;
  arc_stroke(ctx, centre, a0, a1, r, pen_down, visible);
  std::memcpy(cur, end, 3 * sizeof(double));
}

void interpret(TkShapeContext* ctx, TkFont* f);

// A glyph segment of the application goes the way of a shape stroke: into the box when
// measuring, else through the linetype walk to the device.
void glyph_line(void* target, TkDrawing*, const double from[2], const double to[2]) {
  double a[3] = {from[0], from[1], 0}, b[3] = {to[0], to[1], 0};
  line_stroke(static_cast<TkShapeContext*>(target), a, b, true, true);
}

// A filled glyph: its contours (each a chain of segments, taken by their start points) are one
// region, so holes stay open. While measuring, or where nothing is drawn, its segments go the
// line's way, as do contours of fewer than three segments, which enclose nothing.
void glyph_fill(void* target, TkDrawing* drawing, const TkTrueTypeGlyph* glyph) {
  auto* ctx = static_cast<TkShapeContext*>(target);
  std::vector<double> pts, segs;
  std::vector<int32_t> counts;
  bool filled = !ctx->box && ctx->draw && ctx->matrices;
  for (int32_t c = 0; c < glyph->contour_count; ++c) {
    TkBlob* reader = glyph->contours && glyph->contours[c] ? blob_open_read(glyph->contours[c])
                                                            : nullptr;
    if (!reader) continue;
    segs.clear();
    double seg[4];
    for (int32_t k = 0; k < glyph->segment_counts[c] && blob_read(reader, seg, sizeof seg); ++k)
      segs.insert(segs.end(), seg, seg + 4);
    blob_close(reader);
    size_t n = segs.size() / 4;
    if (!filled || n < 3) {
      for (size_t k = 0; k < n; ++k) glyph_line(ctx, drawing, &segs[4 * k], &segs[4 * k + 2]);
      continue;
    }
    for (size_t k = 0; k < n; ++k) pts.insert(pts.end(), {segs[4 * k], segs[4 * k + 1], 0.0});
    counts.push_back(int32_t(n));
  }
  if (counts.empty()) return;
  regen_fill_region(ctx->drawing, reinterpret_cast<const double(*)[3]>(pts.data()), counts.data(),
                    int32_t(counts.size()), ctx->matrices);
}

// One TrueType character: the application (slot 30) gives its outline at the pen, which then
// moves by the glyph's advance.
void truetype_char(TkShapeContext* ctx, uint16_t code) {
  TkTrueTypeFontSpec spec{};
  const TkTrueTypeRequest& request = ctx->font->truetype;
  const char* path = request.file[0] ? request.file : request.face;
  size_t n = strnlen(path, sizeof request.file);
  std::memcpy(spec.path, path, n);
  // All ones are the style bits of a style that gives none: the ordinary character set then.
  spec.charset = request.style == 0xFFFFFFFFu ? 0 : uint8_t(request.style >> 8);
  TkGlyphOutput out{};
  out.line = glyph_line;
  out.fill = glyph_fill;
  out.target = ctx;
  double advance = 0;
  if (tk_truetype_glyph_bridge(&advance, int16_t(code), ctx->pen, &spec, ctx->drawing, &out,
                               nullptr, 1)) {
    ctx->pen[0] += advance;
    return;
  }
  // The application could not give the glyph (its font file is gone or unreadable): the
  // character is drawn from the first built-in font, sized to the TrueType units, so that the
  // text still shows.
  TkFont* first = tk_state ? tk_state->builtin_fonts[0] : nullptr;
  if (code == 176 || code == 177) code = uint16_t(code + 80);
  if (code == 8709) code = 258;
  TkFont* glyph = first && first->above
                      ? font_find_text_glyph(ctx->drawing, first, nullptr, code, 0)
                      : nullptr;
  if (!glyph || !glyph->above) {
    // Without any glyph the pen advances by a typical character width.
    ctx->pen[0] += 600;
    return;
  }
  const double saved[2] = {ctx->xscale, ctx->yscale};
  ctx->xscale *= 1000.0 / glyph->above;
  ctx->yscale *= 1000.0 / glyph->above;
  interpret(ctx, glyph);
  ctx->xscale = saved[0];
  ctx->yscale = saved[1];
}

}  // namespace

void shx_begin_shapes(TkShapeContext* ctx, TkDrawing* drawing, TkFont* font, const double* transform,
                      TkConstViewMatrices matrices) {
  *ctx = TkShapeContext{};
  ctx->drawing = drawing;
  ctx->font = font;
  ctx->above = font->above;
  ctx->draw = matrices ? 1 : 0;
  ctx->xscale = ctx->yscale = 1.0;
  ctx->stack_top = -1;
  ctx->string_steps_left = TK_STRING_MAX_STEPS;
  if (transform)
    std::memcpy(ctx->transform, transform, sizeof ctx->transform);
  else
    tk_matrix_identity(ctx->transform);
  ctx->matrices = matrices;
}

void shx_interpret(TkShapeContext* ctx, uint16_t code, TkFont* glyph_font, uint8_t toggles) {
  (void)code;
  double start[2] = {ctx->pen[0], ctx->pen[1]};
  uint16_t above = ctx->above;
  if (ctx->font && ctx->font->kind == TK_FONT_TRUETYPE) {
    above = 1000;
    if (ctx->nesting == 0) ctx->steps_left = TK_SHAPE_MAX_STEPS;
    truetype_char(ctx, code);
  } else if (glyph_font) {
    if (ctx->nesting == 0) ctx->steps_left = TK_SHAPE_MAX_STEPS;
    // A character from the drawing's stand-in font stands as tall as the main font's capitals.
    const bool standin = ctx->font && glyph_font != ctx->font && glyph_font != ctx->big &&
                         glyph_font->kind != TK_FONT_BIG && glyph_font->above && ctx->font->above;
    const double saved[2] = {ctx->xscale, ctx->yscale};
    if (standin) {
      ctx->xscale *= double(ctx->font->above) / glyph_font->above;
      ctx->yscale *= double(ctx->font->above) / glyph_font->above;
    }
    interpret(ctx, glyph_font);
    if (standin) {
      ctx->xscale = saved[0];
      ctx->yscale = saved[1];
    }
  }
  if (!toggles) return;
  double end[2] = {ctx->pen[0], ctx->pen[1]};
  for (int which = 0; which < 2; ++which) {
    uint8_t bit = which == 0 ? TK_TEXT_OVERLINE : TK_TEXT_UNDERLINE;
    if (!(toggles & bit)) continue;
    double f = which == 0 ? 1.2 : -0.2;
    double a[3], b[3];
    if (ctx->vertical) {
      a[0] = b[0] = start[0] - 0.13 * above;
      a[1] = start[1] + f * above;
      b[1] = end[1] + f * above;
    } else {
      a[0] = start[0];
      b[0] = end[0];
      a[1] = b[1] = start[1] + f * above;
    }
    a[2] = b[2] = 0;
    line_stroke(ctx, a, b, true, true);
  }
}

namespace {

// One drawing step of a glyph, its numbers worked out from the definition bytes and the scale
// the glyph started with. The interpreter takes each step through apply_step as it reads it,
// and a glyph drawn again replays its steps through the same function, so that the pen lands
// on the same values and the strokes go out the same, in the same order.
struct StrokeStep {
  enum Kind : uint8_t { kLine, kArc, kBulge, kPush, kPop };
  Kind kind;
  bool pen_down;
  bool visible;
  int8_t bulge;
  // kLine: the pen's move. kArc: the radius scaled in x and in y, the cosine and sine of the
  // start and end octant angles, the angles swept from and to. kBulge: the chord.
  double v[8];
};

// The steps of one glyph from one starting state (scales, measuring or drawing), and the state
// it leaves behind apart from the pen. Of the commands the glyph is charged, those of reading
// its bytes are the same each time; an arc is charged by its pieces while measuring, and how
// many those are hangs on where the pen is, so arcs charge their own again on replay.
struct StrokeForm {
  double xscale, yscale;
  uint8_t measuring, draw;
  double end_xscale, end_yscale;
  int32_t read_steps;
  std::vector<StrokeStep> steps;
};

// Where run_commands notes the steps of a glyph being read; `usable` falls when a command has
// no replayable step (a subshape, which reads another glyph).
struct StepRecorder {
  StrokeForm* form;
  bool usable;
  int32_t arcs;         // steps that may draw an arc
  int32_t stroke_cost;  // what they were charged
};

void apply_step(TkShapeContext* ctx, double cur[3], const StrokeStep& s) {
  switch (s.kind) {
    case StrokeStep::kLine: {
      double prev[3];
      std::memcpy(prev, cur, sizeof prev);
      cur[0] += s.v[0];
      cur[1] += s.v[1];
      line_stroke(ctx, prev, cur, s.pen_down, s.visible);
      break;
    }
    case StrokeStep::kArc: {
      double centre[3] = {cur[0] - s.v[0] * s.v[2], cur[1] - s.v[1] * s.v[3], 0};
      arc_stroke(ctx, centre, s.v[6], s.v[7], s.v[0], s.pen_down, s.visible);
      cur[0] = centre[0] + s.v[0] * s.v[4];
      cur[1] = centre[1] + s.v[0] * s.v[5];
      break;
    }
    case StrokeStep::kBulge:
      bulge_arc(ctx, cur, s.v[0], s.v[1], s.bulge, s.pen_down, s.visible);
      break;
    case StrokeStep::kPush:
      // A push onto the full stack is refused.
      if (ctx->stack_top + 1 < TK_SHAPE_STACK) {
        ++ctx->stack_top;
        ctx->stack[ctx->stack_top][0] = cur[0];
        ctx->stack[ctx->stack_top][1] = cur[1];
      }
      break;
    case StrokeStep::kPop:
      if (ctx->stack_top >= 0) {
        cur[0] = ctx->stack[ctx->stack_top][0];
        cur[1] = ctx->stack[ctx->stack_top][1];
        --ctx->stack_top;
      }
      break;
  }
}

void take_step(TkShapeContext* ctx, double cur[3], StepRecorder* rec, const StrokeStep& s) {
  const int32_t before = ctx->steps_left;
  apply_step(ctx, cur, s);
  if (!rec || !rec->usable) return;
  rec->form->steps.push_back(s);
  if (s.kind == StrokeStep::kArc || s.kind == StrokeStep::kBulge) {
    ++rec->arcs;
    rec->stroke_cost += before - ctx->steps_left;
  }
}

StrokeStep line_step(double dx, double dy, bool pen_down, bool visible) {
  return StrokeStep{StrokeStep::kLine, pen_down, visible, 0, {dx, dy}};
}

// Runs a definition's commands, its name passed over already; true when it ran to its end code,
// false when its steps ran out first. A bulge the scale made of no length ends its command
// before its bulge byte: that, and running out of steps, make how far the bytes were read hang
// on more than the bytes themselves, which `exact` then hears of.
template <typename Bytes>
bool run_commands(TkShapeContext* ctx, TkFont* f, Bytes& b, bool* exact, StepRecorder* rec) {
  bool pen_down = ctx->draw != 0, visible = true, skip = false;
  double cur[3] = {ctx->pen[0], ctx->pen[1], 0};
  bool ended = false;
  for (;;) {
    if (--ctx->steps_left < 0) break;
    uint8_t code = b.next();
    if (code == 0) {
      ended = true;
      break;
    }
    if (skip) {
      skip_command(ctx, f, b, code);
      // A further vertical-only marker right after keeps the skip for the next command.
      skip = false;
      continue;
    }
    switch (code) {
      case 1: pen_down = ctx->draw != 0; visible = true; break;
      case 2: pen_down = false; visible = false; break;
      case 3: {
        uint8_t n = b.next();
        if (n) {  // a zero divisor is ignored
          ctx->xscale /= n;
          ctx->yscale /= n;
        }
        break;
      }
      case 4: {
        uint8_t n = b.next();
        ctx->xscale *= n;
        ctx->yscale *= n;
        break;
      }
      case 5: take_step(ctx, cur, rec, StrokeStep{StrokeStep::kPush, false, false, 0, {}}); break;
      case 6: take_step(ctx, cur, rec, StrokeStep{StrokeStep::kPop, false, false, 0, {}}); break;
      case 7: {
        if (rec) rec->usable = false;
        uint16_t number;
        bool extended = false;
        double saved_scale[2] = {ctx->xscale, ctx->yscale};
        double origin[2] = {cur[0], cur[1]};
        if (f->kind == TK_FONT_UNIFONT) {
          uint8_t hi = b.next();
          number = uint16_t(hi << 8 | b.next());
        } else if (f->kind == TK_FONT_BIG) {
          number = b.next();
          if (number == 0) {
            extended = true;
            number = b.next();
            if (in_escape_range(f, number)) number = uint16_t(number << 8 | b.next());
            double x = sbyte(b), y = sbyte(b);
            uint8_t w = f->big_width ? b.next() : 0;
            uint8_t h = f->big_height ? b.next() : 0;
            ctx->xscale = f->big_width ? double(w) / f->big_width : 1.0;
            ctx->yscale = f->big_height ? double(h) / f->big_height : 1.0;
            origin[0] = cur[0] + x;
            origin[1] = cur[1] + y;
          }
        } else {
          number = b.next();
        }
        ctx->pen[0] = origin[0];
        ctx->pen[1] = origin[1];
        if (ctx->nesting < TK_SHAPE_MAX_NESTING) {
          TkFontPos pos = font_tell(f);
          TkFont* sub = font_find_glyph(ctx->drawing, ctx->font, ctx->big, number, 0);
          if (sub && sub->kind != TK_FONT_TRUETYPE) {
            ++ctx->nesting;
            interpret(ctx, sub);
            --ctx->nesting;
          }
          font_seek(f, pos);
        }
        if (extended) {
          ctx->xscale = saved_scale[0];
          ctx->yscale = saved_scale[1];
        } else {
          cur[0] = ctx->pen[0];
          cur[1] = ctx->pen[1];
        }
        break;
      }
      case 8: {
        double dx = sbyte(b), dy = sbyte(b);
        take_step(ctx, cur, rec, line_step(dx * ctx->xscale, dy * ctx->yscale, pen_down, visible));
        break;
      }
      case 9:
        for (int i = 0; i < kMaxCommands && --ctx->steps_left >= 0; ++i) {
          double dx = sbyte(b), dy = sbyte(b);
          if (dx == 0 && dy == 0) break;
          take_step(ctx, cur, rec,
                    line_step(dx * ctx->xscale, dy * ctx->yscale, pen_down, visible));
        }
        break;
      case 10:
      case 11: {
        double so = 0, eo = 0, r;
        if (code == 11) {
          so = b.next();
          eo = b.next();
          uint8_t hi = b.next();
          r = hi * 256 + b.next();
        } else {
          r = b.next();
        }
        uint8_t oct = b.next();
        bool cw = (oct & 0x80) != 0;
        oct &= 0x7F;
        int s = (oct >> 4) & 7, c = oct & 15;
        if (c == 0) c = 8;
        if (eo != 0) --c;
        double a0, a1;
        if (!cw) {
          int e = s + c;
          if (e >= 8) e -= 8;
          a0 = (s + so / 256) * kPi / 4;
          a1 = (e + eo / 256) * kPi / 4;
        } else {
          int e = s - c;
          if (e < 0) e += 8;
          a0 = (s - so / 256) * kPi / 4;
          a1 = (e - eo / 256) * kPi / 4;
        }
        double from = cw ? a1 : a0, to = cw ? a0 : a1;
        if (to <= from) to += kTwoPi;
        take_step(ctx, cur, rec,
                  StrokeStep{StrokeStep::kArc, pen_down, visible, 0,
                             {r * ctx->xscale, r * ctx->yscale, std::cos(a0), std::sin(a0),
                              std::cos(a1), std::sin(a1), from, to}});
        break;
      }
      case 12:
      case 13:
        for (int i = 0; i < kMaxCommands && --ctx->steps_left >= 0; ++i) {
          const int8_t bx = sbyte(b), by = sbyte(b);
          double dx = bx * ctx->xscale, dy = by * ctx->yscale;
          if (dx == 0 && dy == 0) {
            if (bx || by) *exact = false;
            break;
          }
          take_step(ctx, cur, rec,
                    StrokeStep{StrokeStep::kBulge, pen_down, visible, sbyte(b), {dx, dy}});
          if (code == 12) break;
        }
        break;
      case 14:
        if (!ctx->vertical) skip = true;
        break;
      case 15:
        break;
      default: {
        double len = code >> 4;
        const double* d = kDirections[code & 15];
        take_step(ctx, cur, rec,
                  line_step(len * d[0] * ctx->xscale, len * d[1] * ctx->yscale, pen_down, visible));
        break;
      }
    }
  }
  ctx->pen[0] = cur[0];
  ctx->pen[1] = cur[1];
  if (!ended) *exact = false;
  return ended;
}

// The bytes each glyph's commands were read from, kept per font the first time the glyph is
// drawn: text draws the same few letters over and over, and taking each byte from the font's
// pages again cost more than the drawing of the strokes. A glyph's commands are read from its
// kept bytes exactly as from the font, so the strokes are the same; a glyph whose reading hung
// on more than its bytes (see run_commands) is always read from the font. Vertical text passes
// over other commands than horizontal text, so each glyph has a kept form for each.
//
// A glyph begun with a whole character's steps (not a subshape) that ran to its end code without
// a subshape of its own also keeps the steps it took, one form for each starting state met:
// drawn again from such a state, it replays them and reads no byte at all.
struct KeptGlyph {
  std::vector<uint8_t> bytes;
  bool usable;
  std::vector<StrokeForm> forms;
};

// A text meets a glyph from one or two states in a pass; more are read from the bytes.
constexpr size_t kMaxForms = 4;

struct KeptFont {
  const TkFont* font;
  // What else marks the font: a font freed where this file does not hear of it (with its
  // drawing) and another loaded at its address would hardly also get its pages at theirs.
  const void* pages;
  const void* first_page;
  int32_t page_count;
  std::unordered_map<uint64_t, KeptGlyph, CKeyedHasher> glyphs;
  // The glyphs found last, by the low bits of their key (key + 1; 0: none): a text's letters
  // come back a few thousand times a pass, and the map's keyed hash costs more than the rest
  // of the look. The map's elements stay where they are until it is cleared, and this with it.
  struct Recent {
    uint64_t key;
    KeptGlyph* glyph;
  };
  Recent recent[64] = {};
  void forget() {
    glyphs.clear();
    for (Recent& r : recent) r = Recent{0, nullptr};
  }
  KeptGlyph* find(uint64_t key) {
    Recent& r = recent[(key >> 1 ^ key >> 7) & 63];
    if (r.key == key + 1) return r.glyph;
    auto found = glyphs.find(key);
    if (found == glyphs.end()) return nullptr;
    r = Recent{key + 1, &found->second};
    return &found->second;
  }
};

// Emptied at the start of each pass and when font_free frees a font. Each font stays where it
// is while glyphs run (a subshape of another font adds that font).
std::vector<std::unique_ptr<KeptFont>> g_kept_fonts;

KeptFont& kept_font(const TkFont* f) {
  static size_t last = 0;
  const void* first_page = f->pages ? f->pages[0].buffer : nullptr;
  auto same = [&](const KeptFont& k) {
    return k.font == f && k.pages == f->pages && k.first_page == first_page &&
           k.page_count == f->page_count;
  };
  if (last < g_kept_fonts.size() && same(*g_kept_fonts[last])) return *g_kept_fonts[last];
  for (size_t i = 0; i < g_kept_fonts.size(); ++i) {
    if (g_kept_fonts[i]->font != f) continue;
    if (!same(*g_kept_fonts[i])) {
      g_kept_fonts[i]->forget();
      g_kept_fonts[i]->pages = f->pages;
      g_kept_fonts[i]->first_page = first_page;
      g_kept_fonts[i]->page_count = f->page_count;
    }
    last = i;
    return *g_kept_fonts[i];
  }
  g_kept_fonts.push_back(std::make_unique<KeptFont>());
  KeptFont& k = *g_kept_fonts.back();
  k.font = f;
  k.pages = f->pages;
  k.first_page = first_page;
  k.page_count = f->page_count;
  last = g_kept_fonts.size() - 1;
  return k;
}

const StrokeForm* find_form(const KeptGlyph& glyph, const TkShapeContext* ctx) {
  for (const StrokeForm& form : glyph.forms)
    if (form.xscale == ctx->xscale && form.yscale == ctx->yscale &&
        form.measuring == (ctx->box ? 1 : 0) && form.draw == ctx->draw)
      return &form;
  return nullptr;
}

void replay(TkShapeContext* ctx, const StrokeForm& form) {
  double cur[3] = {ctx->pen[0], ctx->pen[1], 0};
  // Lines drawn one after another go out as paths, as line_stroke would send each line, and the
  // glyph's paths go out together; a step that may draw otherwise (an arc) waits for them.
  const bool drawing = !ctx->box && ctx->draw && ctx->matrices;
  constexpr int32_t kPoints = 256;
  double held[2 * kPoints];
  int32_t counts[kPoints];
  int32_t used = 0, paths = 0;
  // Where the last path begun begins in held: its count is written when it ends, not counted up
  // in memory point by point.
  int32_t path_begin = 0;
  auto end_path = [&] {
    if (paths) counts[paths - 1] = used - path_begin;
  };
  auto send = [&] {
    end_path();
    if (paths) regen_plain_paths(ctx->drawing, held, counts, paths, ctx->matrices);
    used = paths = 0;
  };
  auto begin_path = [&](double x, double y) {
    // (Each path on its own when lines go to the recorder one by one.)
    if (used + 2 > kPoints || !vec_lines_in_batches)
      send();
    else
      end_path();
    held[2 * used] = x;
    held[2 * used + 1] = y;
    path_begin = used;
    ++used;
    ++paths;
  };
  auto add_point = [&](double x, double y) {
    if (used == kPoints) {
      // What is held goes, and the path goes on from its last point.
      const double last[2] = {held[2 * used - 2], held[2 * used - 1]};
      send();
      begin_path(last[0], last[1]);
    }
    held[2 * used] = x;
    held[2 * used + 1] = y;
    ++used;
  };
  const std::vector<StrokeStep>& steps = form.steps;
  for (size_t i = 0; i < steps.size();) {
    const StrokeStep& step = steps[i];
    if (!drawing || step.kind != StrokeStep::kLine || !step.pen_down) {
      if (step.kind == StrokeStep::kArc || step.kind == StrokeStep::kBulge) send();
      apply_step(ctx, cur, steps[i++]);
      continue;
    }
    begin_path(cur[0], cur[1]);
    // The pen in registers: kept in cur, which apply_step is handed, each step waited on the
    // store of the one before.
    double x = cur[0], y = cur[1];
    for (; i < steps.size() && steps[i].kind == StrokeStep::kLine && steps[i].pen_down; ++i) {
      x += steps[i].v[0];
      y += steps[i].v[1];
      add_point(x, y);
    }
    cur[0] = x;
    cur[1] = y;
  }
  send();
  ctx->pen[0] = cur[0];
  ctx->pen[1] = cur[1];
  ctx->xscale = form.end_xscale;
  ctx->yscale = form.end_yscale;
  ctx->steps_left -= form.read_steps;
}

// Runs the commands from `b`, noting their steps in a new form of `glyph` when `noting`; gives
// run_commands' answer about the bytes read.
template <typename Bytes>
bool run_noting(TkShapeContext* ctx, TkFont* f, Bytes& b, KeptGlyph& glyph, bool noting) {
  bool exact = true;
  StrokeForm form{ctx->xscale, ctx->yscale, uint8_t(ctx->box ? 1 : 0), ctx->draw, 0, 0, 0, {}};
  StepRecorder rec{&form, true, 0, 0};
  const int32_t start_steps = ctx->steps_left;
  const bool ended = run_commands(ctx, f, b, &exact, noting ? &rec : nullptr);
  form.read_steps = start_steps - ctx->steps_left - rec.stroke_cost;
  // Kept only when no pen could make its arcs cost enough to cut the glyph short (an arc is
  // charged at most 256).
  const int64_t most = int64_t(form.read_steps) + int64_t(rec.arcs) * 256;
  if (noting && rec.usable && ended && most < start_steps) {
    form.end_xscale = ctx->xscale;
    form.end_yscale = ctx->yscale;
    glyph.forms.push_back(std::move(form));
  }
  return exact;
}

void interpret(TkShapeContext* ctx, TkFont* f) {
  if (!f) return;
  const TkFontPos at = font_tell(f);
  const uint64_t key = uint64_t(at.big) << 32 | uint64_t(at.page) << 16 | uint64_t(at.offset) << 1 |
                       (ctx->vertical ? 1u : 0u);
  KeptFont& kept = kept_font(f);
  // Only a glyph begun with all of a character's steps takes the same steps each time.
  const bool whole = ctx->nesting == 0 && ctx->steps_left == TK_SHAPE_MAX_STEPS;
  if (KeptGlyph* found = kept.find(key)) {
    // A reference, not an iterator: a subshape adds glyphs to the map as it runs.
    KeptGlyph& glyph = *found;
    if (whole)
      if (const StrokeForm* form = find_form(glyph, ctx)) {
        replay(ctx, *form);
        return;
      }
    const bool noting = whole && glyph.forms.size() < kMaxForms;
    if (glyph.usable) {
      KeptBytes b{glyph.bytes.data(), glyph.bytes.data() + glyph.bytes.size()};
      run_noting(ctx, f, b, glyph, noting);
      return;
    }
    // The definition's name.
    for (int i = 0; i < 256 && font_next_byte(f); ++i) {
    }
    FontBytes b{f, nullptr};
    run_noting(ctx, f, b, glyph, noting);
    return;
  }
  for (int i = 0; i < 256 && font_next_byte(f); ++i) {
  }
  KeptGlyph glyph{{}, false, {}};
  FontBytes b{f, &glyph.bytes};
  const bool exact = run_noting(ctx, f, b, glyph, whole);
  glyph.usable = exact;
  if (!exact) glyph.bytes.clear();
  kept.glyphs.emplace(key, std::move(glyph));
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint16_t text_next_char(const char** cursor, TkShapeContext* ctx, int16_t codepage,
                        uint8_t* plain, uint8_t* toggles) {
  const TkFont* main = ctx->font;
  uint8_t kind = main ? main->kind : uint8_t(TK_FONT_SHAPES_11);
  bool special = false, wide_marked = false;
  for (;;) {
    const char* p = *cursor;
    *plain = 1;
    uint16_t code;
    auto take_hex = [&](const char* at) {
      uint16_t v = 0;
      int n = 0;
      while (n < 4 && hex(at[n]) >= 0) v = uint16_t(v * 16 + hex(at[n++]));
      *cursor = at + n;
      return v;
    };
    // Files write the escape in either case.
    if (p[0] == '\\' && (p[1] == 'U' || p[1] == 'u') && p[2] == '+' && hex(p[3]) >= 0) {
      code = take_hex(p + 3);
      *plain = 0;
    } else if (p[0] == '\\' && p[1] == 'M' && p[2] == '+' && p[3] >= '0' && p[3] <= '5' &&
               hex(p[4]) >= 0) {
      code = take_hex(p + 4);
      *plain = 0;
      wide_marked = true;
    } else if (p[0] == '%' && p[1] == '%' && p[2]) {
      char c = p[2];
      *cursor = p + 3;
      if (c == 'O' || c == 'o') {
        *toggles ^= TK_TEXT_OVERLINE;
        continue;
      }
      if (c == 'U' || c == 'u') {
        *toggles ^= TK_TEXT_UNDERLINE;
        continue;
      }
      int which = (c == 'D' || c == 'd') ? 0 : (c == 'P' || c == 'p') ? 1 : (c == 'C' || c == 'c') ? 2 : -1;
      if (which >= 0) {
        static const uint16_t table[5][3] = {
            {256, 257, 258}, {256, 241, 237}, {176, 177, 216}, {176, 177, 8709}, {127, 128, 129}};
        int row = (kind & TK_FONT_SHAPES_11) ? 0
                  : (kind & TK_FONT_TEXT)     ? 1
                  : (kind & TK_FONT_TRUETYPE) ? 2
                  : (kind & TK_FONT_UNIFONT)  ? 3
                                              : 4;
        code = table[row][which];
        if (row == 3) *plain = 0;
        special = true;
      } else if (c >= '0' && c <= '9') {
        int v = 0, n = 0;
        const char* q = p + 2;
        while (n < 3 && q[n] >= '0' && q[n] <= '9') v = v * 10 + (q[n++] - '0');
        *cursor = q + n;
        code = uint16_t(v);
        if (n == 3 && (codepage == 12 || codepage == 30) && code >= 128 && code <= 255) *plain = 0;
      } else {
        code = static_cast<uint8_t>(c);
      }
    } else {
      code = static_cast<uint8_t>(p[0]);
      if (code) *cursor = p + 1;
      if (!(kind & TK_FONT_UNIFONT) && (codepage == 12 || codepage == 30)) {
        bool v11 = (kind & TK_FONT_SHAPES_11) != 0;
        if (code == 248) code = v11 ? 256 : 127;
        else if (code == 241) code = v11 ? 257 : 128;
        else if (code == 237) code = v11 ? 258 : 129;
      }
    }
    if (!special && code) {
      const char* q = *cursor;
      if (ctx->big && code < 256 && in_escape_range(ctx->big, code) && *q) {
        code = uint16_t(code << 8 | static_cast<uint8_t>(*q));
        *cursor = q + 1;
      } else if (!ctx->big && main && main->kind == TK_FONT_TRUETYPE && !wide_marked &&
                 (code & 0x80) && code < 256 && *q) {
        uint32_t set = (main->truetype.style >> 8) & 0xFF;
        if (set == 129 || set == 128 || set == 136) {
          code = uint16_t(code << 8 | static_cast<uint8_t>(*q));
          *cursor = q + 1;
        }
      }
    }
    if (code == 0) return 0;
    if (kind & TK_FONT_UNIFONT && *plain) return code;
    if (kind & TK_FONT_SHAPES_10) {
      if (code == 176) code = 127;
      else if (code == 177) code = 128;
      else if (code == 8709) code = 129;
    } else if (kind & TK_FONT_SHAPES_11) {
      if (code == 176) code = 256;
      else if (code == 177) code = 257;
      else if (code == 8709) code = 258;
    }
    return code;
  }
}

int16_t text_is_blank(const char* text) {
  if (!text) return 1;
  for (; *text; ++text)
    if (*text != ' ') return 0;
  return 1;
}

int16_t shx_draw_string(TkShapeContext* ctx, const char* text, double big_ratio) {
  ctx->pen[0] = ctx->pen[1] = 0;
  ctx->xscale = ctx->yscale = 1.0;
  ctx->stack_top = -1;
  uint8_t toggles = 0, plain = 1;
  int16_t codepage = ctx->drawing && ctx->drawing->header ? ctx->drawing->header->dwgcodepage : 0;
  const char* cursor = text;
  ctx->string_steps_left = TK_STRING_MAX_STEPS;
  // Each step consumes at least one byte of the string, so this ends with it.
  while (cursor && *cursor && ctx->string_steps_left > 0) {
    uint16_t code = text_next_char(&cursor, ctx, codepage, &plain, &toggles);
    if (!code) break;
    TkFont* glyph = ctx->font && ctx->font->kind == TK_FONT_TRUETYPE
                        ? ctx->font
                        : font_find_text_glyph(ctx->drawing, ctx->font, ctx->big, code, plain);
    if (!glyph) return 0;
    if (ctx->big) ctx->xscale = ctx->yscale = glyph == ctx->big ? 1.0 : big_ratio;
    ctx->nesting = 0;
    const double before[2] = {ctx->pen[0], ctx->pen[1]};
    shx_interpret(ctx, code, glyph, toggles);
    ctx->string_steps_left -= TK_SHAPE_MAX_STEPS - std::max(ctx->steps_left, 0);
    if (ctx->vertical && !(ctx->pen[1] < before[1])) {
      // A shape font without vertical commands leaves the pen on the line: in a vertical
      // style the next character still stands below this one, a character height and a gap
      // lower, in the same column.
      const double above = ctx->font && ctx->font->kind == TK_FONT_TRUETYPE ? 1000.0
                           : ctx->above                                     ? double(ctx->above)
                                                                            : 1.0;
      ctx->pen[0] = before[0];
      ctx->pen[1] = before[1] - above * 4 / 3 * ctx->yscale;
    }
  }
  return 1;
}

uint16_t shx_big_font_glyph_height(TkFont* big) {
  if (!big || big->kind != TK_FONT_BIG || !big->big_index) return 0;
  // The first letters of the index are enough to tell the height the font was drawn to; a
  // damaged font whose letters run long is cut short, as a string of them would be.
  constexpr uint32_t kLettersMeasured = 128;
  TkShapeContext ctx;
  shx_begin_shapes(&ctx, nullptr, big, nullptr, nullptr);
  ctx.big = big;
  double identity[16];
  tk_matrix_identity(identity);
  double top = 0;
  const uint32_t n = std::min<uint32_t>(big->big_entry_count, kLettersMeasured);
  for (uint32_t i = 0; i < n && ctx.string_steps_left > 0; ++i) {
    const uint8_t* e = big->big_index + 5u * i;
    // Code 0 is the information record's (or an empty slot), no letter.
    if (e[0] == 0 && e[1] == 0) continue;
    double box[8] = {1e300, 1e300, 0, 1, -1e300, -1e300, 0, 1};
    ctx.box = box;
    ctx.box_matrix = identity;
    ctx.pen[0] = ctx.pen[1] = 0;
    ctx.xscale = ctx.yscale = 1.0;
    ctx.stack_top = -1;
    ctx.nesting = 0;
    font_seek(big, TkFontPos{0, 0, big->big_data_start + (e[2] | e[3] << 8 | uint32_t(e[4]) << 16)});
    shx_interpret(&ctx, uint16_t(e[0] | e[1] << 8), big, 0);
    ctx.string_steps_left -= TK_SHAPE_MAX_STEPS - std::max(ctx.steps_left, 0);
    if (std::isfinite(box[5]) && box[5] > top) top = box[5];
  }
  return top >= 0.5 ? uint16_t(std::lround(std::min(top, 65535.0))) : 0;
}

namespace {

// The big font's height: its record's, else the height its letters reach (0 when neither).
double big_units(const TkFont* big) {
  if (!big) return 0;
  return big->big_height ? double(big->big_height) : double(big->glyph_height);
}

}  // namespace

double shx_text_unit(const TkFont* main, const TkFont* big) {
  const double u = big_units(big) > 0 ? big_units(big) : main ? double(main->above) : 0.0;
  return u > 0 ? u : 1.0;
}

double shx_main_letter_scale(const TkFont* main, const TkFont* big) {
  const double b = big_units(big);
  return main && main->above && b > 0 ? b / main->above : 1.0;
}

void style_truetype_face(const TkTextStyleRecord* style, char face[512], uint32_t* bits) {
  face[0] = 0;
  *bits = 0xFFFFFFFF;
  if (!style || !style->xdata) return;
  TkBlob* r = blob_open_read(style->xdata);
  if (!r) return;
  TkXdataItem item;
  while (xdata_read_item(r, &item)) {
    if (item.code == 1000) {
      std::memcpy(face, item.value, 511);
      face[511] = 0;
    } else if (item.code == 1071) {
      std::memcpy(bits, item.value, 4);
    }
  }
  blob_close(r);
}

namespace {

struct StyleFonts {
  TkFont* main;
  TkFont* big;
  double big_ratio;
  double unit;  // font units of one text height
  // A vertical style stacks the characters of a shape font in a column. A TrueType face has no
  // vertical form: the font bridge moves its pen along the line, as in any other style.
  uint8_t vertical;
};

StyleFonts style_fonts(TkDrawing* drawing, const TkTextStyleRecord* style, bool fallback) {
  StyleFonts s{};
  TkFont* first = tk_state ? tk_state->builtin_fonts[0] : nullptr;
  char face[512];
  uint32_t bits = 0xFFFFFFFF;
  style_truetype_face(style, face, &bits);
  s.main = font_resolve(drawing, style ? style->font_file : "", TK_FONT_MASK_MAIN,
                        fallback ? first : nullptr, face, bits);
  if (!s.main && fallback) s.main = first;
  if (style && style->bigfont_file[0])
    s.big = font_resolve(drawing, style->bigfont_file, TK_FONT_MASK_BIG, nullptr, nullptr,
                         0xFFFFFFFF);
  s.big_ratio = shx_main_letter_scale(s.main, s.big);
  s.unit = shx_text_unit(s.main, s.big);
  s.vertical = style && (style->flags & 4) && s.main && s.main->kind != TK_FONT_TRUETYPE ? 1 : 0;
  return s;
}

// m = m * Shear * Scale: font units to text units of the given height (row vectors, so the
// shear acts first).
void text_scale(const TkTextParams* p, double unit, double height, double m[16]) {
  double wf = p->width_factor != 0 ? p->width_factor : 1.0;
  bool backwards = p->generation & 2, upside = p->generation & 4;
  if (upside) height = -height;
  if (backwards != upside) wf = -wf;
  double ob = p->oblique;
  if (ob > kPi / 2) ob -= kTwoPi;
  double x[16];
  tk_matrix_identity(x);
  if (ob != 0) x[4] = std::tan(ob);
  x[0] = height / unit * wf;
  x[4] *= height / unit * wf;
  x[5] = height / unit;
  tk_matrix_multiply(m, x, m);
}

void rotate_after(double angle, double m[16]) {
  double r[16];
  tk_matrix_identity(r);
  r[0] = std::cos(angle);
  r[1] = std::sin(angle);
  r[4] = -r[1];
  r[5] = r[0];
  tk_matrix_multiply(m, r, m);
}

// Room for the matrices of a view of a few viewports, which nearly every view is: a text then
// needs no allocation of its own.
constexpr int kRoomViewports = 4;

// Moves the scaled and turned system t to the insertion point, through the entity's own system
// and the block transform; gives t in every viewport of the pass, in room when it holds them
// (kRoomViewports) and else in memory of its own, or null when memory runs out. What it gives
// goes back through release_placement.
double (*place_in_viewports(double t[16], const double insertion[3], const TkEntityHeader* entity,
                            const double transform[16], double (*room)[16]))[16] {
  double move[16];
  tk_matrix_identity(move);
  move[12] = insertion[0];
  move[13] = insertion[1];
  move[14] = insertion[2];
  tk_matrix_multiply(t, move, t);
  if (entity->flags & TK_ENTITY_EXTRUDED) {
    double ecs[16];
    tk_matrix_from_extrusion(entity->extrusion, ecs);
    tk_matrix_multiply(t, ecs, t);
  }
  tk_matrix_multiply(t, transform, t);
  const TkRegenContext& r = tk_regen;
  int count = r.viewport_count ? r.viewport_count : 1;
  auto* m = count <= kRoomViewports
                ? room
                : static_cast<double(*)[16]>(mem_alloc(sizeof(double) * 16 * size_t(count)));
  if (m)
    for (int v = 0; v < count; ++v) tk_matrix_multiply(t, r.state->viewports[v].matrix, m[v]);
  return m;
}

// Lets go of what place_in_viewports gave.
void release_placement(double (*m)[16], double (*room)[16]) {
  if (m != room) mem_free(m);
}

// What each printable ASCII letter of a shapes font covers, measured once per pass: its box
// relative to where the pen starts it, and where it leaves the pen. A plain text whose letters
// would leave no trace (inside the extents of a pass that only widens them, or outside the view)
// is left out without interpreting its glyphs, which is most of what its drawing would cost.
struct GlyphBound {
  uint8_t state;  // 0 not measured, 1 measured, 2 not bounded here
  double box[4];  // empty (min above max) for a blank
  double advance[2];
};

struct FontBounds {
  const TkDrawing* drawing;
  const TkFont* font;
  GlyphBound glyph[95];
};

std::vector<FontBounds> g_font_bounds;

const GlyphBound& glyph_bound(TkDrawing* drawing, TkFont* main, FontBounds& fb, uint8_t code) {
  GlyphBound& g = fb.glyph[code - 32];
  if (g.state) return g;
  g.state = 2;
  // The letter as the string would find it: one the font lacks comes from elsewhere.
  TkFont* glyph = font_find_text_glyph(drawing, main, nullptr, code, 1);
  if (glyph != main) return g;
  TkShapeContext ctx;
  shx_begin_shapes(&ctx, drawing, main, nullptr, nullptr);
  double b[8] = {1e300, 1e300, 0, 1, -1e300, -1e300, 0, 1};
  ctx.box = b;
  ctx.box_matrix = ctx.transform;
  shx_interpret(&ctx, code, glyph, 0);
  // Measuring charges an arc by its pieces and drawing by a flat 40: a letter that used more
  // than a small share of its steps could be cut short at another place when drawn, and leave
  // the pen elsewhere.
  const int32_t used = TK_SHAPE_MAX_STEPS - ctx.steps_left;
  if (ctx.steps_left < 0 || used > TK_SHAPE_MAX_STEPS / 41) return g;
  if (!std::isfinite(ctx.pen[0]) || !std::isfinite(ctx.pen[1])) return g;
  g.advance[0] = ctx.pen[0];
  g.advance[1] = ctx.pen[1];
  if (b[0] <= b[4] && b[1] <= b[5]) {
    if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[4]) ||
        !std::isfinite(b[5]))
      return g;
    // Measuring walks an arc in pieces of its own, the drawing in those of the view: the
    // letter's own size and the font's height around it cover any difference between them.
    const double pad = std::fmax(std::fmax(b[4] - b[0], b[5] - b[1]),
                                 double(std::max(main->above, main->below)));
    g.box[0] = b[0] - pad;
    g.box[1] = b[1] - pad;
    g.box[2] = b[4] + pad;
    g.box[3] = b[5] + pad;
  } else {
    g.box[0] = g.box[1] = 1;
    g.box[2] = g.box[3] = -1;
  }
  g.state = 1;
  return g;
}

// The box in font units that holds every stroke of a plain text in a shapes font without a
// big font, or false when the text is not such a text or a letter is not bounded here.
bool plain_text_bound(TkDrawing* drawing, TkFont* main, const char* text, double out[4]) {
  if (!main || main->kind == TK_FONT_TRUETYPE) return false;
  FontBounds* fb = nullptr;
  for (FontBounds& f : g_font_bounds)
    if (f.font == main && f.drawing == drawing) fb = &f;
  if (!fb) {
    g_font_bounds.push_back(FontBounds{});
    fb = &g_font_bounds.back();
    fb->drawing = drawing;
    fb->font = main;
  }
  double pen[2] = {0, 0};
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  for (const char* c = text; *c; ++c) {
    const uint8_t code = static_cast<uint8_t>(*c);
    // Control sequences (%%, \U+, \M+) and letters beyond ASCII take other roads.
    if (code < 32 || code > 126 || code == '%' || code == '\\') return false;
    const GlyphBound& g = glyph_bound(drawing, main, *fb, code);
    if (g.state != 1) return false;
    if (g.box[0] <= g.box[2]) {
      // As fmin and fmax, a NaN left out; comparisons rather than the library's calls, a few
      // for every letter of every text.
      auto lesser = [](double a, double b) { return b < a ? b : a; };
      auto greater = [](double a, double b) { return b > a ? b : a; };
      box[0] = lesser(box[0], pen[0] + g.box[0]);
      box[1] = lesser(box[1], pen[1] + g.box[1]);
      box[2] = greater(box[2], pen[0] + g.box[2]);
      box[3] = greater(box[3], pen[1] + g.box[3]);
    }
    pen[0] += g.advance[0];
    pen[1] += g.advance[1];
  }
  if (!(box[0] <= box[2])) box[0] = box[1] = box[2] = box[3] = 0;
  std::memcpy(out, box, sizeof box);
  return true;
}

}  // namespace

void shx_forget_text_bounds() {
  g_font_bounds.clear();
  g_kept_fonts.clear();
}

void shx_forget_font(const TkFont* font) {
  for (size_t i = 0; i < g_kept_fonts.size(); ++i) {
    if (g_kept_fonts[i]->font != font) continue;
    g_kept_fonts.erase(g_kept_fonts.begin() + std::ptrdiff_t(i));
    return;
  }
}

int16_t regen_text_extents(TkDrawing* drawing, const char* text, const TkTextParams* params,
                           const TkTextStyleRecord* style, double box[4], double* descent,
                           uint16_t fallback, uint8_t* column) {
  StyleFonts f = style_fonts(drawing, style, fallback != 0);
  if (!f.main) return tk_fail(TK_ERR_FONT_OPEN);
  if (column) *column = f.vertical;
  // Without the fallback a big font that will not load fails the measurement; with it the
  // text is measured as it is drawn, without the big font.
  if (!fallback && style && style->bigfont_file[0] && !f.big) return tk_fail(TK_ERR_BIGFONT_OPEN);
  TkShapeContext ctx{};
  ctx.drawing = drawing;
  ctx.font = f.main;
  ctx.big = f.big;
  ctx.above = f.main->above;
  ctx.vertical = f.vertical;
  tk_matrix_identity(ctx.transform);
  TkTextParams unit_params = *params;
  text_scale(&unit_params, f.unit, 1.0, ctx.transform);
  double b[8] = {1e300, 1e300, 0, 1, -1e300, -1e300, 0, 1};
  ctx.box = b;
  ctx.box_matrix = ctx.transform;
  ctx.draw = 0;
  if (text) shx_draw_string(&ctx, text, f.big_ratio);
  // A string whose glyphs draw nothing (blanks) still has the width its pen travelled.
  double pen[4] = {ctx.pen[0], ctx.pen[1], 0, 1};
  tk_matrix_transform_point4(pen, ctx.transform, pen);
  // The pen ends left of the start in backwards text: the box spans both ends either way.
  box[0] = std::fmin(std::fmin(b[0], 0.0), pen[0]);
  box[1] = b[1];
  box[2] = std::fmax(std::fmax(b[4], 0.0), pen[0]);
  box[3] = b[5];
  if (descent) *descent = f.main->above ? -(double(f.main->below) / f.main->above) : 0.0;
  return 1;
}

int16_t regen_text_entity(TkDrawing* drawing, const double insertion[3], const char* text,
                          const TkTextStyleRecord* style, const TkTextParams* params,
                          const double transform[16], double min_height) {
  if (text_is_blank(text)) return 1;
  StyleFonts f = style_fonts(drawing, style, true);
  if (!f.main) return 1;
  double height = params->height;
  const TkHeader* hdr = drawing->header;
  TkRegenContext& r = tk_regen;
  TkEntityHeader* scratch = tk_display_callbacks->scratch_header;
  if ((hdr && hdr->qtextmode) || std::fabs(height) < min_height) {
    double wf = params->width_factor != 0 ? params->width_factor : 1.0;
    double length = double(std::strlen(text)) * wf * height * ((params->generation & 2) ? -1 : 1);
    double a = params->rotation + (style && (style->flags & 4) ? 3 * kPi / 2 : 0);
    double end[3] = {insertion[0] + length * std::cos(a), insertion[1] + length * std::sin(a),
                     insertion[2]};
    int first, last;
    uint16_t kind = scratch->kind;
    scratch->kind = TK_CIRCLE;
    regen_viewport_range(&first, &last);
    int count = r.viewport_count ? r.viewport_count : 1;
    auto* m = static_cast<double(*)[16]>(mem_alloc(sizeof(double) * 16 * size_t(count)));
    if (!m) {
      scratch->kind = kind;
      return tk_fail_alloc(TK_ERR_TEXT_MATRICES);
    }
    for (int v = 0; v < count; ++v) tk_matrix_multiply(transform, r.state->viewports[v].matrix, m[v]);
    double p[3] = {insertion[0], insertion[1], insertion[2]}, q[3] = {end[0], end[1], end[2]};
    regen_line(drawing, p, q, transform, m, nullptr, drawing, nullptr, ++r.run_counter, 0);
    if (!(std::fabs(height) < min_height)) {
      double h = (params->generation & 4) ? -height : height;
      double up[3] = {-h * std::sin(params->rotation), h * std::cos(params->rotation), 0};
      double a1[3] = {insertion[0] + up[0], insertion[1] + up[1], insertion[2]};
      double b1[3] = {end[0] + up[0], end[1] + up[1], end[2]};
      const double* pts[4] = {insertion, a1, b1, end};
      for (int i = 0; i < 3; ++i) {
        double s0[3], s1[3];
        std::memcpy(s0, pts[i], sizeof s0);
        std::memcpy(s1, pts[i + 1], sizeof s1);
        regen_line(drawing, s0, s1, transform, m, nullptr, drawing, nullptr, ++r.run_counter, 0);
      }
    }
    mem_free(m);
    scratch->kind = kind;
    return 1;
  }
  if (style &&
      (font_name_holds(style->font_file, ".PFB") || font_name_holds(style->font_file, ".pfb")))
    height /= 2;
  double t[16];
  tk_matrix_identity(t);
  TkTextParams p = *params;
  text_scale(&p, f.unit, height, t);
  if (params->rotation != 0) rotate_after(params->rotation, t);
  double room[kRoomViewports][16];
  auto* m = place_in_viewports(t, insertion, scratch, transform, room);
  if (!m) return tk_fail_alloc(TK_ERR_TEXT_MATRICES);
  TkShapeContext ctx{};
  ctx.drawing = drawing;
  ctx.font = f.main;
  ctx.big = f.big;
  ctx.above = f.main->above;
  ctx.vertical = f.vertical;
  ctx.draw = 1;
  std::memcpy(ctx.transform, t, sizeof t);
  ctx.matrices = m;
  uint16_t kind = scratch->kind;
  scratch->kind = TK_TEXT;
  double bound[4];
  if (!f.big && !ctx.vertical && plain_text_bound(drawing, f.main, text, bound) &&
      regen_leaves_no_trace(m, bound[0], bound[1], bound[2], bound[3], 0.0)) {
    scratch->kind = kind;
    release_placement(m, room);
    return 1;
  }
  double saved_scale = r.arc_resolution_scale;
  r.arc_resolution_scale *= std::fabs(height / f.unit);
  shx_draw_string(&ctx, text, f.big_ratio);
  r.arc_resolution_scale = saved_scale;
  scratch->kind = kind;
  release_placement(m, room);
  return 1;
}

int16_t regen_shape_entity(TkDrawing* drawing, const double insertion[3], uint16_t number,
                           const TkTextStyleRecord* style, const TkTextParams* params,
                           const double transform[16]) {
  // Only the style's own shape font draws a shape: the built-in text font knows no shapes.
  TkFont* font = style ? font_resolve(drawing, style->font_file, TK_FONT_MASK_MAIN, nullptr,
                                      nullptr, 0xFFFFFFFF)
                       : nullptr;
  TkFont* builtin = tk_state ? tk_state->builtin_fonts[0] : nullptr;
  if (!font || font == builtin || font->kind == TK_FONT_TRUETYPE || font_is_substitute(font) || number > 255)
    return 1;
  TkRegenContext& r = tk_regen;
  TkEntityHeader* scratch = tk_display_callbacks->scratch_header;
  // Shape units are drawing units at size 1: sheared, scaled by (width factor x size, size),
  // rotated, moved to the insertion point, then through the entity's own system.
  double t[16];
  tk_matrix_identity(t);
  text_scale(params, 1.0, params->height, t);
  if (params->rotation != 0) rotate_after(params->rotation, t);
  double room[kRoomViewports][16];
  auto* m = place_in_viewports(t, insertion, scratch, transform, room);
  if (!m) return tk_fail_alloc(TK_ERR_REGEN_SHAPE_MATRICES);
  TkShapeContext ctx;
  shx_begin_shapes(&ctx, drawing, font, t, m);
  uint8_t codepage = 0;
  TkFont* glyph = font_find_glyph(drawing, font, nullptr, number, codepage);
  double saved_scale = r.arc_resolution_scale;
  r.arc_resolution_scale *= std::fabs(params->height);
  if (glyph) shx_interpret(&ctx, number, glyph, 0);
  r.arc_resolution_scale = saved_scale;
  release_placement(m, room);
  return 1;
}
