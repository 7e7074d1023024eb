// How the engine takes a new feature object it owns: the one it held goes, unless it is the same.
#ifndef GRID_CORE_GXOWNEDIMP_H
#define GRID_CORE_GXOWNEDIMP_H

// Setting the object already held must not delete it out from under the new owner.
template <class T>
void ReplaceOwned(T*& pField, T* pImp) {
  if (pImp == pField)
    return;
  delete pField;
  pField = pImp;
}

#endif  // GRID_CORE_GXOWNEDIMP_H
