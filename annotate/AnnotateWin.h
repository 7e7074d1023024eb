// What the document, the view and the tool factory of app/ call of the annotations: creating and
// loading a document's annotation set, drawing it into a view, redrawing it on every view, and
// making the annotation tools by number, the clipboard exchange of one object and the properties
// dialog of an object.
// Not for: the set's own logic (model/Vlr.h) or the tools' behaviour (AnnTools.h).
#pragma once

#include "FrameworkWin.h"

struct AnnTextMeasure;
class CAnnObj;
class CTool;
class CVLRDoc;
class CVLRView;
class CVlr;

// A new set for the drawing, named by the settings "UseRedlineDir" and "RedlineDir" and loaded
// from its side file (owned by the caller). A side file that the annotation folder's index lost
// and that may be the drawing's is offered with a question naming both paths. What went amiss on
// the way is told in one box: a damaged index of the annotation folder, an index that could not
// be written, a side file found again, a side file out of reach or not read whole.
// The set of a shell thumbnail's drawing asks and tells nothing (CAnnThumbnailOpen).
// A side file that the user must be asked about is not asked about here, before the drawing
// shows: the set then has no side file (m_index.bQuestionDeferred) until AnnAskDeferredSideFile.
CVlr* AnnCreateSet(LPCSTR lpszDrawingPath);
// Asks the question AnnCreateSet left for after the drawing's first paint, over the drawing, and
// gives the document the set of the answer (with anything drawn meanwhile); nothing when no
// question waits.
void AnnAskDeferredSideFile(CVLRDoc* pDoc);
// While one lives, the set of the drawing at the path (a shell thumbnail's, opened only to be
// drawn and closed) only looks at the annotation folder: nothing is asked, taken, named, written
// or told, so that the drawing's first real open still asks about a side file that matches by its
// file name alone. Other drawings opened meanwhile are opened as usual.
class CAnnThumbnailOpen {
 public:
  explicit CAnnThumbnailOpen(LPCSTR lpszPath);
  ~CAnnThumbnailOpen();
  CAnnThumbnailOpen(const CAnnThumbnailOpen&) = delete;
  CAnnThumbnailOpen& operator=(const CAnnThumbnailOpen&) = delete;
};
// Asks whether the changed annotations of the drawing are to be saved (IDS_SAVE_CHANGES), with a
// Cancel button when bOfferCancel: IDYES, IDNO or IDCANCEL. The one place the question is asked.
int AnnAskSaveChanges(LPCSTR lpszDrawingPath, BOOL bOfferCancel);
// Saves the set's side file, asking first unless bForce (the set's Save). A file that cannot be
// written is shown in an error box with its path and the system's reason, and with bClosing a
// word that the document stays open. A side file that was not read whole and that the save
// copied aside is told in a box of its own: its path, the objects read, where the copy is. A side
// file marked read-only is not replaced, and the box says so. A save that wrote the side file but
// could not write the annotation folder's index tells that too. A save that found the side file
// saved by another copy since it was read, and kept that copy's annotations with these, says so
// and redraws the document's views, which show them now. The save is work on the document: a
// wait for the index's lock answers the window, and closes and commands wait until it is over.
enum AnnSaveResult { kAnnSaveDone, kAnnSaveSkipped, kAnnSaveFailed };
AnnSaveResult AnnSaveSet(CVlr& set, BOOL bForce, BOOL bClosing);
// Each object in drawing order, through the view's transform.
void AnnDrawSet(CVlr& set, CVLRView* pView, CDC* pDC);
void AnnDrawObject(CAnnObj& obj, CVlr& set, CVLRView* pView, CDC* pDC);
// The object's area of the view, to be repainted.
void AnnInvalidateObject(CAnnObj& obj, CVlr& set, CVLRView* pView);
// The object's area on every view of the document.
void AnnInvalidateOnAllViews(CAnnObj& obj, CVLRDoc* pDoc);
// The object's own properties dialog (a text's text dialog); on OK the values are stored and,
// for a text, its height becomes the setting "TextHeight". TRUE on OK.
BOOL AnnEditProperties(CAnnObj& obj, CWnd* pParent);
// Draws the document's set straight onto every view's window (no erasing, no invalidation).
void AnnRedrawAllViews(CVLRDoc* pDoc);
// The object on the clipboard in the format "VELLVIEW_ANNOTATION"; FALSE when the clipboard
// cannot be opened.
BOOL AnnCopyToClipboard(const CAnnObj& obj);
// The clipboard's annotation object, added to the set with its anchor at the document point;
// FALSE when the clipboard holds none (or cannot be opened).
BOOL AnnPasteFromClipboard(CVlr& set, int x, int y);
// Whether the clipboard holds data of the annotation format.
BOOL AnnHasClipboardObject();
// A tool of annotate/ by number, or null for a number it does not make.
CTool* AnnCreateTool(int nId);
CTool* AnnCreateMeasureTool(int nId);
// The annotation-layer dialog over the set; the set changes only on OK.
void AnnEditLayers(CVlr& set, CWnd* pParent);
// The resolution a raster document is measured at (400 dpi when it has none, or is no raster).
double AnnRasterDpi(const CVLRDoc* pDoc);
// A base length or area of the document in true millimetres through a drawing scale, and back:
// the drawing form for a loaded vector drawing (drawing units), else the raster form with the
// raster's resolution (image pixels).
double AnnBaseToTrueMm(const CVLRDoc* pDoc, double dBase, double dFirst, double dSecond, int nScaleUnit);
double AnnBaseAreaToTrueMm2(const CVLRDoc* pDoc, double dBase, double dFirst, double dSecond, int nScaleUnit);
int AnnTrueMmToBase(const CVLRDoc* pDoc, double dMillimetres, double dFirst, double dSecond, int nScaleUnit);
// How the view's document measures text heights now (TextHeight.h); false without a set or a
// transform.
bool AnnTextMeasureOf(CVLRView* pView, AnnTextMeasure& m);
// The view's commands to the current length or area tool; nothing for another tool.
enum { kMeasureEnd, kMeasureUndo, kMeasureCancel };
void AnnMeasureCommand(CVLRView* pView, int nCommand);
