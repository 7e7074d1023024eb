/*
 * Works out the values a drawing needs around the toolkit calls: palette numbers, record names,
 * text style flags, view scaling, panning, point conversion, colour slots and error texts.
 * TaveloFitScale produces the scales, in view units per device unit, and offsets that
 * TaveloWorldToDevice then applies to each point. State that lasts between calls sits in a
 * per-thread colour memo, the caller's TaveloPanState and the table inside TaveloColourSlots.
 */
#include "vector/model/TaveloModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>

#include "vector/model/AciPalette.h"

namespace {

// Distance is the sum of the three channel differences, at most 765, with red in the low byte of a
// palette entry.
int SearchNearestColor(int r, int g, int b) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    uint32_t c = AciRgbPalette[i];
    int d = std::abs(int(c & 0xff) - r) + std::abs(int((c >> 8) & 0xff) - g) +
            std::abs(int((c >> 16) & 0xff) - b);
    // Strictly less, so the lowest index wins among equally near colours.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

// An rgb of -1 gives 256, which the search can never return; other values are cut to their low 24
// bits.
int NearestColorIndex(int64_t rgb) {
  if (rgb == -1) return 256;
  const uint32_t key = uint32_t(rgb & 0xFFFFFF);
  // A converter asks for the colour of every entity it adds, with only a few pen colours
  // between them: the answers are remembered so that a large plot file does not search the
  // palette a million times.
  struct Remembered {
    uint32_t key;  // the colour plus one; 0 for an empty entry
    int index;
  };
  thread_local Remembered memo[64] = {};
  // Red 0x0000FF and blue 0xFF0000 both fold to entry 63 and evict each other; comparing the whole
  // key below keeps such a collision from returning the wrong index.
  Remembered& m = memo[(key ^ key >> 8 ^ key >> 16) & 63];
  if (m.key != key + 1) m = {key + 1, SearchNearestColor(int(key & 0xff), int(key >> 8 & 0xff),
                                                         int(key >> 16 & 0xff))};
  return m.index;
}

// Cuts the name to 32 bytes, so longer names that differ only later become equal. "Pen 1.5"
// becomes "PEN_1_5".
std::string TaveloRecordName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (out.size() == 32) break;
    // strchr also finds the terminating zero, hence the separate test for a zero byte.
    out.push_back(std::strchr(":; \\/.,+*\"#", c) && c != 0
                      ? '_'
                      : char(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

// Written and read at the same bit: a style written italic comes back italic.
uint32_t TaveloTextFlags(int weight, int italic) {
  return (weight >= 700 ? kTaveloBoldFlag : 0) | (italic > 0 ? kTaveloItalicFlag : 0);
}

// An empty or inverted rectangle, or an aspect that is not positive (NaN included), returns the
// default fit. With aspect 1, a 1000 by 500 view on a 100 by 100 device gets scales of 10 and a
// vertical offset of 25.
TaveloFit TaveloFitScale(const TaveloRect& device, const TaveloRect& view, double aspect) {
  TaveloFit fit;
  double dw = device.right - device.left, dh = device.bottom - device.top;
  double vw = view.right - view.left, vh = view.bottom - view.top;
  if (dw <= 0 || dh <= 0 || vw <= 0 || vh <= 0 || !(aspect > 0)) return fit;
  auto whole = [](double v) { return int32_t(std::lround(v)); };
  if (dh / dw >= vh / vw / aspect) {
    // The view's width fills the device; the height is centred.
    double sx = vw * aspect / dw, sy = sx * aspect;
    // At least 1, because the offsets here and the point conversion divide by the scale.
    fit.scaleX = std::max(1, whole(sx));
    fit.scaleY = std::max(1, whole(sy));
    fit.offsetX = whole(device.left - view.left / double(fit.scaleX));
    // Centring uses the rounded scale, the one points are really divided by.
    fit.offsetY = whole((dh - vh / fit.scaleY) * 0.5 - view.top / double(fit.scaleY) + device.top);
  } else {
    double sy = vh * aspect / dh, sx = sy * aspect;
    fit.scaleY = std::max(1, whole(sy));
    fit.scaleX = std::max(1, whole(sx));
    fit.offsetY = whole(device.top - view.top / double(fit.scaleY));
    fit.offsetX = whole((dw - vw / fit.scaleX) * 0.5 - view.left / double(fit.scaleX) + device.left);
  }
  return fit;
}

// Decides whether the last drawn view can simply be moved, and updates the state to match. An
// empty device returns the view and leaves the state alone.
TaveloRect TaveloPanView(TaveloPanState* state, const TaveloRect& device, const TaveloRect& view,
                         const TaveloRect& client, bool* pan) {
  *pan = false;
  const int64_t dw = int64_t(device.right) - device.left, dh = int64_t(device.bottom) - device.top;
  if (dw == 0 || dh == 0) return view;
  const int64_t sx = (int64_t(view.right) - view.left) / dw;
  const int64_t sy = (int64_t(view.bottom) - view.top) / dh;
  auto same = [](const TaveloRect& a, const TaveloRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  const TaveloRect& last = state->view;
  const int64_t lw = int64_t(last.right) - last.left, lh = int64_t(last.bottom) - last.top;
  if (state->drawn && sx == state->scaleX && sy == state->scaleY && same(client, state->client) &&
      lw >= int64_t(view.right) - view.left && lh >= int64_t(view.bottom) - view.top &&
      view.left + lw <= INT32_MAX && view.top + lh <= INT32_MAX) {
    *pan = true;
    // The old size is kept at the new corner: after 0 to 1050 on a device 100 wide, a view of 20
    // to 1040 has the same whole scale, 10, and comes back as 20 to 1070.
    state->view = {view.left, view.top, int32_t(view.left + lw), int32_t(view.top + lh)};
    return state->view;
  }
  state->drawn = true;
  state->scaleX = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, sx)));
  state->scaleY = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, sy)));
  state->client = client;
  state->view = view;
  return view;
}

// World y grows upwards and device y downwards, hence the reversed subtraction. The result must
// fit 32 bits, as the casts do not check.
TaveloPoint TaveloWorldToDevice(double x, double y, const double viewOrigin[2], double scale,
                                const TaveloPoint& origin, const TaveloFit& fit) {
  double dx = ((x - viewOrigin[0]) * scale + origin.x) / fit.scaleX + fit.offsetX + 0.5;
  double dy = ((viewOrigin[1] - y) * scale + origin.y) / fit.scaleY + fit.offsetY + 0.5;
  return {int32_t(dx), int32_t(dy)};
}

// The angle is in radians.
TaveloPoint TaveloPolarPoint(double x, double y, double angle, double distance) {
  return {int32_t(x + std::cos(angle) * distance + 0.5), int32_t(y + std::sin(angle) * distance + 0.5)};
}

TaveloColourSlots::TaveloColourSlots() {
  for (int i = 0; i < 16; ++i) m_slotColor[i] = int16_t(i);
}

// Colours 0 to 7 have fixed slots; others share slots 8 to 15, and recreate tells the caller that
// the returned slot has just changed colour.
int TaveloColourSlots::Select(int colour, bool* recreate) {
  *recreate = false;
  if (colour >= 0 && colour <= 7) return colour;
  for (int slot = 8; slot < 16; ++slot)
    if (m_slotColor[slot] == colour) return slot;
  int slot = m_nextSlot;
  m_slotColor[slot] = int16_t(colour);
  *recreate = true;
  // Slots are replaced in rotation, 15 being followed by 8, regardless of how recently one was
  // used.
  m_nextSlot = int16_t(m_nextSlot == 15 ? 8 : m_nextSlot + 1);
  return slot;
}

// An unknown kind gives an empty string.
std::string TaveloCriticalErrorText(int kind, int lastError, const char* errorText) {
  switch (kind) {
    case 1: return "DWG: File read error";
    case 2: {
      char buf[512];
      std::snprintf(buf, sizeof buf, "DWG: critical error %d, aderror %d (%s), terminating", 2,
                    lastError, errorText ? errorText : "");
      return buf;
    }
    case 3: return "DWG: critical error: disk full";
    case 4: return "DWG: critical error: write abort";
    case 5: return "DWG: critical error -- buffer overrun, terminating";
    case 6: return "DWG: critical error -- bad data detected, terminating";
    default: return "";
  }
}
