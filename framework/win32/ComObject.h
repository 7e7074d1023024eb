// The reference count shared by the framework's own COM objects (the OLE classes' sites, class
// objects, drop targets and server objects): one object implements one or more interfaces, is
// made on the heap and goes with its last reference. Each object still answers QueryInterface
// itself, since only it knows which of its interfaces a caller may have.
// Not for: aggregation or objects used from more than one thread (the count is not interlocked:
// every framework object lives in its program's single apartment).
#pragma once

#include "Win32Platform.h"
#include <objbase.h>

template <class... Interfaces>
class CComObject : public Interfaces... {
 public:
  CComObject(const CComObject&) = delete;
  CComObject& operator=(const CComObject&) = delete;

  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_nRefs); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG n = --m_nRefs;
    if (n == 0) OnFinalRelease();
    return static_cast<ULONG>(n);
  }
  LONG GetRefCount() const { return m_nRefs; }

 protected:
  // An object starts with the reference of whoever made it, or none when it hands out its first
  // reference later (through AddRef).
  explicit CComObject(LONG nInitialRefs = 1) : m_nRefs(nInitialRefs) {}
  virtual ~CComObject() = default;
  // The last reference went: the object goes, unless it belongs to something that decides.
  virtual void OnFinalRelease() { delete this; }

 private:
  LONG m_nRefs;
};
