// The edit-in-progress kind of a windowless cell (the Ex check box and radio button): a click or key
// changes the value in the control's private copy of the cell's style, and the grid stores it, or
// cancels it, as it does an edit cell's text.
// Not for: the cells that write every click at once.
#ifndef GRID_CONTROLS_GXEDITINPROGRESS_H
#define GRID_CONTROLS_GXEDITINPROGRESS_H

#include "GXGridCore.h"

template <class TBase>
class CGXEditInProgress : public TBase {
 public:
  using TBase::TBase;

  void SetActive(BOOL bActive) override {
    if (bActive && !m_bActive) {
      this->FreeStyle(FALSE);
      this->LoadStyle();
    }
    m_bActive = bActive;
  }
  BOOL IsActive() const override { return m_bActive; }
  void SetModify(BOOL bModified) override { m_bModified = bModified; }
  BOOL GetModify() const override { return m_bModified; }
  void Init(ROWCOL nRow, ROWCOL nCol) override {
    TBase::Init(nRow, nCol);
    this->FreeStyle(FALSE);
    this->LoadStyle();
    SetModify(FALSE);
  }
  // The engine clears the modified mark before it asks for the store.
  BOOL Store() override {
    if (this->CachedStyle() == nullptr)
      return TRUE;
    const CString s = this->CachedStyle()->GetValue();
    SetActive(FALSE);
    this->FreeStyle(TRUE);
    return this->StoreValue(this->m_nRow, this->m_nCol, s);
  }
  BOOL OnCancelEditing() override {
    const BOOL bHad = m_bModified;
    this->FreeStyle(FALSE);
    m_bModified = FALSE;
    return bHad;
  }

  BOOL m_bActive = FALSE;
  BOOL m_bModified = FALSE;

 protected:
  // Sets the edited value (Delete empties it) and tells the grid.
  void ChangeValue(const CString& sValue) {
    this->CachedStyle()->SetValue(sValue);
    this->Refresh();
    m_bModified = TRUE;
    this->NotifyChanged();
  }
};

#endif  // GRID_CONTROLS_GXEDITINPROGRESS_H
