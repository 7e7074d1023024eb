// Document templates: the document string, matching a file to a template, and making a new
// document with its frame and view.
#include "DocTemplate.h"

#include <algorithm>
#include <vector>

#include "Document.h"
#include "FrameWnd.h"
#include "View.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() {
  if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
  if (m_hMenuEmbedding) ::DestroyMenu(m_hMenuEmbedding);
}

void CDocTemplate::LoadTemplate() {
  if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
  HINSTANCE h = AfxGetResourceHandle();
  LPCSTR name = MAKEINTRESOURCEA(m_nIDResource);
  if (!m_hMenuShared && ::FindResourceA(h, name, reinterpret_cast<LPCSTR>(RT_MENU))) m_hMenuShared = ::LoadMenuA(h, name);
  if (!m_hAccelTable) m_hAccelTable = ::LoadAcceleratorsA(h, name);
  LPCSTR embedding = MAKEINTRESOURCEA(m_nIDOleEmbedding);
  if (m_nIDOleEmbedding && !m_hMenuEmbedding && ::FindResourceA(h, embedding, reinterpret_cast<LPCSTR>(RT_MENU))) {
    m_hMenuEmbedding = ::LoadMenuA(h, embedding);
  }
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  return AfxExtractSubString(rString, m_strDocStrings, static_cast<int>(index));
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch) {
  rpDocMatch = nullptr;
  for (POSITION pos = GetFirstDocPosition(); pos;) {
    CDocument* doc = GetNextDoc(pos);
    if (doc->GetPathName().CompareNoCase(lpszPathName) == 0) {
      rpDocMatch = doc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    CString path(lpszPathName);
    // The extension may be given as ".ext" or "*.ext".
    if (ext[0] == '*') ext = ext.Mid(1);
    if (path.GetLength() >= ext.GetLength() && path.Right(ext.GetLength()).CompareNoCase(ext) == 0) {
      return yesAttemptNative;
    }
  }
  return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CDocument* doc = static_cast<CDocument*>(m_pDocClass->CreateObject());
  if (doc) AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass) return nullptr;
  CFrameWnd* frame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
  if (!frame) return nullptr;
  // A frame that fails to load has deleted itself already.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

BOOL CDocTemplate::SaveAllModified() {
  for (POSITION pos = GetFirstDocPosition(); pos;) {
    if (!GetNextDoc(pos)->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  // Each close removes the document from the list. A document that refuses to go (its data
  // could not be saved) stays open and in the list; it is asked once, and the rest still close.
  std::vector<CDocument*> refused;
  for (;;) {
    CDocument* next = nullptr;
    for (POSITION pos = GetFirstDocPosition(); pos && !next;) {
      CDocument* doc = GetNextDoc(pos);
      if (std::find(refused.begin(), refused.end(), doc) == refused.end()) next = doc;
    }
    if (!next) return;
    next->OnCloseDocument();
    for (POSITION pos = GetFirstDocPosition(); pos;) {
      if (GetNextDoc(pos) == next) {
        refused.push_back(next);
        break;
      }
    }
  }
}

// --- MDI template ---------------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
  // Documents still open at exit go with the template.
  std::vector<CDocument*> docs = m_docList;
  for (CDocument* d : docs) delete d;
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_docList.push_back(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), pDoc), m_docList.end());
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const {
  return m_docList.empty() ? nullptr : AfxIndexToPosition(0);
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
  size_t i = AfxPositionToIndex(rPos);
  rPos = i + 1 < m_docList.size() ? AfxIndexToPosition(i + 1) : nullptr;
  return m_docList[i];
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString name;
  if (!GetDocString(name, docName) || name.IsEmpty()) name = "Untitled";
  CString title;
  title.Format("%s%u", static_cast<LPCSTR>(name), ++m_nUntitledCount);
  pDocument->SetTitle(title);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = CreateNewDocument();
  if (!doc) {
    AfxMessageBox("Failed to create empty document.");
    return nullptr;
  }
  // A new child takes the maximised state over from the active one. Should the new one go
  // again, Wine leaves the one before restored where Windows maximises it again: it is put back
  // as it stood.
  HWND before = nullptr;
  BOOL beforeMaximized = FALSE;
  if (CMDIFrameWnd* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd())) {
    CMDIChildWnd* active = main->MDIGetActive(&beforeMaximized);
    before = active ? active->m_hWnd : nullptr;
  }
  auto dropFrame = [before, beforeMaximized](CFrameWnd* frame) {
    HWND client = ::GetParent(frame->m_hWnd);
    frame->DestroyWindow();
    if (before && beforeMaximized && ::IsWindow(before) && !::IsZoomed(before) && client)
      ::SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(before), 0);
  };
  // The document stays while its frame is built, even if a view comes and goes.
  BOOL autoDelete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = FALSE;
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = autoDelete;
  if (!frame) {
    AfxMessageBox("Failed to create empty document.");
    delete doc;
    return nullptr;
  }
  // Wine makes the new child restored, and the maximised one with it: the new one takes the
  // maximised state over here, so that the one before stands hidden behind it, as under Windows,
  // instead of being drawn at its restored size while the file loads, and drawn again when it is
  // maximised once more (the open failed or was stopped, or the user turns back to it).
  if (before && beforeMaximized && ::IsWindow(before) && !::IsZoomed(frame->m_hWnd) &&
      frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
    ::SendMessageA(::GetParent(frame->m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      dropFrame(frame);
      return nullptr;
    }
  } else {
    // The child takes the document's title before the open, which may maximise it: renaming a
    // maximised child afterwards redraws the main window's caption and menu bar, about 40 ms
    // under Wine, where naming it now costs a few.
    if (frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
      static_cast<CMDIChildWnd*>(frame)->SetTitleText(CDocument::TitleOfPath(lpszPathName));
    CWaitCursor wait;
    const HWND frameWindow = frame->m_hWnd;
    const BOOL opened = doc->OnOpenDocument(lpszPathName);
    if (doc->IsCloseAfterWork()) {
      // Its windows went under the open (the document was kept for the open): it closes now.
      const bool frameLives = ::IsWindow(frameWindow) && CWnd::FromHandlePermanent(frameWindow) == frame;
      const bool viewsLeft = doc->GetFirstViewPosition() != nullptr;
      if (frameLives) dropFrame(frame);
      if (!viewsLeft || !frameLives) doc->OnCloseDocument();
      return nullptr;
    }
    if (!opened) {
      // The reader told the user already; destroying the frame closes the document.
      dropFrame(frame);
      return nullptr;
    }
    doc->SetPathName(lpszPathName);
  }
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}
