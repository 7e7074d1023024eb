// Benchmark under Wine: the dialogs that fill from a drawing's tables, at n and 4n rows, so that a
// fill that grows faster than its rows shows as a ratio well above 4. For the DWG layer dialog of
// drawings naming 15,000 and 60,000 layers: the processor time from the command to the dialog
// standing on the screen, of "Show all", of saving the states as a layer setting, of choosing
// "< Standard >" and that setting again, and of OK. For the SHX mapping dialog of drawings whose
// text styles name 2,000 and 8,000 shape fonts that are nowhere: the open and first paint, which
// gather the substitutions, and the dialog's showing.
//   table_dialogs_bench [N]   (N: the smaller layer count; the font counts are N / 7.5)
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "VLRApp.h"
#include "VLRDoc.h"
#include "resource.h"
#include "tests/app/win32/BenchApp.h"
#include "vector/Dwg.h"
#include "vector/VectorResource.h"

namespace {

using vvtest::CpuNow;
using vvtest::Pump;

std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  return std::string(dir) + name;
}

// An R12 DXF naming `layers` layers, a line on every hundredth, and `fonts` text styles each of a
// shape font of its own that no folder holds, with a text in each.
bool WriteTables(const std::string& path, int layers, int fonts) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n");
  std::fprintf(f, "0\nTABLE\n2\nLAYER\n70\n%d\n", layers + 1);
  std::fprintf(f, "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n");
  for (int i = 0; i < layers; ++i)
    std::fprintf(f, "0\nLAYER\n2\nL%06d-%s\n70\n0\n62\n%d\n6\nCONTINUOUS\n", i,
                 i % 3 == 0 ? "WALLS" : i % 3 == 1 ? "DOORS" : "TEXT", i % 3 == 2 ? -3 : 1 + i % 250);
  std::fprintf(f, "0\nENDTAB\n");
  std::fprintf(f, "0\nTABLE\n2\nSTYLE\n70\n%d\n", fonts + 1);
  std::fprintf(f, "0\nSTYLE\n2\nSTANDARD\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\ntxt\n4\n\n");
  for (int i = 0; i < fonts; ++i)
    std::fprintf(f, "0\nSTYLE\n2\nS%05d\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\nnofont%05d.shx\n4\n\n",
                 i, i);
  std::fprintf(f, "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
  for (int i = 0; i < layers; i += 100)
    std::fprintf(f, "0\nLINE\n8\nL%06d-%s\n10\n%d.0\n20\n0.0\n11\n%d.0\n21\n50.0\n", i,
                 i % 3 == 0 ? "WALLS" : i % 3 == 1 ? "DOORS" : "TEXT", i / 100, i / 100);
  for (int i = 0; i < fonts; ++i)
    std::fprintf(f, "0\nTEXT\n8\n0\n7\nS%05d\n10\n%d.0\n20\n%d.0\n40\n1.0\n1\nAB\n", i, i % 100 * 3, 60 + i / 100 * 2);
  std::fprintf(f, "0\nENDSEC\n0\nEOF\n");
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

// The steps a modal dialog is worked through, from a thread timer that fires whenever the
// dialog's loop has nothing else to do: each step waits for its window to be the active one and
// visible, and its action's processor time is printed.
struct Step {
  const char* caption;
  const char* what;  // printed with the time; null: not timed
  std::function<void(HWND)> act;
};
std::vector<Step> g_steps;
size_t g_next = 0;
double g_mark = 0;  // processor time when the step before was taken (or the command given)
bool g_shownTimed = false;

std::string Caption(HWND h) {
  char text[256] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = GetActiveWindow();
  if (g_next >= g_steps.size() || !active || !IsWindowVisible(active) || Caption(active) != g_steps[g_next].caption)
    return;
  const Step step = g_steps[g_next++];
  if (!g_shownTimed) {
    std::printf("    shown after %.0f ms of processor time\n", CpuNow() - g_mark);
    g_shownTimed = true;
  }
  const double before = CpuNow();
  step.act(active);
  if (step.what) std::printf("    %s: %.0f ms\n", step.what, CpuNow() - before);
  std::fflush(stdout);
}

void RunWithSteps(const char* name, const std::function<void()>& command, std::vector<Step> steps) {
  std::printf("  %s\n", name);
  g_steps = std::move(steps);
  g_next = 0;
  g_shownTimed = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &StepTimer);
  g_mark = CpuNow();
  command();
  KillTimer(nullptr, timer);
  if (g_next != g_steps.size()) std::printf("    (a step was not reached)\n");
}

// Sent, not posted: the step's time is its action's.
void Press(HWND dlg, int id) {
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
}

void Choose(HWND dlg, int id, const char* text) {
  HWND combo = GetDlgItem(dlg, id);
  const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)at, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

void MeasureLayers(CVLRApp* app, int layers) {
  const std::string path = TempPath("vv_table_dialogs_layers.dxf");
  if (!WriteTables(path, layers, 0)) {
    std::printf("could not write %s\n", path.c_str());
    return;
  }
  std::printf("%d layers\n", layers);
  double cpu = CpuNow();
  auto* doc = static_cast<CVLRDoc*>(app->OpenDocumentFile(path.c_str()));
  if (!doc || !doc->IsVector()) {
    std::printf("  did not open\n");
    return;
  }
  POSITION pos = doc->GetFirstViewPosition();
  if (CView* view = pos ? doc->GetNextView(pos) : nullptr) view->UpdateWindow();
  std::printf("  open and first paint: %.0f ms of processor time\n", CpuNow() - cpu);
  RunWithSteps("layer dialog, then Cancel", [&] { doc->OnDwgLayers(); },
               {{"DWG Layers", "Show all", [](HWND dlg) { Press(dlg, IDC_DWGLAY_SHOWALL); }},
                {"DWG Layers", "Hide all", [](HWND dlg) { Press(dlg, IDC_DWGLAY_HIDEALL); }},
                {"DWG Layers", "Cancel", [](HWND dlg) { Press(dlg, IDCANCEL); }}});
  RunWithSteps("layer dialog, a setting saved and chosen, then OK", [&] { doc->OnDwgLayers(); },
               {{"DWG Layers", "Save (with the name's dialog)", [](HWND dlg) { Press(dlg, IDC_DWGLAY_SAVE); }},
                {"Text", nullptr,
                 [](HWND dlg) {
                   SetDlgItemTextA(dlg, 1026, "VVBench");
                   PostMessageA(dlg, WM_COMMAND, IDOK, 0);
                 }},
                {"DWG Layers", "choose < Standard >", [](HWND dlg) { Choose(dlg, IDC_DWGLAY_SETTING, "< Standard >"); }},
                {"DWG Layers", "choose the saved setting", [](HWND dlg) { Choose(dlg, IDC_DWGLAY_SETTING, "VVBench"); }},
                {"DWG Layers", "Delete the setting",
                 [](HWND dlg) {
                   AfxSetMessageBoxHook([](LPCSTR, UINT, UINT) { return IDYES; });
                   Press(dlg, IDC_DWGLAY_DELETE);
                   AfxSetMessageBoxHook(&vvtest::PrintMessageBox);
                 }},
                {"DWG Layers", "OK (and the redraw)",
                 [doc](HWND dlg) {
                   Press(dlg, IDOK);
                   POSITION p = doc->GetFirstViewPosition();
                   if (CView* view = p ? doc->GetNextView(p) : nullptr) view->UpdateWindow();
                 }}});
  app->CloseAllDocuments(FALSE);
  Pump(20);
  DeleteFileA(path.c_str());
}

void MeasureFonts(CVLRApp* app, int fonts) {
  const std::string path = TempPath("vv_table_dialogs_fonts.dxf");
  if (!WriteTables(path, 0, fonts)) {
    std::printf("could not write %s\n", path.c_str());
    return;
  }
  std::printf("%d missing shape fonts\n", fonts);
  double cpu = CpuNow();
  auto* doc = static_cast<CVLRDoc*>(app->OpenDocumentFile(path.c_str()));
  if (!doc || !doc->IsVector()) {
    std::printf("  did not open\n");
    return;
  }
  POSITION pos = doc->GetFirstViewPosition();
  if (CView* view = pos ? doc->GetNextView(pos) : nullptr) view->UpdateWindow();
  std::printf("  open and first paint: %.0f ms of processor time\n", CpuNow() - cpu);
  RunWithSteps("SHX mapping dialog", [&] { doc->OnShxMapping(); },
               {{"SHX Mapping", nullptr, [](HWND dlg) {
                   std::printf("    rows: %d\n", (int)SendDlgItemMessageA(dlg, IDC_SHXMAP_LIST, LVM_GETITEMCOUNT, 0, 0));
                   PostMessageA(dlg, WM_COMMAND, IDOK, 0);
                 }}});
  app->CloseAllDocuments(FALSE);
  Pump(20);
  DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 15000;
  if (n <= 0) return 2;
  vvtest::CBenchApp* app = vvtest::StartBenchApp();
  if (!app) return 1;
  MeasureLayers(app, n);
  MeasureLayers(app, 4 * n);
  MeasureFonts(app, n * 2 / 15);
  MeasureFonts(app, n * 8 / 15);
  if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
  Pump(20);
  return 0;
}
