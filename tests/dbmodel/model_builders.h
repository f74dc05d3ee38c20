/*
 * Builds model documents for tests. Small helpers append one column, key, area or layer and return
 * a reference to it, so that the caller can set further fields in place while the table or
 * document keeps the object. BuildEveryKindModel uses them to fill the document it is given, which
 * should be new, since tests rely on its counts and positions. It works in a fixed order: settings
 * first, then the extra layer and area, then the objects placed on them, and links only after the
 * objects they join.
 */
#pragma once

#include <memory>
#include <string>

#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/object_factory.h"

namespace dbm::testing {

// The length may be left out for types that need none. Other properties, such as NotNull or the
// default, are set through the returned reference.
inline TCField& AddColumn(TCaseTable& table, const std::string& name, std::int32_t type,
                          std::int32_t length = 0) {
  TCField& field = table.Fields.Add();
  field.Name = name;
  field.TypeCode = type;
  field.Length = length;
  return field;
}

// Fills only what the kinds of key have in common. For a foreign key the caller adds the
// referenced table, its columns and the rules.
inline TCKey& AddKey(TCaseTable& table, const std::string& name, std::int32_t kind,
                     std::vector<std::string> columns) {
  TCKey& key = table.Keys.Add();
  key.Name = name;
  key.Kind = kind;
  key.Columns = std::move(columns);
  return key;
}

// The list takes over the new area through the unique_ptr; the reference returned points to the
// object the list now owns.
inline TArea& AddArea(TDocument& document, const std::string& name) {
  return document.Areas().AddLast(std::make_unique<TArea>(document, &document.Areas(), false, &name));
}

inline TLayer& AddLayer(TDocument& document, const std::string& name) {
  return document.Layers().AddLast(std::make_unique<TLayer>(document, &document.Layers(), false, &name));
}

// A model with every kind of object and item, most fields away from their defaults, texts in
// Ukrainian, and objects on two subject areas and two layers.
inline void BuildEveryKindModel(TDocument& doc) {
  doc.SetSize(3000, 2000);
  DocumentSettings& settings = doc.Settings();
  settings.ShortView = true;
  // The numbers among these settings all differ, so a reader that puts one in the place of another
  // gives a model that is written differently.
  settings.TableDrawMode = 2;
  settings.MaximalDescriptionLength = 30;
  settings.ShowLinkNames = true;
  settings.CaptionFlags = 3;
  settings.FieldDisplayFlags = 127;
  settings.Opaque14 = 7;
  settings.Opaque16 = 12.5;
  settings.Opaque26First = 4;
  settings.Opaque26Second = 6;
  settings.ShowOverflowMark = false;
  settings.FontCharset = 204;
  settings.Opaque34 = 9;
  doc.ScriptHeader = "CREATE DATABASE 'x.fdb';";
  doc.ScriptFooter = "COMMIT;";
  doc.StatementHookBlock = "EXECUTE QVSBLOCK (S VARCHAR(100)) RETURNS (R VARCHAR(100)) AS BEGIN R = S; END";
  doc.AutoIncrementHookBlock = "EXECUTE QVSBLOCK AS BEGIN END";
  doc.CustomColors = "ColorA=FFFFFF";

  TLayer& second_layer = AddLayer(doc, "Другий шар");
  // The layer and the area must exist before the tables, because placing a table takes a pointer
  // to them.
  TArea& second_area = AddArea(doc, "Склад");

  TCaseTable& goods = AddTable(doc, {10, 20, 210, 180});
  goods.SetName("Товари");
  goods.SetDescription("Товари магазину\r\nдругий рядок");
  goods.SetScripts("/* до */", "/* після */");
  goods.SetShadow(true);
  goods.SetBorderWidth(2);
  goods.SetBorderColor(RgbColor(10, 20, 30));
  goods.SetFontColor(RgbColor(1, 2, 3));
  goods.AddToArea(&second_area);
  // Index 1 counts the table's own areas: 0 is the main area, where it was created, and 1 is the
  // area added in the line above. The two rectangles differ, so a mix-up between areas shows.
  goods.SetRectOnArea(1, {300, 40, 500, 200});
  goods.AddToLayer(&second_layer);
  AddColumn(goods, "ID", kTypeInteger).NotNull = true;
  TCField& name = AddColumn(goods, "Назва", kTypeVarchar, 60);
  name.CharacterSet = "UTF8";
  name.Description = "Назва товару";
  name.Collation = "UNICODE_CI";
  TCField& price = AddColumn(goods, "PRICE", kTypeNumeric, 8);
  price.Scale = -2;
  price.DefaultValue = "0";
  price.Check = "VALUE >= 0";
  // A computed column: the type code stays 0 and the expression in ComputedBy stands in its place.
  TCField& total = AddColumn(goods, "TOTAL", 0);
  total.ComputedBy = "PRICE * 2";
  total.Generate = false;
  TCField& serial = AddColumn(goods, "SERIAL", kTypeBigint);
  // This must stay the fifth column: the model file test looks for identity kind 1 at index 4 and
  // for -1 at index 0, where none was set.
  serial.IdentityKind = 1;
  serial.AutoIncrement = true;
  AddColumn(goods, "NOTE", kTypeBlob, 80).BlobSubType = 1;
  TCIndex& index = goods.Indexes.Add();
  index.Name = "IDX_GOODS_NAME";
  index.Descending = true;
  // Items refer to columns by name, so these texts must equal the names given to AddColumn above.
  // The second index has an expression and no columns.
  index.Columns = {"Назва", "ID"};
  index.Description = "за назвою";
  TCIndex& computed = goods.Indexes.Add();
  computed.Name = "IDX_GOODS_UPPER";
  computed.ComputedBy = "(UPPER(\"Назва\"))";
  AddKey(goods, "PK_GOODS", kPrimaryKey, {"ID"});
  AddKey(goods, "UQ_GOODS", kUniqueKey, {"Назва"}).Generate = false;
  TCCheck& check = goods.Checks.Add();
  check.Name = "CHK_PRICE";
  check.Expression = "PRICE < 100000";
  TCTrigger& trigger = goods.Triggers.Add();
  trigger.Name = "TRG_GOODS_BI";
  trigger.TableName = "Товари";
  trigger.TriggerType = 0;
  trigger.Position = 3;
  trigger.Active = false;
  trigger.Source = "AS\r\nBEGIN\r\n  NEW.ID = GEN_ID(G_GOODS, 1);\r\nEND";

  TCaseTable& stock = AddTable(doc, {400, 300, 600, 420});
  stock.SetName("STOCK");
  // The path holds an apostrophe, which has to be doubled inside an SQL string literal.
  stock.SetKind(kExternalTable, "/data/it's.ext");
  stock.SetGenerate(false);
  stock.SetLocked(true);
  AddColumn(stock, "GOODS_ID", kTypeInteger);
  // The foreign key finds its table by name, so RefTable must equal the name set for the goods
  // table. The two rules get different codes, so that swapping them would show.
  TCKey& foreign = AddKey(stock, "FK_STOCK_GOODS", kForeignKey, {"GOODS_ID"});
  foreign.RefTable = "Товари";
  foreign.RefColumns = {"ID"};
  foreign.DeleteRule = 1;
  foreign.UpdateRule = 2;
  stock.AddToArea(&second_area);

  TCaseView& view = AddView(doc, {700, 20, 880, 120});
  view.SetName("V_GOODS");
  view.SetText("CREATE VIEW V_GOODS AS SELECT ID FROM \"Товари\"");
  view.SetDescription("перегляд");
  TCTrigger& view_trigger = view.Triggers.Add();
  view_trigger.Name = "TRG_V_GOODS";
  view_trigger.TableName = "V_GOODS";
  view_trigger.TriggerType = 1;
  view_trigger.Source = "AS BEGIN END";

  TCaseNote& note = AddNote(doc, {50, 500, 250, 600});
  note.SetText("Примітка\r\nдо моделі");
  AddShape(doc, TShape::Kind::kEllipse, {600, 600, 700, 660}).SetBorderWidth(3);
  TShape& rectangle = AddShape(doc, TShape::Kind::kRectangle, {20, 700, 300, 760}, true);
  rectangle.AddToLayer(&second_layer);

  // The outer points are the centres of the tables: (500, 360) for stock and (110, 100) for goods.
  // The point between them makes this a route of three points, while the general link below has
  // only two.
  TLink& reference =
      TLink::Create(doc, TLink::Kind::kTable, stock, goods, {{500, 360}, {300, 300}, {110, 100}}, false);
  reference.SetLinkName("на товар");
  reference.SetEndStyles(3, 10);
  reference.SetLineStyle(2);
  TLink& general = TLink::Create(doc, TLink::Kind::kGeneral, note, view, {{150, 550}, {790, 70}}, false);
  general.SetShowName(false);

  TCDomain& money = doc.Domains.Add();
  money.Name = "D_MONEY";
  money.TypeCode = kTypeNumeric;
  money.Precision = 18;
  money.Scale = -4;
  money.DefaultValue = "0";
  money.NotNull = true;
  money.Check = "VALUE >= 0";
  money.Description = "гроші";
  TCDomain& text = doc.Domains.Add();
  text.Name = "d_text";
  text.TypeCode = kTypeVarchar;
  text.Length = 100;
  text.CharacterSet = "UTF8";
  text.Collation = "UNICODE_CI";
  TCProcedure& procedure = doc.Procedures.Add();
  procedure.Name = "GOODS_COUNT";
  procedure.Source =
      "RETURNS (N INTEGER)\r\nAS\r\nBEGIN\r\n  SELECT COUNT(*) FROM STOCK INTO :N;\r\n  SUSPEND;\r\nEND";
  TCException& exception = doc.Exceptions.Add();
  exception.Name = "E_NO_STOCK";
  exception.Message = "\xCD\xE5\xEC\xE0\xBA";  // "Немає" in CP1251, kept as the file holds it
  TCGenerator& generator = doc.Generators.Add();
  generator.Name = "G_GOODS";
  // 5000000000 is above 2147483647, the largest signed 32-bit number, so a start value cut to 32
  // bits anywhere on the way would show.
  generator.StartValue = 5000000000;
  generator.Description = "лічильник";
}

}  // namespace dbm::testing
