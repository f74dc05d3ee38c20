// The model document: its defaults, lookup lists and bounds, handles, layers and areas, the drawing
// order, and the undo states that every change records.
#include <gtest/gtest.h>

#include "chunk_walk.h"
#include "dbmodel/model/model_file.h"
#include "model_builders.h"

namespace dbm {
namespace {

using namespace testing;

// One counter feeds the generated names, so the table added after "Layer1" is "Table2" although it
// is the first table. The default layer and the main area take no number from it.
TEST(Document, ANewDocumentHasItsDefaults) {
  TDocument doc;
  ASSERT_EQ(doc.Layers().Count(), 1);
  EXPECT_EQ(doc.Layers().First()->Name(), "Default Layer");
  EXPECT_TRUE(doc.Layers().First()->Visible());
  EXPECT_TRUE(doc.Layers().First()->IsDefault());
  ASSERT_EQ(doc.Areas().Count(), 1);
  EXPECT_EQ(doc.MainArea()->Name(), "Main Subject Area");
  EXPECT_EQ(doc.CurrentArea(), doc.MainArea());
  EXPECT_EQ(doc.DocumentWidth(), 7200);
  EXPECT_EQ(doc.Settings().MaximalDescriptionLength, 50);
  EXPECT_EQ(doc.Settings().CaptionFlags, 1);
  EXPECT_EQ(doc.Settings().FieldDisplayFlags, 5);
  // Generated names count from 1, shared by every kind.
  TLayer& layer = doc.Layers().AddLast(std::make_unique<TLayer>(doc, &doc.Layers(), false));
  EXPECT_EQ(layer.Name(), "Layer1");
  EXPECT_EQ(AddTable(doc, {}).Name(), "Table2");
  // The 100 asked for as height is not kept: 7200 reads back, the same figure as the default
  // width.
  doc.SetSize(0, 100);
  EXPECT_EQ(doc.DocumentHeight(), 7200);
}

TEST(Document, LookupListsAreNameSortedInAnyCase) {
  TDocument doc;
  for (const char* name : {"b", "A", "C"}) {
    AddTable(doc, {}).SetName(name);
  }
  TCaseView& view = AddView(doc, {});
  view.SetName("V");
  view.Triggers.Add().Name = "t_view";
  AddTable(doc, {}).Triggers.Add().Name = "T_TABLE";
  const NamedList<TCaseTable>& tables = doc.GetTableList();
  EXPECT_EQ(&doc.GetTableList(), &tables) << "the same list, rebuilt";
  std::vector<std::string> names;
  for (const auto& [name, table] : tables) {
    names.push_back(name);
  }
  // Sorting by plain character codes would put "b" last. The 5 comes from the shared counter: the
  // three renamed tables and the view had already used 1 to 4.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "C", "Table5"}));
  // Triggers of tables and views meet in one list. The view's was added first, so the order comes
  // from the names: after the common "t_", TABLE sorts before view.
  const auto& triggers = doc.GetTriggerList();
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_EQ(triggers[0].first, "T_TABLE");
  EXPECT_EQ(triggers[1].first, "t_view");
}

TEST(Document, ObjectsBoundsCoverTheVisibleObjects) {
  TDocument doc;
  // With no objects the bounds are zero, not the extremes a running minimum and maximum would
  // start from.
  EXPECT_EQ(doc.ObjectsBounds(true).Width, 0);
  EXPECT_EQ(doc.ObjectsBounds(true).Origin.X, 0);
  AddTable(doc, {100, 50, 200, 150});
  AddNote(doc, {10, 300, 60, 320.4});
  // The union runs from 10 to 200 across and from 50 to 320.4 down, so the width is 190 and the
  // height of 270.4 is reported as a whole 270.
  const TDocument::Bounds bounds = doc.ObjectsBounds(true);
  EXPECT_DOUBLE_EQ(bounds.Origin.X, 10);
  EXPECT_DOUBLE_EQ(bounds.Origin.Y, 50);
  EXPECT_EQ(bounds.Width, 190);
  EXPECT_EQ(bounds.Height, 270);
  doc.Layers().First()->SetVisible(false);
  EXPECT_EQ(doc.ObjectsBounds(true).Width, 0) << "objects on a hidden layer do not count";
}

TEST(Document, RenumberingGivesHandlesByListFrom101) {
  TDocument doc;
  AddLayer(doc, "L2");
  AddTable(doc, {});
  AddNote(doc, {});
  AddShape(doc, TShape::Kind::kEllipse, {});
  // Numbers run on from list to list: layers 101 and 102, the main area 103, the objects 104 to
  // 106, which leaves 107 as the first free one.
  doc.RenumberHandles();
  EXPECT_EQ(doc.Layers().At(1)->Handle(), 102);
  EXPECT_EQ(doc.MainArea()->Handle(), 103);
  EXPECT_EQ(doc.Objects().At(2)->Handle(), 106);
  EXPECT_EQ(doc.FirstFreeHandle(), 107);
}

TEST(Document, AreasAndLayersDecideWhatIsVisible) {
  TDocument doc;
  TArea& stock = AddArea(doc, "Stock");
  TCaseTable& table = AddTable(doc, {0, 0, 50, 50});
  TCaseNote& note = AddNote(doc, {});
  table.RemoveFromArea(doc.MainArea());
  EXPECT_TRUE(table.IsOnArea(doc.MainArea())) << "nothing leaves the main area";
  // An object that is not on the current area is invisible and reports an empty rectangle, so the
  // result of GetRect depends on which area is current.
  doc.SetCurrentArea(&stock);
  EXPECT_FALSE(table.IsVisible());
  EXPECT_TRUE(IsModelRectEmpty(table.GetRect()));
  table.AddToArea(&stock);
  EXPECT_TRUE(table.IsVisible());
  EXPECT_DOUBLE_EQ(table.GetRect().Right, 50) << "a new area starts with the first rectangle";
  doc.SetCurrentArea(doc.MainArea());
  doc.Layers().First()->SetVisible(false);
  EXPECT_FALSE(note.IsVisible());
  // The table's layer is still hidden here; only the change of area makes the table visible again.
  doc.SetCurrentArea(&stock);
  EXPECT_TRUE(table.IsVisible()) << "layers count on the main area only";
}

TEST(Document, RemovingAnAreaTakesItOffEveryObject) {
  TDocument doc;
  TArea& stock = AddArea(doc, "Stock");
  TCaseTable& table = AddTable(doc, {});
  table.AddToArea(&stock);
  // Stock is made current first, so its removal also has to move the document back to the main
  // area.
  doc.SetCurrentArea(&stock);
  doc.Areas().Remove(&stock);
  EXPECT_EQ(table.Areas().size(), 1u);
  EXPECT_EQ(doc.CurrentArea(), doc.MainArea());
}

TEST(Document, DrawingOrderSurvivesSaving) {
  TDocument doc;
  TCaseTable& a = AddTable(doc, {0, 0, 10, 10});
  TCaseTable& b = AddTable(doc, {50, 0, 60, 10});
  TLink::Create(doc, TLink::Kind::kTable, a, b, {{5, 5}, {55, 5}}, false);
  AddNote(doc, {}).SetText("last");  // after the link: files write links last
  TDocument copy;
  ReadModel(WriteModel(doc), copy);
  // Objects were added as table, table, link, note. A reader that kept the order of the file would
  // put the note at 2 and the link at 3.
  EXPECT_NE(dynamic_cast<TLink*>(copy.Objects().At(2)), nullptr);
  EXPECT_NE(dynamic_cast<TCaseNote*>(copy.Objects().At(3)), nullptr);
}

TEST(Document, MembersCanLeaveTheListAliveOrFreed) {
  TDocument doc;
  TCaseTable& table = AddTable(doc, {});
  TCaseNote& note = AddNote(doc, {});
  // Take passes ownership to the caller, while Remove below hands nothing back. Being declared
  // after the document, the pointer is destroyed first, so the table goes while its document still
  // exists.
  std::unique_ptr<TGraphicalObject> taken = doc.Objects().Take(&table);
  EXPECT_EQ(taken.get(), &table);
  EXPECT_EQ(doc.Objects().IndexOf(&table), -1);
  doc.Objects().Remove(&note);
  EXPECT_TRUE(doc.Objects().IsEmpty());
}

// The closed undo states as (member tag, state code) pairs, before-images and after-images apart.
struct StateRecords {
  std::vector<std::pair<std::int16_t, int>> before;
  std::vector<std::pair<std::int16_t, int>> after;
};

// Walks the top-level chunks of a state's bytes. Records ahead of the first 900 chunk count as
// before-images, later ones as after-images, and two such markers must be present, so pass a state
// that is already closed.
StateRecords Records(const TStateStream& state) {
  const ModelReader in(state.Data());
  StateRecords records;
  int markers = 0;
  for (std::size_t offset = 0; offset < in.Size();) {
    const Chunk chunk = in.ChunkAt(offset, in.Size());
    // Advances before the marker check, because the continue there would otherwise read the same
    // chunk forever.
    offset = chunk.End();
    if (chunk.tag == 900) {
      ++markers;
      continue;
    }
    // Stays -1 when a record has none of the four tags below, so such a record fails the
    // comparison with the expected pairs.
    int code = -1;
    for (const Chunk& member : Members(in, chunk)) {
      if (member.tag == 69 || member.tag == 714 || member.tag == 608 || member.tag == 219) {
        code = in.Int32(member);
      }
    }
    (markers == 0 ? records.before : records.after).emplace_back(chunk.tag, code);
  }
  EXPECT_EQ(markers, 2);
  return records;
}

using Pairs = std::vector<std::pair<std::int16_t, int>>;

TEST(UndoStates, AMemberIsRecordedOncePerStateAsItWasBefore) {
  TDocument doc;
  TCaseTable& table = AddTable(doc, {0, 0, 10, 10});
  // Adding the table opened and closed a state of its own, recorded with code 2; changes below
  // carry code 3.
  ASSERT_EQ(doc.States().Count(), 1);
  EXPECT_EQ(Records(*doc.States().State(0)).before, (Pairs{{50, 2}}));
  EXPECT_TRUE(Records(*doc.States().State(0)).after.empty()) << "a new member has no after-image";

  {
    // Both renames fall into this one scope and share its state. The braces matter: the scope must
    // end before Records reads the state.
    const ChangeScope state(table, StateCode::kChanged);
    table.SetName("first");
    table.SetName("second");
  }
  const StateRecords changed = Records(*doc.States().State(1));
  EXPECT_EQ(changed.before, (Pairs{{50, 3}}));
  EXPECT_EQ(changed.after, (Pairs{{50, 3}}));

  {
    const ChangeScope state(table, StateCode::kChanged);
    AddNote(doc, {}).SetText("made and changed");
  }
  // The note joins the open state instead of starting another. Its later text change adds no
  // second record, and as a new member it has no after-image.
  EXPECT_EQ(Records(*doc.States().State(2)).before, (Pairs{{50, 3}, {700, 2}}));
  EXPECT_EQ(Records(*doc.States().State(2)).after, (Pairs{{50, 3}}));
}

TEST(UndoStates, TheRingKeepsTheNineLatestAndRecordsNothingWhileOff) {
  TDocument doc;
  TCaseTable& table = AddTable(doc, {});
  // Twelve renames after the creation make more states than the ring holds, so the oldest drop
  // out.
  for (const char* name : {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11", "T12"}) {
    table.SetName(name);
  }
  EXPECT_EQ(doc.States().Count(), 9);
  doc.ClearStates();
  // After ClearStates recording is off until ResetStates: no state opens, and the rename below
  // leaves the table without a state code.
  EXPECT_EQ(doc.BeginState(), (std::pair<bool, TStateStream*>{false, nullptr}));
  table.SetName("unrecorded");
  EXPECT_EQ(table.GetState(), StateCode::kNone);
  doc.ResetStates();
  const auto [opened, stream] = doc.BeginState();
  ASSERT_TRUE(opened);
  stream->Lock();
  EXPECT_FALSE(table.SaveState(stream)) << "a locked state takes nothing";
  doc.EndState();
}

TEST(UndoStates, UndoPutsBackMovesDeletionsAndCreations) {
  TDocument doc;
  TCaseTable& a = AddTable(doc, {0, 0, 100, 100});
  TCaseTable& b = AddTable(doc, {300, 0, 400, 100});
  TLink& link = TLink::Create(doc, TLink::Kind::kTable, a, b, {{50, 50}, {350, 50}}, false);
  a.Fields.Add().Name = "ID";

  a.MoveBy(10, 5);
  EXPECT_DOUBLE_EQ(link.GetPoint(0).X, 60);
  ASSERT_TRUE(doc.Undo());
  EXPECT_DOUBLE_EQ(a.GetRect().Left, 0);
  EXPECT_DOUBLE_EQ(link.GetPoint(0).X, 50);
  EXPECT_EQ(a.Fields.Count(), 1);

  // Kept because the table is looked up again by handle after the undo; the reference `a` is not
  // used once the table is removed.
  const std::int32_t handle = a.Handle();
  doc.Objects().Remove(&a);
  EXPECT_EQ(doc.Objects().Count(), 1) << "the table's link goes with it";
  ASSERT_TRUE(doc.Undo());
  // One undo brings back the table and the link removed with it, and the link is attached to the
  // table again.
  ASSERT_EQ(doc.Objects().Count(), 3);
  auto* back = dynamic_cast<TCaseTable*>(doc.Objects().FindByHandle(handle));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Fields.GetItem(0)->Name, "ID");
  EXPECT_EQ(back->OutgoingLinks().size(), 1u);

  AddNote(doc, {});
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.Objects().Count(), 3);
}

}  // namespace
}  // namespace dbm
