// The grid's undo and redo commands: each holds what it takes to reverse one grid operation and, when
// executed, calls that engine operation again with the saved values. The operation, running in undo or
// redo mode, records the command that reverses it in turn, so undo and redo are symmetric. Commands are
// made, filed and executed only by the command factory (GXCommandFactory.h), which also declares the
// abstract factory the engine reaches.
// Not for: deciding what an operation saves (the engine's operations do) or the undo lists (the
// parameter object keeps them).
#ifndef GRID_CORE_GXCOMMAND_H
#define GRID_CORE_GXCOMMAND_H

#include "GXGridParam.h"

class CGXGridCore;

// The mode of every undoable engine operation and of CGXCommand::Execute.
enum CommandMode {
  gxDo = 0,        // a user or program operation: recorded for undo, the redo list is emptied
  gxRollback = 1,  // an open transaction is run back: nothing is recorded
  gxUndo = 2,      // an undo step: the reverse command goes to the redo list
  gxRedo = 3       // a redo step: the reverse command goes to the undo list
};

class CGXCommand : public CObject {
  DECLARE_DYNAMIC(CGXCommand)

 public:
  CGXCommand() = default;
  ~CGXCommand() override;
  void Serialize(CArchive& ar) override;  // commands are never stored
  virtual BOOL Execute(CGXGridCore* pGrid, int nMode) = 0;
  // The menu text: the user's action this command reverses.
  virtual CString GetDescription() const = 0;

  ROWCOL m_nRow = 0;
  ROWCOL m_nCol = 0;
  BOOL m_bCurrentCell = FALSE;
  CObject* m_pDataUndoInfo = nullptr;  // owned

 protected:
  // The text of a string id, loaded once into the class's slot; a single blank when it is missing.
  static CString LoadDescription(CString& sSlot, UINT nId);
};

// Several commands run as one step: an undo transaction, or the reverse commands one block records
// while it is undone or redone.
class CGXBlockCmd : public CGXCommand {
  DECLARE_DYNAMIC(CGXBlockCmd)

 public:
  explicit CGXBlockCmd(LPCTSTR pszDescription);
  ~CGXBlockCmd() override;
  BOOL Execute(CGXGridCore* pGrid, int nMode) override;
  CString GetDescription() const override { return m_sDescription; }

  CObList m_subCommands;  // owned, newest first
  CString m_sDescription;

 private:
  void KeepUnfinishedSteps(int nFinished, CObList* pTarget, CGXBlockCmd* pReverse);
};

// --- shapes ----------------------------------------------------------------------------------------------
// Most commands differ only in the engine operation they call and their menu text; the row and column
// twins hold the same values. The fields of each shape live here once, the classes below add the call.

// A span of rows or columns and one old value per row or column (owned): heights or widths in the
// parameter object's stored units (-1: none stored), or hidden flags.
template <class T>
class CGXLineValuesCmd : public CGXCommand {
 public:
  CGXLineValuesCmd(ROWCOL nFrom, ROWCOL nTo, T* pOld) : m_nFrom(nFrom), m_nTo(nTo), m_pOld(pOld) {}
  ~CGXLineValuesCmd() override { delete[] m_pOld; }
  ROWCOL m_nFrom, m_nTo;
  T* m_pOld;  // owned
};
using CGXLineSizesCmd = CGXLineValuesCmd<LONG>;
using CGXLineFlagsCmd = CGXLineValuesCmd<BYTE>;

// An old default height or width.
class CGXDefaultSizeCmd : public CGXCommand {
 public:
  explicit CGXDefaultSizeCmd(int nOld) : m_nOld(nOld) {}
  int m_nOld;
};

// A span of rows or columns (the ones that were inserted).
class CGXLineSpanCmd : public CGXCommand {
 public:
  CGXLineSpanCmd(ROWCOL nFrom, ROWCOL nTo) : m_nFrom(nFrom), m_nTo(nTo) {}
  ROWCOL m_nFrom, m_nTo;
};

// A span of rows or columns and where it goes.
class CGXLineMoveCmd : public CGXCommand {
 public:
  CGXLineMoveCmd(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) : m_nFrom(nFrom), m_nTo(nTo), m_nDest(nDest) {}
  ROWCOL m_nFrom, m_nTo, m_nDest;
};

// Frees an array of styles (and the data object's undo info that may stand behind the last cell).
void GXFreeStyleArray(CObArray* pArray);

// What the removal of rows (columns) saved so that they can be inserted again: their sizes in stored
// units (-1: none), the stored styles of their cells row by row (null where none; the entry behind the
// last cell may hold the data object's undo info) and of the whole rows (columns). Any part may be null.
struct CGXRemovedCells {
  LONG* pSizes = nullptr;
  CObArray* pCellStyles = nullptr;
  CObArray* pLineStyles = nullptr;
  ROWCOL nOtherCount = 0;  // columns (rows) of the saved cells
};

// Where removed rows or columns are to be inserted again, how many, and what they held (owned).
class CGXLineInsertCmd : public CGXCommand {
 public:
  CGXLineInsertCmd(ROWCOL nAt, ROWCOL nCount, const CGXRemovedCells& saved)
      : m_nAt(nAt), m_nCount(nCount), m_saved(saved) {}
  ~CGXLineInsertCmd() override;
  ROWCOL m_nAt, m_nCount;
  CGXRemovedCells m_saved;  // owned
};

// The old frozen and header counts of rows or columns.
class CGXFrozenCmd : public CGXCommand {
 public:
  CGXFrozenCmd(ROWCOL nFrozen, ROWCOL nHeader) : m_nFrozen(nFrozen), m_nHeader(nHeader) {}
  ROWCOL m_nFrozen, m_nHeader;
};

// A copy of an old object (owned), made when the command was created.
template <class T>
class CGXCopyCmd : public CGXCommand {
 public:
  explicit CGXCopyCmd(T* pOld) : m_pOld(pOld) {}
  ~CGXCopyCmd() override { delete m_pOld; }
  T* m_pOld;  // owned
};
using CGXStylesMapCopyCmd = CGXCopyCmd<CGXStylesMap>;
using CGXPropertiesCopyCmd = CGXCopyCmd<CGXProperties>;

// A range and an order of its rows (columns): entry i is the offset of the line that goes to offset i.
class CGXMoveDataCmd : public CGXCommand {
 public:
  CGXMoveDataCmd(const CGXCellRange& range, CDWordArray* pOrder) : m_range(range), m_pOrder(pOrder) {}
  ~CGXMoveDataCmd() override { delete m_pOrder; }
  CGXCellRange m_range;
  CDWordArray* m_pOrder;  // owned
};

// A command class of one of the shapes: its own run-time class, the engine operation it calls and its
// menu text (one per class, loaded on first use).
#define GX_DECLARE_COMMAND(class_name, shape)             \
  class class_name : public shape {                       \
    DECLARE_DYNAMIC(class_name)                           \
                                                          \
   public:                                                \
    using shape::shape;                                   \
    BOOL Execute(CGXGridCore* pGrid, int nMode) override; \
    CString GetDescription() const override;              \
  };

GX_DECLARE_COMMAND(CGXSetRowHeightCmd, CGXLineSizesCmd)
GX_DECLARE_COMMAND(CGXSetColWidthCmd, CGXLineSizesCmd)
GX_DECLARE_COMMAND(CGXHideRowsCmd, CGXLineFlagsCmd)
GX_DECLARE_COMMAND(CGXHideColsCmd, CGXLineFlagsCmd)
GX_DECLARE_COMMAND(CGXSetDefaultRowHeightCmd, CGXDefaultSizeCmd)
GX_DECLARE_COMMAND(CGXSetDefaultColWidthCmd, CGXDefaultSizeCmd)
GX_DECLARE_COMMAND(CGXMoveRowsCmd, CGXLineMoveCmd)
GX_DECLARE_COMMAND(CGXMoveColsCmd, CGXLineMoveCmd)
GX_DECLARE_COMMAND(CGXRemoveRowsCmd, CGXLineSpanCmd)
GX_DECLARE_COMMAND(CGXRemoveColsCmd, CGXLineSpanCmd)
GX_DECLARE_COMMAND(CGXInsertRowsCmd, CGXLineInsertCmd)
GX_DECLARE_COMMAND(CGXInsertColsCmd, CGXLineInsertCmd)
GX_DECLARE_COMMAND(CGXSetFrozenRowsCmd, CGXFrozenCmd)
GX_DECLARE_COMMAND(CGXSetFrozenColsCmd, CGXFrozenCmd)
GX_DECLARE_COMMAND(CGXChangeStylesMapCmd, CGXStylesMapCopyCmd)
GX_DECLARE_COMMAND(CGXChangePropertiesCmd, CGXPropertiesCopyCmd)
GX_DECLARE_COMMAND(CGXMoveDataRowsCmd, CGXMoveDataCmd)
GX_DECLARE_COMMAND(CGXMoveDataColsCmd, CGXMoveDataCmd)

#undef GX_DECLARE_COMMAND

// --- commands of their own shape ---------------------------------------------------------------------------

class CGXSetCoveredCellsCmd : public CGXCommand {
  DECLARE_DYNAMIC(CGXSetCoveredCellsCmd)

 public:
  CGXSetCoveredCellsCmd(ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol)
      : m_nRow0(nRow), m_nCol0(nCol), m_nToRow(nToRow), m_nToCol(nToCol) {}
  BOOL Execute(CGXGridCore* pGrid, int nMode) override;
  CString GetDescription() const override;
  ROWCOL m_nRow0, m_nCol0, m_nToRow, m_nToCol;
};

class CGXSetStyleRangeCmd : public CGXCommand {
  DECLARE_DYNAMIC(CGXSetStyleRangeCmd)

 public:
  CGXSetStyleRangeCmd(const CGXCellRange& range, int nType, CObArray* pStyles)
      : m_range(range), m_nType(nType), m_pStyles(pStyles) {}
  ~CGXSetStyleRangeCmd() override { GXFreeStyleArray(m_pStyles); }
  BOOL Execute(CGXGridCore* pGrid, int nMode) override;
  CString GetDescription() const override;
  CGXCellRange m_range;
  int m_nType;
  CObArray* m_pStyles;  // owned
};

// A base style's old settings under its id; the menu text is the style's name.
class CGXChangeBaseStyleCmd : public CGXCopyCmd<CGXStyle> {
  DECLARE_DYNAMIC(CGXChangeBaseStyleCmd)

 public:
  CGXChangeBaseStyleCmd(WORD nId, CGXStyle* pOld, LPCTSTR pszName)
      : CGXCopyCmd<CGXStyle>(pOld), m_sName(pszName), m_nId(nId) {}
  BOOL Execute(CGXGridCore* pGrid, int nMode) override;
  CString GetDescription() const override { return m_sName; }
  CString m_sName;
  WORD m_nId;
};

// A range name set: undo puts the old range back, or deletes a name that had none.
class CGXSetRangeNameCmd : public CGXCommand {
  DECLARE_DYNAMIC(CGXSetRangeNameCmd)

 public:
  CGXSetRangeNameCmd(LPCTSTR pszName, BOOL bHadRange, const CGXCellRange& range)
      : m_sName(pszName), m_bHadRange(bHadRange), m_range(range) {}
  BOOL Execute(CGXGridCore* pGrid, int nMode) override;
  CString GetDescription() const override;
  CString m_sName;
  BOOL m_bHadRange;
  CGXCellRange m_range;
};

// A range name deleted: undo sets it again with its range and what it carried.
class CGXDeleteRangeNameCmd : public CGXCommand {
  DECLARE_DYNAMIC(CGXDeleteRangeNameCmd)

 public:
  CGXDeleteRangeNameCmd(LPCTSTR pszName, const CGXCellRange& range, CObject* pObject)
      : m_sName(pszName), m_range(range), m_pObject(pObject) {}
  ~CGXDeleteRangeNameCmd() override { delete m_pObject; }
  BOOL Execute(CGXGridCore* pGrid, int nMode) override;
  CString GetDescription() const override;
  CString m_sName;
  CGXCellRange m_range;
  CObject* m_pObject;  // owned until executed
};

#endif  // GRID_CORE_GXCOMMAND_H
