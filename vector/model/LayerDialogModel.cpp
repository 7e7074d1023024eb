// The layer dialog's work on a drawing and its layer lists.
#include "vector/model/LayerDialogModel.h"

#include <algorithm>
#include <cstring>

// Moves on/off states between three places: the drawing's layers, the store of named lists and the
// model's own flags in m_on. Choosing, saving or deleting a setting goes lists first, then
// drawing, then m_on, because ApplyLayerList works from whichever list is current and
// Refill(false) reads the drawing back. Toggles stay in m_on until a save or Ok takes them out
// through StoreLayerStates. The constructor's snapshots and m_saves are what Cancel restores from,
// so they must be taken before anything is changed.
void ApplyLayerList(const CLayerList& lists, DwgLayerAccess& layers, void (*look)()) {
  const int n = layers.Count();
  for (int i = 0; i < n; ++i) {
    if (look && i % kLayersPerLook == kLayersPerLook - 1) look();
    const int state = lists.GetState(layers.Name(i));
    if (state != CLayerList::StateOff && state != CLayerList::StateOn) continue;
    DwgLayerState s = layers.State(i);
    s.on = state == CLayerList::StateOn ? 1 : 0;
    s.frozen = 0;
    layers.SetState(i, s);
  }
}

// The four snapshots are taken before the first Refill. The user's states are copied entry by
// entry because StoreLayerStates later empties the caller's own map, which is held by reference.
CDwgLayersModel::CDwgLayersModel(DwgLayerAccess& layers, CLayerList& lists, CMapStringToString& userStates,
                                 CString& currentListName)
    : m_layers(layers), m_lists(lists), m_userStates(userStates), m_currentListName(currentListName) {
  const int n = m_layers.Count();
  for (int i = 0; i < n; ++i) m_startStates.push_back(m_layers.State(i));
  POSITION pos = m_userStates.GetStartPosition();
  while (pos) {
    CString key, value;
    m_userStates.GetNextAssoc(pos, key, value);
    m_startUserStates.SetAt(key, value);
  }
  m_startListName = m_currentListName;
  m_startCurrentList = m_lists.CurrentList();
  Refill(true);
}

void CDwgLayersModel::Refill(bool fromUserStates) {
  // An empty user map means no states were stored, so the drawing decides. Once the map has
  // entries, a layer it lacks comes out as hidden, even when the drawing shows it.
  const bool fromUser = fromUserStates && !m_userStates.IsEmpty();
  const int n = m_layers.Count();
  m_on.assign(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    CString value;
    m_on[static_cast<size_t>(i)] =
        fromUser ? (m_userStates.Lookup(m_layers.Name(i), value) && value == "ON") : IsShown(m_layers.State(i));
  }
}

int CDwgLayersModel::FindLayer(const CString& text, bool prefix, int from, bool wrap) {
  const int n = LayerCount();
  // The index is built once and then kept, so the layers' names and order must not change while
  // the model is in use. Equal names are ordered by layer index, which the exact search below
  // relies on.
  if (m_sortedNames.empty() && n > 0) {
    m_sortedNames.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      CString name = m_layers.Name(i);
      name.MakeUpper();
      m_sortedNames.emplace_back(name, i);
    }
    std::sort(m_sortedNames.begin(), m_sortedNames.end(), [](const auto& a, const auto& b) {
      const int c = std::strcmp(a.first, b.first);
      return c != 0 ? c < 0 : a.second < b.second;
    });
  }
  CString key = text;
  key.MakeUpper();
  const char* k = key;
  const size_t length = std::strlen(k);
  // The names that match form one run of the sorted index.
  const auto lo = std::lower_bound(m_sortedNames.begin(), m_sortedNames.end(), k,
                                   [](const std::pair<CString, int>& e, const char* t) { return std::strcmp(e.first, t) < 0; });
  auto hi = lo;
  if (prefix) {
    // Names sharing a prefix stand together from the lower bound on, so a binary search finds
    // their end. An empty prefix has length 0 and matches every name.
    hi = std::partition_point(lo, m_sortedNames.end(), [&](const std::pair<CString, int>& e) {
      return std::strncmp(e.first, k, length) == 0;
    });
  } else {
    hi = std::upper_bound(lo, m_sortedNames.end(), k, [](const char* t, const std::pair<CString, int>& e) {
      return std::strcmp(t, e.first) < 0;
    });
  }
  if (lo == hi) return -1;
  if (!prefix) {
    // One name: its layers lie in the drawing's order.
    const auto next = std::lower_bound(lo, hi, from, [](const std::pair<CString, int>& e, int f) { return e.second < f; });
    if (next != hi) return next->second;
    return wrap ? lo->second : -1;
  }
  // Names that begin alike lie in the order of their names: the nearest from `from` on, else the
  // first of all.
  int nearest = -1, first = -1;
  // With matches at layers 9, 2 and 7, a search from 5 gives 7. From 10 there is no nearest one,
  // so the result is 2 with wrap and -1 without.
  for (auto it = lo; it != hi; ++it) {
    const int i = it->second;
    if (i >= from && (nearest < 0 || i < nearest)) nearest = i;
    if (first < 0 || i < first) first = i;
  }
  return nearest >= 0 ? nearest : wrap ? first : -1;
}

void CDwgLayersModel::SettingNames(CStringArray& names) {
  names.RemoveAll();
  names.Add(kStandardText);
  CStringArray lists;
  m_lists.GetListNames(lists);
  for (int i = 0; i < lists.GetSize(); ++i) names.Add(lists.GetAt(i));
}

// A current name that matches no entry, such as that of a list since deleted, falls back to entry
// 0, the built-in list.
int CDwgLayersModel::CurrentSettingIndex() {
  CStringArray names;
  SettingNames(names);
  for (int i = 0; i < names.GetSize(); ++i)
    if (names.GetAt(i).CompareNoCase(m_currentListName) == 0) return i;
  return 0;
}

// The combo text is not the key the lists know, so it is translated first. The current list name
// is left as it is here; Ok sets it from the chosen text.
bool CDwgLayersModel::SelectSetting(const CString& name) {
  const bool standard = name == kStandardText;
  m_lists.SelectList(standard ? CString(CLayerList::kStandard) : name);
  ApplyLayerList(m_lists, m_layers);
  Refill(false);
  return !standard;
}

void CDwgLayersModel::DeleteSetting(const CString& name) {
  if (name == kStandardText) return;
  m_lists.DeleteList(name);
  m_lists.SelectList(CLayerList::kStandard);
  m_currentListName = CLayerList::kStandard;
  ApplyLayerList(m_lists, m_layers);
  Refill(false);
}

bool CDwgLayersModel::IsReservedName(const CString& name) {
  return name.CompareNoCase(CLayerList::kStandard) == 0 || name.CompareNoCase(kStandardText) == 0;
}

// The old contents must be read before SaveList replaces them. A second save under the same name,
// whatever its case, adds no record, since by then the store holds the dialog's own work. A list
// without layers counts as not having existed.
void CDwgLayersModel::SaveSetting(const CString& name) {
  // The first save under a name keeps what was there before, for Cancel.
  bool known = false;
  for (const SavedList& s : m_saves) known = known || s.name.CompareNoCase(name) == 0;
  if (!known) {
    m_saves.emplace_back();
    m_saves.back().name = name;
    m_saves.back().existed = m_lists.ReadList(name, m_saves.back().states) != 0;
  }
  CMapStringToString states;
  StoreLayerStates(states, false);
  m_lists.SaveList(name, states);
  m_lists.SelectList(name);
  m_currentListName = name;
  ApplyLayerList(m_lists, m_layers);
  Refill(false);
}

// Ok passes m_userStates itself as the map. Emptying it first loses nothing, because the states
// come from m_on. Without apply the user's map stays empty afterwards, unless it is the map being
// filled.
void CDwgLayersModel::StoreLayerStates(CMapStringToString& map, bool apply) {
  m_userStates.RemoveAll();
  map.RemoveAll();
  const int n = m_layers.Count();
  for (int i = 0; i < n && i < LayerCount(); ++i) {
    const bool on = IsOn(i);
    if (apply) {
      DwgLayerState s = m_layers.State(i);
      s.on = on ? 1 : 0;
      // A layer that stayed frozen would still not be shown with on set, so the freeze is lifted.
      // The viewport freeze and the lock keep their values.
      s.frozen = 0;
      m_layers.SetState(i, s);
    }
    map.SetAt(m_layers.Name(i), on ? "ON" : "OFF");
  }
}

void CDwgLayersModel::Ok(const CString& chosenText) {
  StoreLayerStates(m_userStates, true);
  m_currentListName = chosenText;
}

bool CDwgLayersModel::Cancel() {
  // Lists saved in the dialog get their old contents back, or go when they were new.
  for (auto it = m_saves.rbegin(); it != m_saves.rend(); ++it) {
    if (it->existed)
      m_lists.SaveList(it->name, it->states);
    else
      m_lists.DeleteList(it->name);
  }
  m_saves.clear();
  // This follows the restoring of the lists because SelectList copies a list's entries into
  // memory; selected earlier, it would hold the contents saved in the dialog. If the starting list
  // can no longer be selected, the built-in one takes its place.
  if (!m_lists.SelectList(m_startCurrentList)) m_lists.SelectList(CLayerList::kStandard);
  m_currentListName = m_startListName;
  m_userStates.RemoveAll();
  POSITION pos = m_startUserStates.GetStartPosition();
  while (pos) {
    CString key, value;
    m_startUserStates.GetNextAssoc(pos, key, value);
    m_userStates.SetAt(key, value);
  }
  bool changed = false;
  const int n = m_layers.Count();
  for (int i = 0; i < n && i < static_cast<int>(m_startStates.size()); ++i) {
    // Only layers that differ in one of the four fields are written back. Toggles alone never
    // reach the drawing, so cancelling after them gives false.
    if (m_layers.State(i) == m_startStates[static_cast<size_t>(i)]) continue;
    m_layers.SetState(i, m_startStates[static_cast<size_t>(i)]);
    changed = true;
  }
  return changed;
}
