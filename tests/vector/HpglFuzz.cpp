// Any bytes as a plot file, converted as the program converts one: into a new drawing of the
// started toolkit, which is then handed out and closed. Without a crash, a hang or a read past
// the end, every entity with finite coordinates, and within what a user's machine gives a file
// (the fuzz runs' time and memory limits): a short plot that asks for an enormous drawing is
// stopped, not built.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/toolkit/core/init_data_support.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/state.h"
#include "vector/model/Hpgl.h"
#include "vector/model/Tavelo.h"

namespace {

void Check(const HpglPoint& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
}

// The program's output over the drawing wrapper, each call checked first.
class CheckedOutput : public TaveloHpglOutput {
 public:
  using TaveloHpglOutput::TaveloHpglOutput;
  void AddLine(const HpglPoint& s, const HpglPoint& e, uint64_t layer, uint32_t rgb) override {
    Check(s);
    Check(e);
    TaveloHpglOutput::AddLine(s, e, layer, rgb);
  }
  void AddArc(const HpglPoint& c, double s, double e, double r, uint64_t layer,
              uint32_t rgb) override {
    Check(c);
    TaveloHpglOutput::AddArc(c, s, e, r, layer, rgb);
  }
  void AddCircle(const HpglPoint& c, double r, uint64_t layer, uint32_t rgb) override {
    Check(c);
    TaveloHpglOutput::AddCircle(c, r, layer, rgb);
  }
  void AddText(const HpglPoint& at, const std::string& text, double height, const char* font,
               double rotation, int weight, int italic, uint64_t layer, uint32_t rgb) override {
    Check(at);
    TaveloHpglOutput::AddText(at, text, height, font, rotation, weight, italic, layer, rgb);
  }
  void AddHatch(const std::vector<HpglPoint>& buffer, uint64_t layer, uint32_t rgb) override {
    for (const HpglPoint& p : buffer) Check(p);
    TaveloHpglOutput::AddHatch(buffer, layer, rgb);
  }
  void Error(const char*) override {}
};

void StartToolkit() {
  static const bool started = [] {
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    return tk_init_core(nullptr, 1, &status) != 0;
  }();
  if (!started) std::abort();
}

}  // namespace

// The memory limit of the runs stands for what the conversion holds; ASan's default quarantine
// would add up to 256 MB of blocks the conversion has already freed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartToolkit();
  TkDrawing* drawing = nullptr;
  {
    CTavelo tavelo;
    if (!tavelo.Drawing()) std::abort();
    CheckedOutput out(&tavelo);
    ConvertHpglBytes(data, size, out);
    drawing = tavelo.DetachDrawing();
  }
  tk_close_drawing(drawing);
  return 0;
}
