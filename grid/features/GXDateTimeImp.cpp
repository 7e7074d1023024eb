// The date/time feature in use (GXDateTimeImp.h).
#include "GXDateTimeImp.h"

#include "GXDateTime.h"
#include "GXGridState.h"

#include <cstring>

int CGXOleDateTimeImp::GetDateOrder(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator) {
  (void)bReRead, (void)pbFourDigitYear, (void)pcSeparator;
  return GX_DATE_UNKNOWN;
}

TCHAR CGXOleDateTimeImp::ReadTimeSeparator(BOOL bReRead) {
  (void)bReRead;
  return 0;
}

BOOL CGXOleDateTimeImp::ParseDateRecord(GXDATERECORD& record, LPCTSTR pszText, BOOL bUnused) {
  (void)bUnused;
  std::memset(&record, 0, sizeof record);
  GXDateParts p;
  if (!GXParseDateTimeText(pszText, p))
    return FALSE;
  record.wYear = (WORD)p.nYear;
  record.wMonth = (WORD)p.nMonth;
  record.wDay = (WORD)p.nDay;
  record.wHour = (WORD)p.nHour;
  record.wMinute = (WORD)p.nMinute;
  record.wSecond = (WORD)p.nSecond;
  return TRUE;
}

BOOL CGXOleDateTimeImp::ParseTm(struct tm& t, LPCTSTR pszText, BOOL bUnused) {
  (void)bUnused;
  std::memset(&t, 0, sizeof t);
  GXDateParts p;
  if (!GXParseDateTimeText(pszText, p))
    return FALSE;
  t.tm_year = p.nYear - 1900;
  t.tm_mon = p.nMonth - 1;
  t.tm_mday = p.nDay;
  t.tm_hour = p.nHour;
  t.tm_min = p.nMinute;
  t.tm_sec = p.nSecond;
  return TRUE;
}

void CGXOleDateTimeImp::FormatDateTime(CString& sText, const GXDATERECORD& record) {
  GXDateParts p;
  p.nYear = record.wYear;
  p.nMonth = record.wMonth;
  p.nDay = record.wDay;
  p.nHour = record.wHour;
  p.nMinute = record.wMinute;
  p.nSecond = record.wSecond;
  LPCTSTR pszFormat = "%X";
  if (p.nHour == 0 && p.nMinute == 0 && p.nSecond == 0)
    pszFormat = "%x";
  else if (p.nMonth != 0)
    pszFormat = "%c";
  sText = GXFormatDateParts(p, pszFormat);
}

void CGXOleDateTimeImp::FormatTime(CString& sText, time_t t, BOOL bUnused) {
  (void)bUnused;
  struct tm local {};
  const struct tm* pLocal = std::localtime(&t);
  if (pLocal != nullptr)
    local = *pLocal;
  GXDateParts p;
  p.nYear = local.tm_year + 1900;
  p.nMonth = local.tm_mon + 1;
  p.nDay = local.tm_mday;
  p.nHour = local.tm_hour;
  p.nMinute = local.tm_min;
  p.nSecond = local.tm_sec;
  sText = GXFormatDateParts(p, p.nHour == 0 && p.nMinute == 0 && p.nSecond == 0 ? "%x" : "%c");
}

void InstallOleDateTimeImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pDateTimeImp != nullptr)
    return;
  CGXOleDateTimeImp* p = new CGXOleDateTimeImp;
  pState->m_pDateTimeImp = p;
  pState->AddAppAutoDelete(p);
}

CGXAbstractDateTimeImp* GXGetDateTimeImp() {
  return dynamic_cast<CGXAbstractDateTimeImp*>(GXGetAppState()->m_pDateTimeImp);
}

int GXGetDateFormatInfo(BOOL bReRead, BOOL* pbFourDigitYear, TCHAR* pcSeparator) {
  CGXAbstractDateTimeImp* p = GXGetDateTimeImp();
  return p != nullptr ? p->GetDateOrder(bReRead, pbFourDigitYear, pcSeparator) : GX_DATE_UNKNOWN;
}

TCHAR GXGetTimeSeparator(BOOL bReRead) {
  CGXAbstractDateTimeImp* p = GXGetDateTimeImp();
  return p != nullptr ? p->ReadTimeSeparator(bReRead) : ':';
}
