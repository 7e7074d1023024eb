// The input mask of a masked edit cell and the text edited under it: positions parsed from the mask
// (literals and the six mask characters), typed characters checked and case-converted, placed,
// inserted and deleted, and the shown text and the value text made from each other. Without a mask it
// is a plain text buffer with a maximum length. Characters are single bytes or the two bytes of a
// double-byte character of the active code page.
// Not for: the edit window or the cell (keys, caret, clipboard).
#ifndef GRID_CONTROLS_GXMASKDATA_H
#define GRID_CONTROLS_GXMASKDATA_H

#include "GXGridCore.h"

#include <vector>

// How a character of the active code page classifies and changes case: its code is the byte, or the
// lead byte times 256 plus the trail byte. The Windows build installs the run-time library's multibyte
// functions; without them a character is a digit or a letter only in ASCII.
struct GXMBCHARPROCS {
  BOOL (*pfnIsDigit)(UINT nCode);
  BOOL (*pfnIsAlpha)(UINT nCode);
  UINT (*pfnToLower)(UINT nCode);
  UINT (*pfnToUpper)(UINT nCode);
};

class CGXMaskData {
 public:
  CGXMaskData() = default;
  virtual ~CGXMaskData() = default;

  virtual void ClearMask();
  virtual void SetMask(const char* pszMask);
  virtual void GetData(CString& sOut, int nFrom = 0, int nTo = -1, BOOL bTrimRight = FALSE) const;
  virtual int PushInput(const char* pszText, int nPos, BOOL bInsert);
  virtual void GetDisplayString(CString& sOut, int nFrom = 0, int nTo = -1) const;
  virtual int SetDisplayString(const char* pszText, int nPos, BOOL bInsert);
  virtual BOOL IsValidInput(int nPos, CString& sChar) const;
  virtual int GetNextDataPos(int nPos) const;
  virtual int GetPrevDataPos(int nPos) const;
  virtual int GetEndOfInput(int nPos) const;
  virtual BOOL InsertAt(int nPos, const CString& sChar, int* pNext = nullptr);
  virtual void DeleteRange(int nEnd, int nStart);
  virtual BOOL IsDataValid() const;
  virtual BOOL IsEmptyMask() const { return m_mask.empty(); }
  virtual int GetDisplayLength() const { return (int)m_data.size(); }
  virtual int PosToByte(int nPos) const;
  virtual int ByteToPos(int nOffset) const;
  virtual void ResetData();
  virtual int GetMaxLength() const { return m_nMaxLength; }
  virtual void SetMaxLength(int nLength) { m_nMaxLength = nLength; }
  virtual BOOL IsMaskChar(char c) const;
  virtual BOOL IsLiteral(int nPos) const;

  BOOL SetPromptChar(const CString& sPrompt, BOOL bReplaceInData);
  const CString& GetPromptChar() const { return m_sPrompt; }

  // Whether the system works with double-byte characters (positions and bytes then differ); the
  // Windows build sets it once at start-up.
  static BOOL s_bDbcsEnabled;
  // Installs the classification of characters (null: ASCII only); the caller keeps the record.
  static void SetCharProcs(const GXMBCHARPROCS* pProcs);
  // The characters of a text: one byte each, or a lead byte with its trail byte.
  static std::vector<CString> SplitChars(const char* pszText);

 protected:
  std::vector<CString> m_mask;
  std::vector<BYTE> m_literal;
  std::vector<CString> m_data;
  CString m_sPrompt = "_";
  int m_nMaxLength = 0x7FFFFFFF;

 private:
  int MaskLength() const { return (int)m_mask.size(); }
  BOOL IsPrompt(int nPos) const { return nPos >= 0 && nPos < (int)m_data.size() && m_data[(size_t)nPos] == m_sPrompt; }
};

#endif  // GRID_CONTROLS_GXMASKDATA_H
