// Makes the grid layouts of the two CALS dialogs at build time: builds each parameter object as
// the dialog expects it and stores it through the grid's own storing, so the program loads exactly
// what the grid library writes.
//   cals_layout_gen OUTDIR GRIDCORE.rc GRIDCONTROLS.rc
// writes OUTDIR/cals_header_layout.bin (the header grid) and OUTDIR/cals_spec_layout.bin (the
// field specification grid). The grid's string tables give the standard styles and the user
// attributes the names the program's own tables give them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Archive.h"
#include "File.h"
#include "GXControl.h"
#include "GXComboBox.h"
#include "GXControlFactory.h"
#include "GXEditVariants.h"
#include "GXGridParam.h"
#include "GXStatic.h"
#include "CalsLayout.h"

namespace {

std::map<UINT, std::string> g_strings;

// The lines `NUMBER "text"` of a string table; "\n", "\t", "\\" and "\"" inside the quotes.
bool ReadStringTable(const char* pszPath) {
  std::ifstream in(pszPath);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] < '0' || line[i] > '9') continue;
    const UINT nId = (UINT)std::strtoul(line.c_str() + i, nullptr, 10);
    size_t q = line.find('"', i);
    if (q == std::string::npos) continue;
    std::string text;
    for (size_t k = q + 1; k < line.size() && line[k] != '"'; ++k) {
      char c = line[k];
      if (c == '\\' && k + 1 < line.size()) {
        c = line[++k];
        c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
      }
      text += c;
    }
    g_strings[nId] = text;
  }
  return true;
}

int LoadFromTables(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf) {
  auto it = g_strings.find(nID);
  if (it == g_strings.end() || nMaxBuf == 0) return 0;
  size_t n = it->second.size() < nMaxBuf - 1 ? it->second.size() : nMaxBuf - 1;
  std::memcpy(lpszBuf, it->second.data(), n);
  lpszBuf[n] = '\0';
  return (int)n;
}

// A parameter object with the standard styles, the attributes and properties of a new grid.
std::unique_ptr<CGXGridParam> NewParam(ROWCOL nRows, ROWCOL nCols) {
  auto param = std::make_unique<CGXGridParam>();
  CGXStylesMap* pMap = new CGXStylesMap;
  pMap->CreateStandardStyles();
  CGXControlFactory().RegisterUserAttributes(pMap);
  param->SetStylesMap(pMap);
  CGXProperties* pProps = new CGXProperties;
  pProps->AddDefaultUserProperties();
  param->SetProperties(pProps);
  CGXData* pData = new CGXData;
  pData->SetRowCount(nRows);
  pData->SetColCount(nCols);
  param->SetData(pData);
  param->SetPrintDevice(new CGXPrintDevice);
  return param;
}

void SetCell(CGXGridParam* param, ROWCOL nRow, ROWCOL nCol, const char* pszValue) {
  CGXStyle style;
  style.SetValue(pszValue);
  param->GetData()->StoreStyleRowCol(nRow, nCol, &style, CGXStyle::modeCopy, 0);
}

void SetColumn(CGXGridParam* param, ROWCOL nCol, const CGXStyle& style) {
  param->GetData()->StoreStyleRowCol(0, nCol, &style, CGXStyle::modeCopy, -1);
}

// The editor's grid: one row per field, the value column; rows come from the specification.
std::unique_ptr<CGXGridParam> HeaderLayout() {
  std::unique_ptr<CGXGridParam> param = NewParam(1, 1);
  SetCell(param.get(), 0, 0, kCalsLayoutFieldHeader);
  SetCell(param.get(), 0, 1, kCalsLayoutValueHeader);
  param->m_colWidths[1] = kCalsLayoutValueWidth;
  return param;
}

// The specification grid: one row per field of a specification, its seven properties.
std::unique_ptr<CGXGridParam> SpecLayout() {
  std::unique_ptr<CGXGridParam> param = NewParam(kCalsSpecRows, kCalsSpecCols);
  param->m_sText = kCalsSpecTitle;
  static const char* const kHeaders[kCalsSpecCols] = {
      "Active", "Description", "Type", "Start", "Length", "Edit", "Default value"};
  for (ROWCOL c = 1; c <= kCalsSpecCols; ++c) SetCell(param.get(), 0, c, kHeaders[c - 1]);

  CGXStyle active;
  active.SetControl(GX_IDS_CTRL_CHECKBOX).SetValue("0");
  SetColumn(param.get(), kCalsSpecColActive, active);

  for (ROWCOL r = 1; r <= kCalsSpecRows; ++r) {
    char name[16];
    std::snprintf(name, sizeof name, "Field%u", (unsigned)r);
    SetCell(param.get(), r, kCalsSpecColName, name);
  }

  CGXStyle kind;
  kind.SetControl(GX_IDS_CTRL_ZEROBASED_EX)
      .SetChoiceText("SRCDOC\nDSTDOC\nNOTES\nDOCCLS")
      .SetValue("0");
  // Kept with the layout as it always was; nothing here reads it.
  kind.SetCustomAttr(GX_IDS_UA_TABLIST_UNIQUEID, "SRCDOC\nDSTDOC\nNOTES");
  SetColumn(param.get(), kCalsSpecColKind, kind);

  char max[16];
  std::snprintf(max, sizeof max, "%d", kCalsMaxFieldLength);
  CGXStyle spin;
  spin.SetControl(GX_IDS_CTRL_SPINEDIT).SetValue("1");
  spin.SetCustomAttr(GX_IDS_UA_VALID_MIN, "1");
  spin.SetCustomAttr(GX_IDS_UA_VALID_MAX, max);
  spin.SetCustomAttr(GX_IDS_UA_VALID_MSG, kCalsSpecRangeWarning);
  spin.SetCustomAttr(GX_IDS_UA_SPINBOUND_MIN, "1");
  spin.SetCustomAttr(GX_IDS_UA_SPINBOUND_MAX, max);
  spin.SetCustomAttr(GX_IDS_UA_SPINSTART, "1");
  SetColumn(param.get(), kCalsSpecColStart, spin);
  SetColumn(param.get(), kCalsSpecColLength, spin);

  CGXStyle edit;
  edit.SetControl(GX_IDS_CTRL_CHECKBOX).SetValue("1");
  SetColumn(param.get(), kCalsSpecColEditable, edit);
  param->m_colWidths[kCalsSpecColName] = 2 * param->m_nDefaultColWidth;
  param->m_colWidths[kCalsSpecColDefault] = 2 * param->m_nDefaultColWidth;
  return param;
}

bool Store(const CGXGridParam& param, const std::string& path) {
  try {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
    CArchive ar(&file, CArchive::store);
    ar << static_cast<const CObject*>(&param);
    ar.Close();
    file.Close();
    return true;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cals_layout_gen OUTDIR GRIDCORE.rc GRIDCONTROLS.rc\n");
    return 2;
  }
  if (!ReadStringTable(argv[2]) || !ReadStringTable(argv[3])) {
    std::fprintf(stderr, "cals_layout_gen: cannot read the grid's string tables\n");
    return 1;
  }
  AfxSetLoadStringProc(&LoadFromTables);
  InitGridLibrary(1536, 0, 0);
  const std::string dir = argv[1];
  if (!Store(*HeaderLayout(), dir + "/" + kCalsHeaderLayoutFile) ||
      !Store(*SpecLayout(), dir + "/" + kCalsSpecLayoutFile)) {
    std::fprintf(stderr, "cals_layout_gen: cannot write the layouts into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
