// The clipboard as the grid's cut-and-paste feature sees it: opened with a grid as its owner,
// emptied, given data written into a memory file, and read back through one. The Windows build
// installs the system clipboard (its files are CSharedFile blocks of global memory); elsewhere,
// and in tests, a clipboard held in this process answers.
// Not for: what is written (the text and styles exchange features).
#ifndef GRID_FEATURES_GXCLIPBOARD_H
#define GRID_FEATURES_GXCLIPBOARD_H

#include "Framework.h"
#include "MemFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CGXGridCore;

enum : UINT { GX_CF_TEXT = 1, GX_CF_OEMTEXT = 7 };

class CGXClipboard {
 public:
  virtual ~CGXClipboard() = default;
  // Whether a window other than the grid's holds the clipboard open now.
  virtual BOOL IsOpenByOther(CGXGridCore* pGrid) = 0;
  virtual BOOL Open(CGXGridCore* pGrid) = 0;
  virtual void Close() = 0;
  virtual BOOL Empty() = 0;
  virtual UINT RegisterFormat(LPCTSTR pszName) = 0;
  virtual BOOL IsFormatAvailable(UINT nFormat) = 0;
  // A new file to write a format's data into (the caller deletes it).
  virtual CMemFile* NewDataFile() = 0;
  // Hands the file's contents to the open clipboard; the file is empty afterwards. TRUE when the
  // clipboard took them.
  virtual BOOL SetData(UINT nFormat, CMemFile* pFile) = 0;
  // A file reading the open clipboard's data of a format (the caller deletes it; the clipboard
  // keeps its data), or null when the format is absent.
  virtual CFile* GetData(UINT nFormat) = 0;
};

// The clipboard the grids use; never null (a clipboard of this process when none is installed).
CGXClipboard* GXGetClipboard();
// Installs a clipboard (null: back to the default); the caller keeps ownership.
void GXSetClipboard(CGXClipboard* pClipboard);

// A clipboard held in this process: what the native build and the tests use.
class CGXMemClipboard : public CGXClipboard {
 public:
  BOOL IsOpenByOther(CGXGridCore* pGrid) override;
  BOOL Open(CGXGridCore* pGrid) override;
  void Close() override;
  BOOL Empty() override;
  UINT RegisterFormat(LPCTSTR pszName) override;
  BOOL IsFormatAvailable(UINT nFormat) override;
  CMemFile* NewDataFile() override;
  BOOL SetData(UINT nFormat, CMemFile* pFile) override;
  CFile* GetData(UINT nFormat) override;

  // What a test sets: another owner holding the clipboard open, and formats put there by
  // "another program".
  void SetForeignData(UINT nFormat, const void* pData, size_t nSize);
  BOOL m_bHeldByOther = FALSE;
  int m_nOpenCount = 0;

 private:
  CGXGridCore* m_pOwner = nullptr;
  BOOL m_bOpen = FALSE;
  std::map<UINT, std::vector<BYTE>> m_data;
};

#endif  // GRID_FEATURES_GXCLIPBOARD_H
