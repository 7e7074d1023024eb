// The named layer lists over their store. Slots "LL%08d" of the section "LayerLists" name the
// lists; each list's section is named like its slot and holds "NumLayers" and "Lay%d" entries
// "name|+" (on), "name|-" (off) or "name|" (neither).
#include "vector/model/LayerList.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Keeps named sets of layer states in a sectioned key/value store, with one index section that
// ties each slot to a list's name. A slot's key is also the name of the section holding that
// list's layers, so each access by name first scans the index. SelectList copies the chosen list
// into m_named, and GetState then answers from memory, so a list changed in the store must be
// selected again to take effect. The built-in list lives only in m_standard and is filled through
// SetStandardState. Layer names are upper-cased on both storing and lookup, which makes matching
// ignore case.
const char kSection[] = "LayerLists";
const char kCountKey[] = "NumLL";
const char kLayersKey[] = "NumLayers";

CString LayerKey(int i) {
  char key[24];
  std::snprintf(key, sizeof key, "Lay%d", i);
  return key;
}

CString Upper(CString s) {
  s.MakeUpper();
  return s;
}

// A key's value in a section as read (its keys upper-cased), empty when it has none.
CString ValueOf(const CMapStringToString& keys, const char* key) {
  CString value;
  keys.Lookup(Upper(key), value);
  return value;
}

// A missing key and a value that is no number both give 0, so a damaged count reads as an empty
// list.
int IntOf(const CMapStringToString& keys, const char* key) {
  CString value;
  return keys.Lookup(Upper(key), value) ? std::atoi(value) : 0;
}

}  // namespace

CLayerList::CLayerList(LayerListStore& store) : m_store(store), m_current(kStandard) {}

// Slot 7 gives "LL00000007". The same text serves as a key in the index section and as the name of
// the list's own section.
CString CLayerList::SlotKey(int slot) {
  char key[24];
  std::snprintf(key, sizeof key, "LL%08d", slot);
  return key;
}

// Only the first character counts. Empty text and any other first character mean the list leaves
// the layer alone.
int CLayerList::StateOf(const CString& text) {
  if (text.IsEmpty()) return StateNotListed;
  if (text[0] == '-') return StateOff;
  if (text[0] == '+') return StateOn;
  return StateNotListed;
}

// The descriptions are emptied before the file is tried, so a missing or unreadable file leaves
// none rather than the former ones. A file longer than kMaxDescriptionFile is read only up to that
// size.
void CLayerList::Load() {
  SelectList(kStandard);
  m_count = m_store.GetInt(kSection, kCountKey, 0);
  m_descriptions.RemoveAll();
  CString path = m_store.DescriptionFile();
  if (path.IsEmpty()) return;
  FILE* f = std::fopen(path, "rb");
  if (!f) return;
  std::vector<char> text(kMaxDescriptionFile);
  size_t n = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  SetDescriptions(text.data(), n);
}

void CLayerList::SetDescriptions(const char* text, size_t length) {
  m_descriptions.RemoveAll();
  ParseDescriptions(text, length, &m_descriptions);
}

void CLayerList::ParseDescriptions(const char* text, size_t length, CMapStringToString* map) {
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && text[end] != '\n') ++end;
    // A zero byte cannot stand in a line of text: the line ends there.
    size_t stop = start;
    while (stop < end && text[stop] != 0) ++stop;
    CString line(text + start, int(stop - start));
    line.TrimLeft();
    line.TrimRight();
    if (!line.IsEmpty() && line[0] != ';') AddLine(line, map);
    // Steps over the line break. After a last line without one, start becomes length + 1, which
    // ends the loop as well.
    start = end + 1;
  }
}

// Cuts the text before the first separator off the line and returns 1. Without a separator it
// hands out the whole line, leaves it uncut and returns 0, which AddLine uses to tell a bare name.
int CLayerList::NextToken(CString& out, CString& line, char separator) {
  int at = line.Find(separator);
  if (at < 0) {
    out = line;
    return 0;
  }
  out = line.Left(at);
  line = line.Mid(at + 1);
  return 1;
}

// "Walls|+Outer|x" is stored as "+Outer" under "WALLS", and whatever follows the second bar is
// dropped. A line without a bar serves as its own description. A later line for the same name
// replaces the earlier one.
void CLayerList::AddLine(CString line, CMapStringToString* map) {
  CString name;
  if (!NextToken(name, line, '|')) {
    map->SetAt(Upper(line), line);
    return;
  }
  CString text;
  NextToken(text, line, '|');
  map->SetAt(Upper(name), text);
}

int CLayerList::SelectList(CString name) {
  if (name == kStandard) {
    m_current = name;
    return 1;
  }
  CString section = FindSection(name);
  if (section.IsEmpty()) return 0;
  CStringArray entries;
  ReadEntries(section, entries);
  // Nothing has been changed up to here, so an unknown or empty list returns 0 and leaves the
  // former selection fully in force.
  if (entries.GetSize() == 0) return 0;
  m_named.RemoveAll();
  m_current = name;
  for (int i = 0; i < entries.GetSize(); ++i) {
    // The state follows the last "|": a layer of an external reference ("PLAN|WALLS") carries
    // one of its own in its name.
    const CString& entry = entries.GetData()[i];
    int bar = entry.ReverseFind('|');
    if (bar < 0)
      m_named.SetAt(Upper(entry), entry);
    else
      m_named.SetAt(Upper(entry.Left(bar)), entry.Mid(bar + 1));
  }
  return 1;
}

int CLayerList::GetState(CString layer) const {
  CString value;
  const CMapStringToString& map = m_current == kStandard ? m_standard : m_named;
  if (!map.Lookup(Upper(layer), value)) return StateNotListed;
  return StateOf(value);
}

// Descriptions are looked up by the bare layer name: "PLAN|WALLS" and "PLAN$0$WALLS" both come
// down to "WALLS". The bar is cut before the dollar sign, each at its last occurrence. One leading
// sign is taken off the text found.
CString CLayerList::GetDescription(CString layer) const {
  layer.MakeUpper();
  int bar = layer.ReverseFind('|');
  if (bar >= 0) layer = layer.Mid(bar + 1);
  int dollar = layer.ReverseFind('$');
  if (dollar >= 0) layer = layer.Mid(dollar + 1);
  CString text;
  if (!m_descriptions.Lookup(layer, text)) return CString();
  if (!text.IsEmpty() && (text[0] == '+' || text[0] == '-')) text = text.Mid(1);
  return text;
}

void CLayerList::SetStandardState(const char* layer, int on) {
  m_standard.SetAt(Upper(layer), on ? "+" : "-");
}

// An entry whose key is missing comes back as empty text and still counts, so the array's size
// follows the stored count and not the number of usable entries.
void CLayerList::ReadEntries(const CString& section, CStringArray& entries) {
  entries.RemoveAll();
  CMapStringToString keys;
  m_store.GetSection(section, keys);
  const int n = IntOf(keys, kLayersKey);
  // The count is the profile's: no more entries are taken than the section holds keys.
  for (int i = 0; i < n && i < keys.GetCount(); ++i) entries.Add(ValueOf(keys, LayerKey(i)));
}

CString CLayerList::FindSectionIn(const CMapStringToString& slots, const CString& name) {
  const int count = IntOf(slots, kCountKey);
  // Deleting leaves gaps, so the scan counts filled slots instead of stopping at an empty one.
  // With slots 0 and 3 filled and a count of 2, it passes 1 and 2 and ends after 3. A count that
  // is too low would hide the later lists.
  for (int slot = 0, seen = 0; slot < MaxLists && seen < count; ++slot) {
    const CString value = ValueOf(slots, SlotKey(slot));
    if (value.IsEmpty()) continue;
    ++seen;
    if (value.CompareNoCase(name) == 0) return SlotKey(slot);
  }
  return CString();
}

CString CLayerList::FindSection(CString name) {
  CMapStringToString slots;
  m_store.GetSection(kSection, slots);
  return FindSectionIn(slots, name);
}

// Takes the first free slot, which may be a gap left by a deletion. It does not look for the name
// in other slots, so SaveList deletes the old list first. With all slots taken it writes nothing
// and returns an empty key.
CString CLayerList::AddListName(CString name) {
  CMapStringToString slots;
  m_store.GetSection(kSection, slots);
  for (int slot = 0; slot < MaxLists; ++slot) {
    CString key = SlotKey(slot);
    if (!ValueOf(slots, key).IsEmpty()) continue;
    m_store.WriteString(kSection, key, name);
    // The new count comes from the index just read, not from m_count, which may date from an
    // earlier read.
    m_count = IntOf(slots, kCountKey) + 1;
    char count[16];
    std::snprintf(count, sizeof count, "%d", m_count);
    m_store.WriteString(kSection, kCountKey, count);
    return key;
  }
  return CString();
}

// Names are appended; what the array already holds is kept.
void CLayerList::GetListNames(CStringArray& names) {
  CMapStringToString slots;
  m_store.GetSection(kSection, slots);
  const int count = IntOf(slots, kCountKey);
  for (int slot = 0, seen = 0; slot < MaxLists && seen < count; ++slot) {
    const CString value = ValueOf(slots, SlotKey(slot));
    if (value.IsEmpty()) continue;
    ++seen;
    names.Add(value);
  }
}

int CLayerList::HasLayers(CString name) {
  CString section = FindSection(name);
  return !section.IsEmpty() && m_store.GetInt(section, kLayersKey, 0) > 0;
}

void CLayerList::DeleteList(CString name) {
  CMapStringToString slots;
  m_store.GetSection(kSection, slots);
  CString section = FindSectionIn(slots, name);
  if (section.IsEmpty()) return;
  // The list's section goes whole, its layers' keys with it.
  m_store.WriteSection(section, CStringArray());
  // Falling back to the built-in list keeps GetState from answering out of m_named, which still
  // holds the deleted list's states.
  if (m_current.CompareNoCase(name) == 0) m_current = kStandard;
  // A list without layers goes too: kept, it could be neither selected nor deleted, and every
  // save under its name would take one more slot.
  m_store.WriteString(kSection, section, nullptr);
  m_count = IntOf(slots, kCountKey) - 1;
  if (m_count < 0) m_count = 0;
  char count[16];
  std::snprintf(count, sizeof count, "%d", m_count);
  m_store.WriteString(kSection, kCountKey, count);
}

// Gives the states in the form SaveList takes, with layer names in their stored case, so a list
// can be read, kept and saved again. "PLAN|WALLS|+" becomes "PLAN|WALLS" with "ON". A missing list
// and one without layers both return 0.
int CLayerList::ReadList(CString name, CMapStringToString& states) {
  states.RemoveAll();
  CString section = FindSection(name);
  if (section.IsEmpty()) return 0;
  CStringArray entries;
  ReadEntries(section, entries);
  const int n = static_cast<int>(entries.GetSize());
  for (int i = 0; i < n; ++i) {
    const CString& entry = entries.GetData()[i];
    const int bar = entry.ReverseFind('|');
    const CString state = bar < 0 ? CString() : entry.Mid(bar + 1);
    states.SetAt(bar < 0 ? entry : entry.Left(bar), state.Left(1) == "+" ? "ON" : state.Left(1) == "-" ? "OFF" : "");
  }
  return n > 0 ? 1 : 0;
}

void CLayerList::SaveList(CString name, CMapStringToString& states) {
  // Deleting first keeps one slot to a name, though the list may land in a different slot. If it
  // was the current list, the selection falls back to the built-in one, so the caller must select
  // it again.
  DeleteList(name);
  CString section = AddListName(name);
  if (section.IsEmpty()) return;
  CStringArray keys;
  int i = 0;
  POSITION pos = states.GetStartPosition();
  while (pos) {
    CString layer, state;
    states.GetNextAssoc(pos, layer, state);
    CString entry = layer + "|";
    if (state == "ON") entry += "+";
    else if (state == "OFF") entry += "-";
    // Keys and values alternate in the array: layers A on and B off give Lay0, "A|+", Lay1, "B|-",
    // NumLayers, "2". Numbering runs from 0 without gaps, as ReadEntries expects.
    keys.Add(LayerKey(i++));
    keys.Add(entry);
  }
  char count[16];
  std::snprintf(count, sizeof count, "%d", i);
  keys.Add(kLayersKey);
  keys.Add(count);
  m_store.WriteSection(section, keys);
}
