// User attribute values, the variant pool and the sorted attribute map of a style.
#include "GXUserAttribute.h"

#include "GXGridState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stores the extra values a style carries, each under a 16-bit id, in an array sorted by that id.
// The map owns its attributes: callers pass a value to be cloned or hand over a pointer, and
// whatever is replaced or removed is deleted. An attribute holds text or a number, an ellipsis
// kind, or an OLE variant borrowed from a shared pool, and all of them answer through the same
// value, clone and compare methods. The binary search relies on the order, so each change to the
// map has to restore it before the next lookup.
const CString& EmptyString() {
  static const CString s_empty;
  return s_empty;
}

// A text reads as a number only when the number-formatting feature parses it and the number
// printed back with "%.13g" is the very same text.
bool ReadsAsNumber(LPCTSTR pszText, double& d) {
  // Without a number-formatting feature no text becomes a number, so "12" is kept as text.
  CGXAbstractNumberFormattingImp* pImp = GXGetAppState()->m_pNumberFormattingImp;
  if (pImp == nullptr || !pImp->ParseValue(pszText, d))
    return false;
  char sz[64];
  // "1.50" stays text even when it parses as 1.5, because it prints back as "1.5". Text that is
  // typed in therefore reads back unchanged.
  std::snprintf(sz, sizeof(sz), "%.13g", d);
  return std::strcmp(sz, pszText) == 0;
}

}  // namespace

// --- the abstract attribute ---------------------------------------------------------------------

IMPLEMENT_SERIAL(CGXAbstractUserAttribute, CObject, 0)

void CGXAbstractUserAttribute::Serialize(CArchive& ar) {
  // Only the value's text is written here; the map writes the id after each object.
  if (ar.IsStoring()) {
    ar << GetValue();
  } else {
    CString s;
    ar >> s;
    SetValue(s);
  }
}

CGXAbstractUserAttribute& CGXAbstractUserAttribute::SetValue(LPCTSTR) { return *this; }
CGXAbstractUserAttribute& CGXAbstractUserAttribute::SetValue(const CString& s) { return SetValue((LPCTSTR)s); }
const CString& CGXAbstractUserAttribute::GetValue() const { return EmptyString(); }
LONG CGXAbstractUserAttribute::GetLongValue() const { return (LONG)std::atol(GetValueText()); }
// Goes through the signed value, so -1 comes out as 4294967295.
DWORD CGXAbstractUserAttribute::GetDWordValue() const { return (DWORD)GetLongValue(); }
double CGXAbstractUserAttribute::GetDoubleValue() const { return std::atof(GetValueText()); }
// Null means that this kind cannot be copied; SetAttribute and ChangeMap then skip the attribute.
CGXAbstractUserAttribute* CGXAbstractUserAttribute::Clone() const { return nullptr; }

BOOL CGXAbstractUserAttribute::IsEqual(const CGXAbstractUserAttribute& other) const {
  // Compares id and text but not the class, so different kinds with the same text can be equal.
  return m_nId == other.m_nId && std::strcmp(GetValueText(), other.GetValueText()) == 0;
}

BOOL CGXAbstractUserAttribute::IsEmpty() const { return GetValue().IsEmpty(); }

// --- text or number -----------------------------------------------------------------------------

IMPLEMENT_SERIAL(CGXUserAttribute, CGXAbstractUserAttribute, 0)

CGXUserAttribute::CGXUserAttribute(const CGXUserAttribute& other) : CGXAbstractUserAttribute() {
  m_nId = other.m_nId;
  m_nType = other.m_nType;
  if (m_nType == vtText) {
    // SetText starts with FreeText, which would delete the still unset pointer if the type already
    // said vtText. The copy gets its own buffer, since each object deletes its own.
    m_nType = vtEmpty;
    SetText(other.m_value.pszText, std::strlen(other.m_value.pszText));
  } else {
    m_value = other.m_value;
  }
}

CGXUserAttribute::~CGXUserAttribute() { FreeText(); }

// Every setter runs this first, because writing over the union would lose the pointer to a heap
// text. The zeroed bytes also end a short text that is stored without a terminator.
void CGXUserAttribute::FreeText() {
  if (m_nType == vtText)
    delete[] m_value.pszText;
  m_nType = vtEmpty;
  std::memset(&m_value, 0, sizeof(m_value));
}

// Up to 8 bytes are kept inside the object and longer text on the heap: "12345678" is stored
// inline with no terminator, "123456789" in a buffer of 10 bytes. The text must not point into
// this object's own buffer, which is freed before the copy. Length 0 leaves the value empty.
void CGXUserAttribute::SetText(LPCTSTR pszText, size_t nLen) {
  FreeText();
  if (nLen == 0)
    return;
  if (nLen <= 8) {
    std::memcpy(m_value.bytes, pszText, nLen);
    m_nType = vtShortText;
  } else {
    char* p = new char[nLen + 1];
    std::memcpy(p, pszText, nLen);
    p[nLen] = '\0';
    m_value.pszText = p;
    m_nType = vtText;
  }
}

CGXAbstractUserAttribute& CGXUserAttribute::SetValue(LPCTSTR pszValue) {
  FreeText();
  if (pszValue == nullptr || *pszValue == '\0')
    return *this;
  double d;
  // Numeric text is always kept as a double, so "42" becomes vtDouble and never vtLong.
  if (ReadsAsNumber(pszValue, d)) {
    m_value.d = d;
    m_nType = vtDouble;
    return *this;
  }
  SetText(pszValue, std::strlen(pszValue));
  return *this;
}

void CGXUserAttribute::SetDWord(DWORD dw) {
  FreeText();
  m_value.dw = dw;
  m_nType = vtDWord;
}

void CGXUserAttribute::SetLong(LONG n) {
  FreeText();
  m_value.n = n;
  m_nType = vtLong;
}

void CGXUserAttribute::SetDouble(double d) {
  FreeText();
  m_value.d = d;
  m_nType = vtDouble;
}

// The caller must supply 8 readable bytes; all of them are taken, zeros included.
void CGXUserAttribute::SetBytes8(const BYTE* pBytes) {
  FreeText();
  std::memcpy(m_value.bytes, pBytes, 8);
  m_nType = vtBytes8;
}

CString CGXUserAttribute::GetText() const {
  if (m_nType == vtShortText) {
    // Stops at 8 because a full short text has no terminator. Values that are not text give an
    // empty string here, unlike GetValue.
    size_t n = 0;
    while (n < 8 && m_value.bytes[n] != 0)
      ++n;
    return CString((LPCTSTR)m_value.bytes, (int)n);
  }
  if (m_nType == vtText)
    return CString(m_value.pszText);
  return CString();
}

// The text is formatted into m_sValue and returned by reference, so the next call on the same
// object overwrites it. Copy it if it has to outlive a change of the value.
const CString& CGXUserAttribute::GetValue() const {
  char sz[64];
  switch (m_nType) {
    case vtEmpty:
      m_sValue.Empty();
      break;
    case vtDWord:
      std::snprintf(sz, sizeof(sz), "%lu", (unsigned long)m_value.dw);
      m_sValue = sz;
      break;
    case vtLong:
      std::snprintf(sz, sizeof(sz), "%ld", (long)m_value.n);
      m_sValue = sz;
      break;
    case vtShortText:
    case vtText:
      m_sValue = GetText();
      break;
    case vtDouble:
      std::snprintf(sz, sizeof(sz), "%.13g", m_value.d);
      m_sValue = sz;
      break;
    // Prints the two 32-bit halves as numbers, so byte order shows: on a little-endian machine the
    // bytes 01 to 08 read "0403020108070605".
    case vtBytes8: {
      DWORD lo, hi;
      std::memcpy(&lo, m_value.bytes, 4);
      std::memcpy(&hi, m_value.bytes + 4, 4);
      std::snprintf(sz, sizeof(sz), "%08x%08x", (unsigned)lo, (unsigned)hi);
      m_sValue = sz;
      break;
    }
    // Reached for a type byte that this code does not know, which Serialize keeps as it was read.
    default:
      m_sValue = "Value?";
      break;
  }
  return m_sValue;
}

LONG CGXUserAttribute::GetLongValue() const {
  switch (m_nType) {
    case vtDWord:
      // A DWORD of 4294967295 becomes -1 here, and GetDWordValue casts it back to the same number.
      return (LONG)m_value.dw;
    case vtLong:
      return m_value.n;
    case vtShortText:
    case vtText:
      return (LONG)std::atol(GetText());
    case vtDouble:
      // The conversion drops the fraction, so 2147483647.9 still fits and gives 2147483647.
      // Written as a negated range test so that NaN, which fails both comparisons, also returns 0
      // instead of reaching the cast.
      if (!(m_value.d > -2147483649.0 && m_value.d < 2147483648.0))
        return 0;
      return (LONG)m_value.d;
    default:
      return 0;
  }
}

DWORD CGXUserAttribute::GetDWordValue() const { return (DWORD)GetLongValue(); }

double CGXUserAttribute::GetDoubleValue() const {
  switch (m_nType) {
    case vtDWord:
      return m_value.dw;
    case vtLong:
      return m_value.n;
    case vtShortText:
    case vtText:
      return std::atof(GetText());
    case vtDouble:
      return m_value.d;
    default:
      return 0;
  }
}

CGXAbstractUserAttribute* CGXUserAttribute::Clone() const { return new CGXUserAttribute(*this); }

BOOL CGXUserAttribute::IsEqual(const CGXAbstractUserAttribute& other) const {
  const CGXUserAttribute* p = dynamic_cast<const CGXUserAttribute*>(&other);
  // The stored type has to match too: a vtLong of 5 does not equal a vtDouble of 5.
  if (p == nullptr || m_nId != other.m_nId || m_nType != p->m_nType)
    return FALSE;
  switch (m_nType) {
    case vtDWord:
      return m_value.dw == p->m_value.dw;
    case vtLong:
      return m_value.n == p->m_value.n;
    case vtShortText:
    case vtText:
      return GetText() == p->GetText();
    case vtDouble:
      return m_value.d == p->m_value.d;
    case vtBytes8:
      return std::memcmp(m_value.bytes, p->m_value.bytes, 8) == 0;
    default:
      return TRUE;
  }
}

void CGXUserAttribute::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // A type byte comes first, then a string for both text kinds or the 8 raw bytes of the union
    // for the others. A heap pointer is never written.
    ar << (BYTE)m_nType;
    if (m_nType == vtShortText || m_nType == vtText)
      ar << GetText();
    else
      ar.Write(m_value.bytes, 8);
    return;
  }
  BYTE nType;
  ar >> nType;
  // Cleared before the rest is read, so an archive that fails from here on leaves an empty value.
  FreeText();
  if (nType == vtShortText || nType == vtText) {
    CString s;
    ar >> s;
    SetText(s, (size_t)s.GetLength());
    // SetText turns an empty string into vtEmpty; setting the type again keeps the stored kind
    // across saving and loading.
    if (s.IsEmpty())
      m_nType = vtShortText;
    return;
  }
  // Read into a local buffer and given its type last, so a short read leaves no half-filled value.
  // vtText never gets here, so archive bytes are never taken for a pointer.
  BYTE bytes[8];
  if (ar.Read(bytes, 8) != 8)
    AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
  std::memcpy(m_value.bytes, bytes, 8);
  m_nType = nType;
}

// --- ellipsis kind ------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CGXEllipseUserAttribute, CGXAbstractUserAttribute, 0)

void CGXEllipseUserAttribute::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The value is stored in 16 bits; one outside 0 to 65535 throws before anything is written
    // rather than being cut.
    if (m_nValue < 0 || m_nValue > 0xFFFF)
      AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    ar << (WORD)m_nValue;
  } else {
    WORD w;
    ar >> w;
    m_nValue = w;
  }
}

CGXAbstractUserAttribute* CGXEllipseUserAttribute::Clone() const {
  CGXEllipseUserAttribute* p = new CGXEllipseUserAttribute(m_nValue);
  // The constructor takes only the value, so the id has to be copied separately.
  p->m_nId = m_nId;
  return p;
}

BOOL CGXEllipseUserAttribute::IsEqual(const CGXAbstractUserAttribute& other) const {
  // Only the number counts, not the id or the class: a vtLong of 2 equals an ellipsis kind of 2.
  return m_nValue == other.GetLongValue();
}

// --- OLE variants -------------------------------------------------------------------------------

CGXVariantPool::~CGXVariantPool() {
  // Frees only the variants waiting in the pool; those lent out belong to their attributes until
  // they are given back.
  for (COleVariant* p : m_free)
    delete p;
}

// Reuses the variant that has waited longest, or makes a new one if none is free. The taker owns
// it until it calls Give.
COleVariant* CGXVariantPool::Take() {
  if (m_free.empty())
    return new COleVariant;
  COleVariant* p = m_free.front();
  m_free.erase(m_free.begin());
  return p;
}

void CGXVariantPool::Give(COleVariant* pVariant) {
  // Cleared on return, so strings and interfaces are released now rather than at the next use, and
  // Take hands out empty variants. The pointer must not be null.
  pVariant->Clear();
  m_free.push_back(pVariant);
}

CGXVariantPool* GXGetVariantPool() {
  static CGXVariantPool s_pool;
  return &s_pool;
}

IMPLEMENT_SERIAL(CGXOleVarUserAttribute, CGXAbstractUserAttribute, 0)

CGXOleVarUserAttribute::~CGXOleVarUserAttribute() {
  if (m_pVariant != nullptr)
    GXGetVariantPool()->Give(m_pVariant);
}

void CGXOleVarUserAttribute::SetVariant(const COleVariant& value) {
  // A variant is borrowed at the first value and then reused. The new value must not be this
  // object's own variant, which is cleared before the copy.
  if (m_pVariant == nullptr)
    m_pVariant = GXGetVariantPool()->Take();
  else
    m_pVariant->Clear();
  *m_pVariant = value;
}

void CGXOleVarUserAttribute::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The variant itself is not archived: a zero is written in its place, and reading always
    // leaves the attribute empty.
    ar << (DWORD)0;
  } else {
    DWORD dwIgnored;
    ar >> dwIgnored;
    if (m_pVariant != nullptr)
      m_pVariant->Clear();
  }
}

CGXAbstractUserAttribute* CGXOleVarUserAttribute::Clone() const {
  CGXOleVarUserAttribute* p = new CGXOleVarUserAttribute;
  p->m_nId = m_nId;
  if (m_pVariant != nullptr)
    p->SetVariant(*m_pVariant);
  return p;
}

BOOL CGXOleVarUserAttribute::IsEmpty() const { return m_pVariant == nullptr || m_pVariant->vt == VT_EMPTY; }

BOOL CGXOleVarUserAttribute::IsSameVariant(const CGXOleVarUserAttribute& other) const {
  // Compares the pointers, not the contents: a clone that holds an equal variant has its own and
  // is not the same.
  return m_nId == other.m_nId && m_pVariant == other.m_pVariant;
}

// --- the map ------------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CGXUserAttributeMap, CObArray, 0)

CGXUserAttributeMap::~CGXUserAttributeMap() { RemoveAll(); }

// The array holds plain pointers, so the attributes are deleted before it is emptied.
void CGXUserAttributeMap::RemoveAll() {
  for (int i = 0; i < GetSize(); ++i)
    delete GetAt(i);
  CObArray::RemoveAll();
}

// Halves the range on each pass and so depends on ascending ids. Looking for 9 in 2, 5, 9 tries
// index 1, then index 2. An id that is not there gives -1.
int CGXUserAttributeMap::FindIndex(WORD nId) const {
  int lo = 0, hi = GetSize() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    WORD nMid = GetAttributeAt(mid)->m_nId;
    if (nMid == nId)
      return mid;
    if (nMid < nId)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

void CGXUserAttributeMap::Sort() {
  CObject** p = GetData();
  if (p != nullptr)
    std::stable_sort(p, p + GetSize(), [](CObject* a, CObject* b) {
      return static_cast<CGXAbstractUserAttribute*>(a)->m_nId < static_cast<CGXAbstractUserAttribute*>(b)->m_nId;
    });
}

void CGXUserAttributeMap::SetAttribute(WORD nId, const CGXAbstractUserAttribute& value) {
  // The map keeps a copy, so the caller's value stays its own.
  CGXAbstractUserAttribute* p = value.Clone();
  if (p != nullptr)
    SetAttributePtr(nId, p);
}

void CGXUserAttributeMap::SetAttributePtr(WORD nId, CGXAbstractUserAttribute* pAttribute) {
  // From here the map owns the attribute, even if the insertion throws, so the caller must not
  // delete it. The id it came with is overwritten.
  pAttribute->m_nId = nId;
  int i = FindIndex(nId);
  if (i >= 0) {
    // The new attribute takes the place of the one with the same id, so order and uniqueness hold
    // without moving entries.
    delete GetAt(i);
    SetAt(i, pAttribute);
    return;
  }
  // Into its place by id: the map stays sorted without sorting it whole for every new id (a map
  // filled id by id would otherwise cost a full sort per attribute).
  int lo = 0, hi = GetSize();
  // Finds the first entry whose id is not below nId. For 7 in 2, 5, 9 it ends at index 2, so 9
  // moves up; an id above all others ends at the array's size.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (GetAttributeAt(mid)->m_nId < nId)
      lo = mid + 1;
    else
      hi = mid;
  }
  try {
    InsertAt(lo, pAttribute);
  } catch (...) {
    delete pAttribute;
    throw;
  }
}

void CGXUserAttributeMap::RemoveAttribute(WORD nId) {
  int i = FindIndex(nId);
  if (i < 0)
    return;
  delete GetAt(i);
  RemoveAt(i);
}

const CGXAbstractUserAttribute* CGXUserAttributeMap::GetAttribute(WORD nId) const {
  int i = FindIndex(nId);
  // The map still owns the result, which is valid only until that id is replaced or removed.
  return i < 0 ? nullptr : GetAttributeAt(i);
}

void CGXUserAttributeMap::ChangeMap(const CGXUserAttributeMap* pOther, int nMode) {
  // With the map as its own source, modes 2 and 3 would delete the entries that are to be read.
  if (pOther == this)
    return;
  // Mode 2 empties the map and then copies, 3 removes the ids found in the other map, 1 adds only
  // missing ids, and any other mode also overwrites existing ones. With a null source, mode 2
  // still empties the map.
  if (nMode == 2)
    RemoveAll();
  if (pOther == nullptr)
    return;
  if (nMode == 3) {
    for (int i = 0; i < pOther->GetSize(); ++i)
      RemoveAttribute(pOther->GetAttributeAt(i)->m_nId);
    return;
  }
  // New ids wait here because appending them during the loop would break the order that FindIndex
  // needs. Replacing an existing id keeps the order and is done at once.
  std::vector<CGXAbstractUserAttribute*> added;
  try {
    for (int i = 0; i < pOther->GetSize(); ++i) {
      const CGXAbstractUserAttribute* pSrc = pOther->GetAttributeAt(i);
      int j = FindIndex(pSrc->m_nId);
      if (j >= 0 && nMode == 1)
        continue;
      // Cloned before the old entry is deleted, so a failing copy leaves that entry in place.
      CGXAbstractUserAttribute* pCopy = pSrc->Clone();
      if (pCopy == nullptr)
        continue;
      pCopy->m_nId = pSrc->m_nId;
      if (j >= 0) {
        delete GetAt(j);
        SetAt(j, pCopy);
      } else {
        added.push_back(pCopy);
      }
    }
    for (size_t k = 0; k < added.size(); ++k) {
      Add(added[k]);
      // Cleared once the array holds the pointer, or the catch block would delete an attribute the
      // map now owns.
      added[k] = nullptr;
    }
  } catch (...) {
    for (CGXAbstractUserAttribute* p : added)
      delete p;
    // Some new entries may already be appended, so the order is restored before the exception goes
    // on. Changes made up to then remain.
    Sort();
    throw;
  }
  Sort();
}

void CGXUserAttributeMap::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The count is written as 16 bits, so a larger map is refused before any output.
    if (GetSize() > 0xFFFF)
      AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    ar << (WORD)GetSize();
    for (int i = 0; i < GetSize(); ++i) {
      CGXAbstractUserAttribute* p = GetAttributeAt(i);
      ar << static_cast<const CObject*>(p);
      ar << p->m_nId;
    }
    return;
  }
  // The old contents go first; if reading then fails, the map holds the attributes read so far.
  RemoveAll();
  WORD nCount;
  ar >> nCount;
  for (WORD i = 0; i < nCount; ++i) {
    CGXAbstractUserAttribute* p =
        static_cast<CGXAbstractUserAttribute*>(ar.ReadNewObject(RUNTIME_CLASS(CGXAbstractUserAttribute)));
    if (p == nullptr)
      AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    WORD nId;
    // The attribute is not in the map yet, so it has to be deleted here if the id cannot be read.
    try {
      ar >> nId;
    } catch (...) {
      delete p;
      throw;
    }
    // Inserts by id, so the archive need not be sorted, and a repeated id keeps the last attribute
    // read.
    SetAttributePtr(nId, p);
  }
}
