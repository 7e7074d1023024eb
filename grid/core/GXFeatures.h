// The abstract application-wide feature objects of the grid that the data model forwards to:
// serialisation, style comparison, parameter copy and the print device. Each feature is one object
// reached through the library's state (GXGridState.h); a null pointer there means the feature is
// absent and the forwarding operation does nothing.
// Not for: the per-grid features, which belong to the engine.
#ifndef GRID_CORE_GXFEATURES_H
#define GRID_CORE_GXFEATURES_H

#include "Framework.h"

class CGXGridParam;
class CGXData;
class CGXStylesMap;
class CGXProperties;
class CGXStyle;
class CGXFont;
class CGXInteriorFill;
class CGXBorderLine;
class CGXStylePtrArray;
class CGXStylePtrArrayPtrArray;
class CGXPrintDevice;
class CGXGridSurface;

// The root of the application-wide feature objects, so that the library's state frees them alike.
class CGXAbstractFeature {
 public:
  virtual ~CGXAbstractFeature() = default;
};

class CGXAbstractGridDocSerializeImp : public CGXAbstractFeature {
 public:
  virtual void SerializeStylesMap(CGXStylesMap* pMap, CArchive& ar) = 0;
  virtual void SerializeData(CGXData* pData, CArchive& ar) = 0;
  virtual void SerializeCellRows(CGXStylePtrArrayPtrArray* pRows, CArchive& ar) = 0;
  virtual void SerializeStyleArray(CGXStylePtrArray* pArray, CArchive& ar) = 0;
  virtual void SerializeProperties(CGXProperties* pProperties, CArchive& ar) = 0;
  virtual void SerializeParam(CGXGridParam* pParam, CArchive& ar) = 0;
};

class CGXAbstractStyleSerializeImp : public CGXAbstractFeature {
 public:
  virtual void SerializeFont(CGXFont* pFont, CArchive& ar) = 0;
  virtual CArchive& SerializeInterior(CGXInteriorFill* pFill, CArchive& ar) = 0;
  virtual void SerializeBorderLine(CGXBorderLine* pLine, CArchive& ar) = 0;
  virtual void SerializeStyle(CGXStyle* pStyle, CArchive& ar, const CGXStylesMap* pStylesMap) = 0;
};

class CGXAbstractSerializeCR5CompatibleImp : public CGXAbstractFeature {
 public:
  virtual void ReadOldUserAttributes(CGXStyle* pStyle, CArchive& ar) = 0;
};

class CGXAbstractStyleCompareSubsetImp : public CGXAbstractFeature {
 public:
  virtual BOOL IsSubSet(const CGXStyle* pStyle, const CGXStyle* pOther) = 0;
};

class CGXAbstractGridParamCopyOperatorImp : public CGXAbstractFeature {
 public:
  virtual void CopyParam(CGXGridParam& dest, const CGXGridParam& src) = 0;
  virtual void CopyStylesMap(CGXStylesMap& dest, const CGXStylesMap& src) = 0;
  virtual void CopyProperties(CGXProperties& dest, const CGXProperties& src) = 0;
};

// The printer settings of a parameter object; the handles are the window system's global memory,
// kept here as opaque values. The window system's headers name one of its functions like an
// operation here: the name stays ours whatever was included before.
#pragma push_macro("SetDefaultPrinter")
#undef SetDefaultPrinter
class CGXAbstractPrintDeviceImp : public CGXAbstractFeature {
 public:
  virtual void SetDeviceHandles(CGXPrintDevice* pDevice, void* hDevNames, void* hDevMode) = 0;
  virtual void SetDeviceBytes(CGXPrintDevice* pDevice, const BYTE* pNames, DWORD nNames, const BYTE* pMode,
                              DWORD nMode) = 0;
  virtual void ResetDevice(CGXPrintDevice* pDevice) = 0;
  // Fresh heap blocks (delete[] by the caller) with the two device blocks.
  virtual void GetDeviceBytes(CGXPrintDevice* pDevice, void* hDevNames, void* hDevMode, BYTE** ppNames,
                              DWORD* pnNames, BYTE** ppMode, DWORD* pnMode) = 0;
  virtual void SetDefaultPrinter(CGXPrintDevice* pDevice) = 0;
  virtual void* GetPrinterDC(CGXPrintDevice* pDevice) = 0;
  virtual void ReleasePrinterDC(CGXPrintDevice* pDevice) = 0;
};
#pragma pop_macro("SetDefaultPrinter")

// Draws a cell's text at the angle of its font's orientation (tenths of a degree), keeping the
// cell's alignment (the window system's DrawText flags: 1 centre, 2 right, 4 vertical centre,
// 8 bottom); the clip is the cell when null.
class CGXAbstractDrawRotatedTextImp : public CGXAbstractFeature {
 public:
  virtual int DrawRotatedText(CGXGridSurface& surface, LPCTSTR pszText, int nLength, const CRect& rect,
                              UINT nFlags, LONG nOrientation, DWORD rgb, const CRect* pClip) = 0;
};

// Saved grid state in the application's profile: base styles, single styles and fonts, and the
// properties.
class CGXAbstractGridProfileImp : public CGXAbstractFeature {
 public:
  virtual void WriteProfile(const CGXStylesMap& map) = 0;
  virtual void WriteFont(const CGXFont& font, LPCTSTR pszSection, LPCTSTR pszKey) = 0;
  virtual void WriteStyle(const CGXStyle& style, LPCTSTR pszSection, const CGXStylesMap* pMap) = 0;
  virtual void WriteProperties(const CGXProperties& properties) = 0;
  virtual BOOL ReadProfile(CGXStylesMap& map) = 0;
  virtual BOOL ReadFont(CGXFont& font, LPCTSTR pszSection, LPCTSTR pszKey) = 0;
  virtual BOOL ReadStyle(CGXStyle& style, LPCTSTR pszSection, const CGXStylesMap* pMap) = 0;
  virtual BOOL ReadProperties(CGXProperties& properties) = 0;
};

// Reorders whole rows (columns) of a cell store: entry i of the order is the offset from the
// range's top row (left column) of the row (column) that is to stand at offset i.
class CGXCellRange;
class CGXAbstractGridSortMoveDataImp : public CGXAbstractFeature {
 public:
  virtual BOOL SortRows(CGXData* pData, const CGXCellRange& range, const CDWordArray& order) = 0;
  virtual BOOL SortCols(CGXData* pData, const CGXCellRange& range, const CDWordArray& order) = 0;
};

// Shows a cell's value by the number format of its style, and reads a typed number back with the
// format that the typing implies.
class CGXAbstractNumberFormattingImp : public CGXAbstractFeature {
 public:
  // With a null text the style's own value and value type stand in for the two arguments; the
  // last two numbers are not used. Fills sResult and returns it.
  virtual CString& FormatValue(CString& sResult, const CGXStyle& style, LPCTSTR pszValue, UINT nValueType,
                               int nUnused1, int nUnused2) = 0;
  // TRUE when the whole text is a number; the format and places it implies when both are given.
  virtual BOOL ParseNumber(LPCTSTR pszText, double& dValue, UINT* pnFormat = nullptr, UINT* pnPlaces = nullptr) = 0;
  BOOL ParseValue(LPCTSTR pszText, double& dValue) { return ParseNumber(pszText, dValue); }
};

// The long-operation bracket's feature (progress, status text and abort).
class CGXLongOperation;
class CGXAbstractLongOperationImp : public CGXAbstractFeature {
 public:
  virtual void Begin(CGXLongOperation* pOp) = 0;
  virtual void End(CGXLongOperation* pOp) = 0;
  virtual void FreeStatusText(CGXLongOperation* pOp) = 0;
  virtual BOOL SetStatusText(CGXLongOperation* pOp, LPCTSTR pszText, BOOL bCopy) = 0;
  virtual BOOL CheckAbort(CGXLongOperation* pOp, BOOL* pbAbort) = 0;
  virtual BOOL ShowProgress(CGXLongOperation* pOp) = 0;
  virtual void ProcessMessages(CGXLongOperation* pOp) = 0;
};

#endif  // GRID_CORE_GXFEATURES_H
