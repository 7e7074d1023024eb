// A small OLE server program over the framework, for the container tests: its one class's object
// is a document whose picture is a black square filling the object's 2000 x 2000 HIMETRIC. Started
// by hand it writes its class's registry entries and ends; started by COM ("/Embedding") it hands
// COM its class object and serves until the last object is released.
#include "FrameworkWin.h"
#include "SquareServer.h"
#include "TestResource.h"

class CSquareItem : public COleServerItem {
 public:
  explicit CSquareItem(COleServerDoc* doc) : COleServerItem(doc, TRUE) {}
  BOOL OnDraw(CDC* pDC, CSize&) override {
    HDC dc = pDC->m_hDC;
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::SetWindowExtEx(dc, 100, 100, nullptr);
    ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::Rectangle(dc, 0, 0, 100, 100);
    return TRUE;
  }
  BOOL OnGetExtent(DVASPECT aspect, CSize& size) override {
    if (aspect != DVASPECT_CONTENT) return FALSE;
    size = CSize(vvtest::kSquareExtent, vvtest::kSquareExtent);
    return TRUE;
  }
};

class CSquareDoc : public COleServerDoc {
  DECLARE_DYNCREATE(CSquareDoc)
 public:
  // Every document keeps the program running while a container holds it.
  CSquareDoc() { AfxOleLockApp(); }
  ~CSquareDoc() override { AfxOleUnlockApp(); }
  COleServerItem* OnGetEmbeddedItem() override { return new CSquareItem(this); }
};
IMPLEMENT_DYNCREATE(CSquareDoc, COleServerDoc)

class CSquareView : public CView {
  DECLARE_DYNCREATE(CSquareView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CSquareView, CView)

class CSquareServerApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    if (!AfxOleInit()) return FALSE;
    auto* t = new CMultiDocTemplate(IDR_SQUARETYPE, RUNTIME_CLASS(CSquareDoc), RUNTIME_CLASS(CFrameWnd),
                                    RUNTIME_CLASS(CSquareView));
    AddDocTemplate(t);
    m_server.ConnectTemplate(vvtest::kSquareServerClsid, t, TRUE);
    if (!RunEmbedded()) {
      m_server.UpdateRegistry(OAT_SERVER);
      return FALSE;
    }
    if (!COleObjectFactory::RegisterAll()) return FALSE;
    // A hidden main window: the program ends when the last lock closes it.
    auto* frame = new CFrameWnd;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW)) return FALSE;
    m_pMainWnd = frame;
    return TRUE;
  }

 private:
  COleTemplateServer m_server;
};

CSquareServerApp theApp;
