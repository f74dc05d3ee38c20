/*
 * Fills the given document by code: each table is made and then given its columns and keys, and
 * the view and the note follow. The links come last, since TLink::Create takes references to both
 * objects it joins. A foreign key and the link drawn for it are set separately here, so a change
 * to one has to be repeated in the other.
 */
#include "dbmodel/model/sample_shop.h"

#include "dbmodel/model/link.h"
#include "dbmodel/model/object_factory.h"

namespace dbm {
namespace {

// Returns the new field so that a caller can set more on it in the same statement, as the numeric
// columns do with Scale.
TCField& Column(TCaseTable& table, const char* name, std::int32_t type, std::int32_t length = 0,
                bool not_null = false) {
  TCField& field = table.Fields.Add();
  field.Name = name;
  field.TypeCode = type;
  field.Length = length;
  field.NotNull = not_null;
  return field;
}

}  // namespace

void BuildSampleShop(TDocument& doc) {
  doc.Settings().FieldDisplayFlags =
      kRowName | kRowType | kRowNotNull | kRowPrimaryKeyIcon | kRowForeignKeyIcon;
  TCaseTable& goods = AddTable(doc, {40, 40, 260, 190});
  goods.SetName("GOODS");
  goods.SetShadow(true);
  Column(goods, "ID", kTypeInteger, 0, true);
  Column(goods, "NAME", kTypeVarchar, 80, true);
  Column(goods, "PRICE", kTypeNumeric, 8).Scale = -2;
  Column(goods, "GROUP_ID", kTypeInteger);
  goods.Keys.Add().Columns = {"ID"};
  TCaseTable& groups = AddTable(doc, {40, 300, 260, 400});
  groups.SetName("GOODS_GROUPS");
  groups.SetShadow(true);
  Column(groups, "ID", kTypeInteger, 0, true);
  Column(groups, "NAME", kTypeVarchar, 60);
  groups.Keys.Add().Columns = {"ID"};
  TCKey& group_key = goods.Keys.Add();
  group_key.Kind = kForeignKey;
  group_key.Columns = {"GROUP_ID"};
  // The other table is given by name, not by reference, so this text must match the SetName call
  // above.
  group_key.RefTable = "GOODS_GROUPS";
  TCaseTable& lines = AddTable(doc, {460, 40, 700, 190});
  lines.SetName("ORDER_LINES");
  lines.SetShadow(true);
  Column(lines, "ORDER_ID", kTypeInteger, 0, true);
  Column(lines, "LINE_NO", kTypeSmallint, 0, true);
  Column(lines, "GOODS_ID", kTypeInteger, 0, true);
  Column(lines, "AMOUNT", kTypeNumeric, 8).Scale = -3;
  TCKey& line_key = lines.Keys.Add();
  line_key.Columns = {"ORDER_ID", "LINE_NO"};
  TCKey& goods_key = lines.Keys.Add();
  goods_key.Kind = kForeignKey;
  goods_key.Columns = {"GOODS_ID"};
  goods_key.RefTable = "GOODS";
  TCaseView& view = AddView(doc, {460, 300, 720, 420});
  view.SetName("V_GOODS_SOLD");
  view.SetText(
      "CREATE VIEW V_GOODS_SOLD (NAME, SOLD) AS\r\nSELECT G.NAME, SUM(L.AMOUNT)\r\nFROM ORDER_LINES L JOIN "
      "GOODS G ON "
      "G.ID = L.GOODS_ID\r\nGROUP BY G.NAME");
  view.SetShadow(true);
  TCaseNote& note = AddNote(doc, {300, 460, 520, 530});
  note.SetText("Ціни в гривнях, кількості в одиницях товару.");
  note.SetShadow(true);
  // The points are the centres of the rectangles above: ORDER_LINES spans 460 to 700 and 40 to
  // 190, so its centre is (580, 115), and that of GOODS is (150, 115). When a rectangle changes,
  // the points of its links must change too.
  TLink& sold = TLink::Create(doc, TLink::Kind::kTable, lines, goods, {{580, 115}, {150, 115}}, true);
  sold.SetEndStyles(8, 2);
  sold.SetLinkName("GOODS_ID");
  TLink& grouped = TLink::Create(doc, TLink::Kind::kTable, goods, groups, {{150, 115}, {150, 350}}, true);
  grouped.SetEndStyles(8, 2);
  grouped.SetLineStyle(1);
  TLink::Create(doc, TLink::Kind::kGeneral, note, view, {{410, 495}, {590, 360}}, true);
}

}  // namespace dbm
