// Named layer lists over an in-memory profile: saving, replacing and deleting lists, the slot
// scan and its limit, states by layer name without regard to case (external-reference layers
// included), and the descriptions of DWGLayer.lst.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/vector/MemoryLayerStore.h"
#include "vector/model/LayerList.h"

namespace {

// Keeps the order GetListNames gives, so the comparisons below check the order of the lists as
// well as their names.
std::vector<std::string> Names(CLayerList& lists) {
  CStringArray names;
  lists.GetListNames(names);
  std::vector<std::string> out;
  for (int i = 0; i < names.GetSize(); ++i) out.push_back((const char*)names[i]);
  return out;
}

// The states pass through a map, so a layer given twice would keep its last state, and the order
// written here is not the order saved.
void Save(CLayerList& lists, const char* name,
          std::vector<std::pair<const char*, const char*>> states) {
  CMapStringToString map;
  for (auto& s : states) map.SetAt(s.first, s.second);
  lists.SaveList(name, map);
}

class LayerListTest : public ::testing::Test {
 protected:
  MemoryStore store;
  // Must stay declared after the store: it is built from the store and has to be destroyed before
  // it.
  CLayerList lists{store};
};

TEST_F(LayerListTest, SavingTwiceUnderOneNameReplacesTheList) {
  Save(lists, "First", {{"A", "ON"}, {"B", "OFF"}, {"C", "ON"}});
  Save(lists, "Second", {{"A", "OFF"}});
  // Differs from "First" in case alone, so it replaces that list. Three layers shrink to one,
  // which would show any entry left over from the longer list.
  Save(lists, "FIRST", {{"D", "ON"}});
  EXPECT_EQ(Names(lists), (std::vector<std::string>{"FIRST", "Second"}))
      << "the old slot is freed and taken again";
  EXPECT_EQ(store.GetInt("LayerLists", "NumLL", -1), 2);
  EXPECT_EQ(store.GetInt("LL00000000", "NumLayers", -1), 1);
  // Find returns null for a missing key, whereas GetString would give the same empty string for a
  // missing key and an empty value.
  EXPECT_EQ(store.Find("LL00000000", "Lay1"), nullptr) << "the old entries are gone";
  ASSERT_EQ(lists.SelectList("first"), 1);
  EXPECT_EQ(lists.GetState("D"), CLayerList::StateOn);
  EXPECT_EQ(lists.GetState("B"), CLayerList::StateNotListed);
}

TEST_F(LayerListTest, DeletingTheFirstOfThreeLeavesTheRestFound) {
  Save(lists, "One", {{"A", "ON"}});
  Save(lists, "Two", {{"B", "OFF"}});
  Save(lists, "Three", {{"C", "ON"}});
  ASSERT_EQ(lists.SelectList("One"), 1);
  lists.DeleteList("One");
  // Deleting the list that is selected puts the selection back on the standard list.
  EXPECT_EQ(lists.CurrentList(), CString(CLayerList::kStandard));
  EXPECT_EQ(Names(lists), (std::vector<std::string>{"Two", "Three"}));
  // Deleting moves no slots: "Three" was saved third and keeps LL00000002 while LL00000000 stays
  // empty. A search that stopped at the first free slot would miss both remaining lists.
  EXPECT_EQ(lists.FindSection("Three"), CString("LL00000002"));
  ASSERT_EQ(lists.SelectList("Three"), 1);
  EXPECT_EQ(lists.GetState("c"), CLayerList::StateOn);
  EXPECT_EQ(lists.SelectList("One"), 0);
  EXPECT_EQ(lists.CurrentList(), CString("Three")) << "a failed selection changes nothing";
  EXPECT_EQ(lists.HasLayers("Two"), 1);
  EXPECT_EQ(lists.HasLayers("One"), 0);
}

TEST_F(LayerListTest, AListWithoutLayersCanBeDeleted) {
  Save(lists, "Empty", {});
  // A list without layers cannot be selected, yet its name holds a slot. Deletion therefore has to
  // go by the name and not by whether there are layers.
  EXPECT_EQ(lists.SelectList("Empty"), 0);
  lists.DeleteList("Empty");
  EXPECT_TRUE(Names(lists).empty());
  EXPECT_EQ(store.GetInt("LayerLists", "NumLL", -1), 0);
  EXPECT_EQ(store.Find("LayerLists", "LL00000000"), nullptr);
}

TEST_F(LayerListTest, FiveThousandSlotsAtMost) {
  char key[24];
  // Fills the slots in the store directly, from 0 to MaxLists - 1, with no gap left for another
  // list. Slot 42 gets the key LL00000042 and the name L42.
  for (int i = 0; i < CLayerList::MaxLists; ++i) {
    std::snprintf(key, sizeof key, "LL%08d", i);
    store.sections["LayerLists"][key] = "L" + std::to_string(i);
  }
  store.sections["LayerLists"]["NumLL"] = std::to_string(CLayerList::MaxLists);
  // With no free slot the returned section name is empty, and SaveList must then leave the list
  // out and NumLL as it was.
  EXPECT_EQ(lists.AddListName("More"), CString());
  Save(lists, "More", {{"A", "ON"}});
  EXPECT_EQ(lists.FindSection("More"), CString());
  // The last slot still has to be found, so the scan must include index MaxLists - 1.
  EXPECT_EQ(lists.FindSection("l4999"), CString("LL00004999"));
  EXPECT_EQ(store.GetInt("LayerLists", "NumLL", -1), CLayerList::MaxLists);
}

// The numbers are those GetState returns: 2 for on, 1 for off, 0 for a layer that is not listed.
struct StateCase {
  const char* asked;
  int state;
};

TEST_F(LayerListTest, StatesAreFoundWithoutRegardToCase) {
  // The setter takes 1 for on and 0 for off, one less than GetState answers, since GetState needs
  // 0 for a layer it does not know.
  lists.SetStandardState("Walls", 1);
  lists.SetStandardState("doors", 0);
  Save(lists, "Named", {{"PLAN|WALLS", "ON"}, {"Roof", "OFF"}, {"Odd", "MAYBE"}});
  // Saving "Named" does not select it: "Roof" is in that list, but the standard list is still
  // current and gives 0.
  const StateCase standard[] = {{"WALLS", 2}, {"walls", 2}, {"Doors", 1}, {"Roof", 0}};
  for (const StateCase& c : standard) EXPECT_EQ(lists.GetState(c.asked), c.state) << c.asked;

  ASSERT_EQ(lists.SelectList("named"), 1);
  // A text other than ON or OFF counts as not listed, as "Odd" shows. PLAN|WALLS is found by its
  // whole name only, not by either half, and the standard state of "Walls" does not show through.
  const StateCase named[] = {
      {"plan|walls", 2}, {"ROOF", 1}, {"Odd", 0}, {"Walls", 0}, {"PLAN", 0}};
  for (const StateCase& c : named) EXPECT_EQ(lists.GetState(c.asked), c.state) << c.asked;
}

// The states of the list chosen before must be dropped at a selection, or L1 would still answer
// with its state from "A".
TEST_F(LayerListTest, SelectingAnotherListAppliesOnlyItsLayers) {
  Save(lists, "A", {{"L1", "ON"}, {"L2", "OFF"}});
  Save(lists, "B", {{"L3", "OFF"}});
  ASSERT_EQ(lists.SelectList("A"), 1);
  ASSERT_EQ(lists.SelectList("B"), 1);
  EXPECT_EQ(lists.GetState("L1"), CLayerList::StateNotListed);
  EXPECT_EQ(lists.GetState("L3"), CLayerList::StateOff);
}

// A list of many layers is read and written a section at a time: key by key, the program's
// profile (a text file, each key found by a walk of its section and the whole file written out at
// every key) took hours to save the states of a drawing naming 60,000 layers, and seconds to
// choose the list. What the lists ask of the profile does not grow with the layers.
TEST_F(LayerListTest, AListIsReadAndWrittenInAFewStepsWhateverItsLayers) {
  struct Asked {
    int reads, writes;
  };
  // Runs one step and returns how far the store's counters moved. A whole section counts as one
  // read or write, however many keys it has.
  auto asked = [&](const std::function<void()>& step) {
    const int reads = store.key_reads + store.section_reads, writes = store.key_writes + store.section_writes;
    step();
    return Asked{store.key_reads + store.section_reads - reads, store.key_writes + store.section_writes - writes};
  };
  Save(lists, "Other", {{"X", "ON"}});
  std::vector<Asked> by_size;
  // Each round deletes "Many" at its end, so both sizes start from a profile holding only "Other"
  // and their counts can be compared.
  for (int layers : {10, 4000}) {
    CMapStringToString states;
    // Odd layers are on and even ones off, so L1 is on and the layer numbered layers - 2 (8, then
    // 3998) is off.
    for (int i = 0; i < layers; ++i) states.SetAt(("L" + std::to_string(i)).c_str(), i % 2 ? "ON" : "OFF");
    const Asked saved = asked([&] { lists.SaveList("Many", states); });
    // A failed ASSERT inside the lambda leaves only the lambda, so the test would go on to the
    // checks after it.
    const Asked chosen = asked([&] { ASSERT_EQ(lists.SelectList("many"), 1); });
    CMapStringToString back;
    const Asked read = asked([&] { ASSERT_EQ(lists.ReadList("MANY", back), 1); });
    EXPECT_EQ(back.GetCount(), layers);
    EXPECT_EQ(lists.GetState("L1"), CLayerList::StateOn);
    EXPECT_EQ(lists.GetState(("l" + std::to_string(layers - 2)).c_str()), CLayerList::StateOff);
    const Asked deleted = asked([&] { lists.DeleteList("Many"); });
    EXPECT_FALSE(lists.HasLayers("Many"));
    by_size.push_back({saved.reads + chosen.reads + read.reads + deleted.reads,
                       saved.writes + chosen.writes + read.writes + deleted.writes});
  }
  EXPECT_EQ(by_size[1].reads, by_size[0].reads);
  EXPECT_EQ(by_size[1].writes, by_size[0].writes);
  // Equal counts alone would also pass with a large fixed cost, so saving, choosing, reading and
  // deleting together get a ceiling too.
  EXPECT_LT(by_size[1].reads + by_size[1].writes, 20);
  EXPECT_EQ(Names(lists), std::vector<std::string>{"Other"});
}

// A list's count of layers is the profile's text: one past what its section holds takes no more
// than the section's keys.
TEST_F(LayerListTest, ACountPastTheSectionsKeysTakesOnlyItsKeys) {
  Save(lists, "Short", {{"A", "ON"}});
  const CString section = lists.FindSection("Short");
  // Changed in the store behind the lists' back, after the save, so the selection has to cope with
  // a count that does not match the entries.
  store.sections[(const char*)section]["NumLayers"] = "2000000000";
  ASSERT_EQ(lists.SelectList("Short"), 1);
  EXPECT_EQ(lists.GetState("A"), CLayerList::StateOn);
  CMapStringToString back;
  ASSERT_EQ(lists.ReadList("Short", back), 1);
  EXPECT_LE(back.GetCount(), 2);
}

struct DescriptionCase {
  const char* layer;
  const char* description;
};

TEST_F(LayerListTest, DescriptionsFromTheFileBesideTheProgram) {
  store.description_file = ::testing::TempDir() + "DWGLayer.lst";
  FILE* f = std::fopen(store.description_file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // An array, not a pointer, so that sizeof counts the bytes beyond the zero inside the "Bad"
  // line. Line ends are mixed on purpose, and "wb" writes them unchanged.
  static const char text[] =
      "; walls and doors\r\n"
      "   WALLS|Outer walls|x   \r\n"
      "\r\n"
      "  ; indented comment\r\n"
      "doors\r\n"
      "Roof|+Roof plan\n"
      "Bad\0Line|ignored after the zero\n";
  std::fwrite(text, 1, sizeof text - 1, f);
  std::fclose(f);
  lists.Load();
  // The file is gone before the first lookup, so the descriptions must have been kept in memory by
  // Load.
  std::remove(store.description_file.c_str());
  // The description is the second field, without a leading plus sign; a line with no bar describes
  // itself, as "doors" does. A reference's prefix, PLAN| or PLAN$0$, is passed over in the lookup,
  // and comment lines give no entry.
  const DescriptionCase cases[] = {
      {"WALLS", "Outer walls"}, {"walls", "Outer walls"},   {"PLAN|WALLS", "Outer walls"},
      {"PLAN$0$WALLS", "Outer walls"}, {"DOORS", "doors"}, {"ROOF", "Roof plan"},
      {"; WALLS AND DOORS", ""}, {"BAD", "Bad"},            {"unknown", ""},
  };
  for (const DescriptionCase& c : cases)
    EXPECT_EQ(std::string((const char*)lists.GetDescription(c.layer)), c.description) << c.layer;
}

TEST_F(LayerListTest, MissingDescriptionFileLeavesNoDescriptions) {
  // The directory does not exist either, so the file cannot be opened; Load must still finish and
  // leave the standard list current.
  store.description_file = ::testing::TempDir() + "no-such-dir/DWGLayer.lst";
  store.sections["LayerLists"]["NumLL"] = "0";
  lists.Load();
  EXPECT_EQ(lists.GetDescription("WALLS"), CString());
  EXPECT_EQ(lists.CurrentList(), CString(CLayerList::kStandard));
}

}  // namespace
