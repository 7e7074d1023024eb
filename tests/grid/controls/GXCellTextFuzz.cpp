// Arbitrary texts through the cells' own readers of texts that stored layouts and the clipboard hand
// them: the bytes are a date/time picture, a text and an input mask, split at the first two zero
// bytes. The picture is parsed and the text read through it and as a serial; the text is parsed as an
// amount and written back; the mask is set and the text typed and shown through it; the text becomes
// RTF.
#include "GXBDateTimeCtrl.h"
#include "GXCurrencyFormat.h"
#include "GXDateTimeFields.h"
#include "GXMaskData.h"
#include "GXRichText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The next piece up to a zero byte (or the end), moving past the zero.
CString Piece(const uint8_t*& p, const uint8_t* pEnd) {
  const uint8_t* pZero = static_cast<const uint8_t*>(std::memchr(p, 0, (size_t)(pEnd - p)));
  const uint8_t* pStop = pZero != nullptr ? pZero : pEnd;
  CString s(reinterpret_cast<const char*>(p), (int)(pStop - p));
  p = pZero != nullptr ? pZero + 1 : pEnd;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  const uint8_t* pEnd = data + size;
  const CString sPicture = Piece(p, pEnd);
  const CString sText = Piece(p, pEnd);
  const CString sMask = Piece(p, pEnd);

  CGXBDateTimeCtrl dt;
  dt.SetCustomFormat(sPicture);
  dt.SetFormatType(3);
  double d = 0;
  if (dt.ReadText(sText, 0.0, d) && !dt.SetDateTime(d))
    __builtin_trap();  // a value the picture read is one it can show
  (void)dt.GetFormatString();
  if (GXDateTimeSerialOfText(sText, d))
    dt.SetDateTime(d);

  CGXBCurrencyFormat money;
  BOOL bNegative = FALSE;
  if (money.ParseValue(sText, d, bNegative)) {
    CString sShown;
    money.FormatValue(d, sShown, bNegative);
    int nFirst = 0, nLast = 0;
    money.FindNumberSpan(sShown, nFirst, nLast);
  }

  CGXMaskData mask;
  mask.SetMask(sMask);
  mask.PushInput(sText, 0, TRUE);
  CString sOut;
  mask.GetDisplayString(sOut);
  mask.GetData(sOut);
  mask.SetDisplayString(sText, 0, TRUE);
  mask.GetDisplayString(sOut);

  (void)GXPlainTextToRtf(sText, (int)(size % 64));
  return 0;
}
