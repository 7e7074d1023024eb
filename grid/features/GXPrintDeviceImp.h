// The printer a grid keeps apart from the application's: the window system's device-names and
// device-mode blocks of a print device copied in and out, compared, turned into a printer device
// context, and run through the print dialogs. Windows only (global memory blocks and the print
// dialog).
// Not for: the print device's archive form (GXPrintDevice.cpp) or pagination.
#ifndef GRID_FEATURES_GXPRINTDEVICEIMP_H
#define GRID_FEATURES_GXPRINTDEVICEIMP_H

#include "GXPrintDevice.h"

class CPrintDialog;
class CView;
struct CPrintInfo;

// The window system's SetDefaultPrinter macro must not rename the operation.
#pragma push_macro("SetDefaultPrinter")
#undef SetDefaultPrinter
class CGXPrintDeviceImp : public CGXAbstractPrintDeviceImp {
 public:
  // The application's printer becomes a copy of the device's.
  virtual void MakeApplicationPrinter(CGXPrintDevice* pDevice);
  // The print dialog over the device's printer (a default printer first when it holds none); on
  // OK the dialog's printer is the device's. Without a device just the dialog. The dialog's answer.
  virtual INT_PTR DoPrintDialog(CGXPrintDevice* pDevice, CPrintDialog* pDialog);
  // The view's printer preparation with the device's printer as the application's; a printer
  // chosen there that differs from the device's is stored in the device.
  virtual BOOL DoPreparePrinting(CGXPrintDevice* pDevice, CView* pView, CPrintInfo* pInfo);
  void SetDeviceHandles(CGXPrintDevice* pDevice, void* hDevNames, void* hDevMode) override;
  // Raises the memory exception (after trying both) when a block cannot be allocated.
  void SetDeviceBytes(CGXPrintDevice* pDevice, const BYTE* pNames, DWORD nNames, const BYTE* pMode,
                      DWORD nMode) override;
  void ResetDevice(CGXPrintDevice* pDevice) override;
  void GetDeviceBytes(CGXPrintDevice* pDevice, void* hDevNames, void* hDevMode, BYTE** ppNames, DWORD* pnNames,
                      BYTE** ppMode, DWORD* pnMode) override;
  void SetDefaultPrinter(CGXPrintDevice* pDevice) override;
  void* GetPrinterDC(CGXPrintDevice* pDevice) override;
  void ReleasePrinterDC(CGXPrintDevice* pDevice) override;
  // New global blocks with copies of the device's (both null when it holds none); the caller's.
  virtual void GetDeviceHandles(CGXPrintDevice* pDevice, void** phDevNames, void** phDevMode);
  virtual BOOL IsSameDevice(CGXPrintDevice* pDevice, void* hDevNames, void* hDevMode);
  // Each block of the device has exactly that size and those bytes (an absent block is size 0).
  virtual BOOL IsSameDeviceBytes(CGXPrintDevice* pDevice, const BYTE* pNames, DWORD nNames, const BYTE* pMode,
                                 DWORD nMode);
};
#pragma pop_macro("SetDefaultPrinter")

void InstallPrintDeviceImp();

#endif  // GRID_FEATURES_GXPRINTDEVICEIMP_H
