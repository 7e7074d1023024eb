#include "TextHeight.h"

#include <cmath>

#include "AnnDlgFields.h"
#include "Units.h"

double AnnTextMeasure::BaseToTrueMm(double dBase) const {
  return bDrawing ? ::BaseToTrueMm(dBase, dFirst, dSecond, nScaleUnit)
                  : ::BaseToTrueMm(dBase, dFirst, dSecond, nScaleUnit, dDpi);
}

int AnnTextMeasure::TrueMmToBase(double dMillimetres) const {
  return bDrawing ? ::TrueMmToBase(dMillimetres, dFirst, dSecond, nScaleUnit)
                  : ::TrueMmToBase(dMillimetres, dFirst, dSecond, nScaleUnit, dDpi);
}

double AnnTextDocHeight(int nStored, const AnnTextMeasure& m) {
  if (nStored < 0) return -(double)nStored * 1.15;
  // True millimetres: the chain older texts were always drawn through, rounded where it was.
  return m.TrueMmToBase(nStored * 1.15) * m.dImageScale;
}

int AnnTextDrawingLength(double dDocLength) {
  // Not-a-number and anything below one unit give the smallest height; the i32 bounds the rest.
  if (!(dDocLength >= 1.0)) return -1;
  if (dDocLength >= 2147483647.0) return -2147483647;
  return -(int)(dDocLength + 0.5);
}

int AnnTextHeightOnDrawing(double dTrueMm, const AnnTextMeasure& m) {
  // Through a fine base length, so that a drawing a few units across keeps its fractions.
  const double dUnit = m.BaseToTrueMm(1.0);
  if (!(dUnit > 0) || !std::isfinite(dUnit)) return AnnTextDrawingLength(0);
  return AnnTextDrawingLength(dTrueMm / dUnit * m.dImageScale);
}

double AnnTextHeightMm(int nStored, const AnnTextMeasure& m) {
  if (nStored >= 0) return nStored;
  if (!(m.dImageScale > 0)) return 0;
  return m.BaseToTrueMm(-(double)nStored / m.dImageScale);
}

int AnnTextHeightDialogMm(int nStored, const AnnTextMeasure& m) {
  return ClampTextHeight(AnnTextHeightMm(nStored, m));
}

int AnnTextHeightFromDialog(int nOpened, int nShownMm, int nDialogMm, const AnnTextMeasure& m) {
  if (nDialogMm == nShownMm && nOpened < 0) return nOpened;
  return AnnTextHeightOnDrawing(nDialogMm, m);
}
