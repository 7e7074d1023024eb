// libFuzzer target: arbitrary bytes read as an annotation side file, as the clipboard's
// annotation object, as the annotation folder's index file (entry by entry, as the naming
// reads it) and as a side file whose drawing path is looked for at its end (from a file, as the
// search of a folder whose index lost entries reads it). A damaged input ends in an archive exception with nothing half-read left in the set;
// whatever loads is hit-tested and stored again, so the geometry and the writer run over hostile
// coordinates, texts and fonts too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AnnClip.h"
#include "AnnObj.h"
#include "Archive.h"
#include "Exception.h"
#include "Map.h"
#include "MemFile.h"
#include "TGraph.h"
#include "Vlr.h"
#include "VlrNaming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  {
    CVlr set;
    set.m_strDrawingPath = "C:\\plans\\plan.tif";
    CMemFile file(bytes.data(), (UINT)bytes.size());
    CArchive ar(&file, CArchive::load);
    try {
      set.Serialize(ar);
    } catch (CException* e) {
      e->Delete();
    }
    ar.Abort();
    CTGraph graph;
    graph.Fit({0, 0, 100, 100}, {0, 0, 1000, 1000}, 1.0);
    (void)set.HitTest(graph, 10, 10);
    POSITION pos = set.m_objects.GetHeadPosition();
    while (pos != nullptr) (void)static_cast<CAnnObj*>(set.m_objects.GetNext(pos))->GetClientBounds(graph);
    CMemFile out;
    CArchive store(&out, CArchive::store);
    set.Serialize(store);
    store.Close();
  }
  {
    CMemFile file(bytes.data(), (UINT)bytes.size());
    CArchive ar(&file, CArchive::load);
    try {
      delete AnnLoadClip(ar);
    } catch (CException* e) {
      e->Delete();
    }
    ar.Abort();
  }
  {
    CMapStringToString index;
    CMemFile file(bytes.data(), (UINT)bytes.size());
    CArchive ar(&file, CArchive::load);
    (void)VlrReadIndex(ar, index);
    ar.Abort();
  }
  {
    static const std::string path = "/tmp/vlr-fuzz-" + std::to_string(getpid()) + ".VLR";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      const bool whole = std::fwrite(data, 1, size, f) == size;
      if (std::fclose(f) == 0 && whole) (void)VlrRecordedDrawingPath(path.c_str());
      std::remove(path.c_str());
    }
  }
  return 0;
}
