// Text heights of annotations. A height is kept in one of two stored forms (the i32 of CAnnText
// and of the setting "TextHeight"): positive, true millimetres, which older side files and
// profiles hold and which are drawn through the set's scale as it is at the time of drawing; or
// negative, a length on the drawing in document units, which new texts and the text-height tool
// keep. A length on the drawing keeps a text's size on the sheet when the scale is calibrated
// later, and carries over between documents as a share of the sheet, not as a real-world size.
#pragma once

// How a document measures: its base (drawing units for a loaded vector drawing, else image pixels
// at dDpi), the annotation set's scale first : second with its unit, and the view's document
// units per base unit.
struct AnnTextMeasure {
  bool bDrawing = false;
  double dDpi = 400.0;
  double dFirst = 1.0;
  double dSecond = 1.0;
  int nScaleUnit = 0;
  double dImageScale = 1.0;

  double BaseToTrueMm(double dBase) const;
  int TrueMmToBase(double dMillimetres) const;
};

// The document height a stored height is drawn at, the text cell's 1.15 included.
double AnnTextDocHeight(int nStored, const AnnTextMeasure& m);
// A document length in the stored form of a length on the drawing (at least one unit).
int AnnTextDrawingLength(double dDocLength);
// True millimetres, as typed in the text dialog, stored as the length on the drawing that draws
// them at the current scale.
int AnnTextHeightOnDrawing(double dTrueMm, const AnnTextMeasure& m);
// A stored height in true millimetres at the current scale, unrounded (for messages).
double AnnTextHeightMm(int nStored, const AnnTextMeasure& m);
// The same in whole millimetres within the text dialog's range, for its height field.
int AnnTextHeightDialogMm(int nStored, const AnnTextMeasure& m);
// What the text dialog's height gives a new text: the length on the drawing it was opened with
// when the field was left as shown (nothing lost to whole millimetres), else the dialog's value
// as a length on the drawing.
int AnnTextHeightFromDialog(int nOpened, int nShownMm, int nDialogMm, const AnnTextMeasure& m);
