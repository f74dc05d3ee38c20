// The script of a model builds a database: qvsscript runs it without a failure, and the database it
// builds compares equal to the script, read by the metadata comparer's script parser.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "dbcomparer/compare/comparer.h"
#include "dbcomparer/extract/ib_db_extract.h"
#include "dbcomparer/parser/body_parser.h"
#include "dbmodel/script/script_producer.h"
#include "model_builders.h"
#include "temp_database.h"

namespace dbm {
namespace {

using namespace testing;
using Rows = std::vector<std::string>;

// Two tables joined by a foreign key, with a unique key, a column check and a computed index, a
// view, a domain, a generator, an exception, a procedure and two triggers, with descriptions; the names as
// designers write them, upper-cased by the script's option.
void BuildOrders(TDocument& doc, const std::string& database) {
  // The header connects to a database that already exists, so the script carries its own target
  // and the runner needs no other argument than the file.
  doc.ScriptHeader = "SET SQL DIALECT 3;\r\nSET NAMES UTF8;\r\nSET LOGINPROMPT OFF;\r\nCONNECT '" + database +
                     "' USER 'SYSDBA';";
  doc.ScriptFooter = "COMMIT WORK;";
  TCDomain& money = doc.Domains.Add();
  money.Name = "d_money";
  money.TypeCode = kTypeNumeric;
  money.Precision = 15;
  money.Scale = -2;
  money.DefaultValue = "0";
  money.NotNull = true;
  money.Description = "Сума в гривнях";
  doc.Generators.Add().Name = "G_ORDERS";

  TCaseTable& orders = AddTable(doc, {20, 20, 220, 140});
  orders.SetName("orders");
  orders.SetDescription("Замовлення");
  AddColumn(orders, "id", kTypeInteger).NotNull = true;
  AddColumn(orders, "customer", kTypeVarchar, 80).CharacterSet = "UTF8";
  // No type code of its own: the column takes its type from the domain, whose lower-case name has
  // to go through the same upper-casing as the column's.
  AddColumn(orders, "total", 0).DomainName = "d_money";
  AddKey(orders, "pk_orders", kPrimaryKey, {"id"});
  // Type, position and activity stay at their defaults, which the producer writes as ACTIVE BEFORE
  // INSERT POSITION 0. The body uses upper-case names because the table's names become upper case
  // in the script.
  TCTrigger& numbering = orders.Triggers.Add();
  numbering.Name = "orders_bi";
  numbering.TableName = "orders";
  numbering.Source = "AS\r\nBEGIN\r\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_ORDERS, 1);\r\nEND";

  TCaseTable& lines = AddTable(doc, {300, 20, 500, 140});
  lines.SetName("order_lines");
  AddColumn(lines, "order_id", kTypeInteger).NotNull = true;
  AddColumn(lines, "line_no", kTypeSmallint).NotNull = true;
  AddColumn(lines, "amount", 0).DomainName = "d_money";
  AddKey(lines, "pk_order_lines", kPrimaryKey, {"order_id", "line_no"});
  TCKey& foreign = AddKey(lines, "fk_lines_orders", kForeignKey, {"order_id"});
  foreign.RefTable = "orders";
  foreign.RefColumns = {"id"};
  foreign.DeleteRule = 1;
  // A named check of the table, next to the check that belongs to the qty column below; the two
  // are stored in different places of the model and both must reach the database.
  TCCheck& positive = lines.Checks.Add();
  positive.Name = "chk_line_no";
  positive.Expression = "LINE_NO > 0";
  TCField& quantity = AddColumn(lines, "qty", kTypeInteger);
  quantity.DefaultValue = "1";
  quantity.Check = "QTY > 0";
  AddColumn(lines, "note", kTypeBlob).BlobSubType = 1;
  // The key covers order_id and qty, in spite of its name; the note column is a BLOB, which
  // Firebird does not accept in a key.
  AddKey(lines, "uq_lines_note", kUniqueKey, {"order_id", "qty"});
  TCIndex& computed = lines.Indexes.Add();
  computed.Name = "IDX_LINES_TWICE";
  // An index has either an expression or a list of columns; the parentheses are part of the
  // expression's text.
  computed.ComputedBy = "(QTY * 2)";
  TCIndex& by_amount = lines.Indexes.Add();
  by_amount.Name = "IDX_LINES_AMOUNT";
  by_amount.Columns = {"amount"};
  by_amount.Descending = true;

  TCException& stock = doc.Exceptions.Add();
  stock.Name = "e_stock";
  // The apostrophes must be doubled in the SQL literal and the Cyrillic letters must survive the
  // connection character set, so the message tests both at once.
  stock.Message = "Немає товару 'x'";
  TCTrigger& asleep = lines.Triggers.Add();
  asleep.Name = "order_lines_bu";
  asleep.TableName = "order_lines";
  asleep.TriggerType = 2;
  // Inactive and at position 3, where the other trigger has the defaults, so a script that dropped
  // these settings would show up in the comparison.
  asleep.Active = false;
  asleep.Position = 3;
  asleep.Source = "AS\r\nBEGIN\r\n  IF (NEW.QTY < 0) THEN EXCEPTION E_STOCK;\r\nEND";

  TCaseView& totals = AddView(doc, {20, 200, 220, 300});
  totals.SetName("V_ORDER_TOTALS");
  // The view lists its column names because SUM(L.AMOUNT) has none of its own, and a view column
  // without a name is refused.
  totals.SetText(
      "CREATE VIEW V_ORDER_TOTALS (ORDER_ID, LINES_TOTAL) AS\r\n"
      "SELECT L.ORDER_ID, SUM(L.AMOUNT) FROM ORDER_LINES L GROUP BY L.ORDER_ID");
  totals.SetDescription("Підсумки");

  TCProcedure& total = doc.Procedures.Add();
  total.Name = "order_total";
  total.Source =
      "(P_ORDER TYPE OF COLUMN ORDERS.ID)\r\nRETURNS (P_TOTAL D_MONEY)\r\nAS\r\nBEGIN\r\n"
      "  SELECT COALESCE(SUM(AMOUNT), 0) FROM ORDER_LINES WHERE ORDER_ID = :P_ORDER INTO :P_TOTAL;\r\n"
      "  SUSPEND;\r\nEND";
  total.Description = "Сума замовлення";
  TLink::Create(doc, TLink::Kind::kTable, lines, orders, {{400, 80}, {120, 80}}, false);
}

// Returns the runner's exit code, or -1 if the child did not exit normally. Text is appended to
// output, so the caller passes an empty string.
int RunScriptRunner(const std::string& script_path, std::string& output) {
  FILE* pipe =
      popen(("'" + std::string(QVSSCRIPT_PROGRAM) + "' '" + script_path + "' </dev/null 2>&1").c_str(), "r");
  char buffer[4096];
  for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, read);
  }
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Extraction and comparison share this set. With different sets, objects read on one side only
// could appear as differences.
constexpr dbc::TCmpObjSetType kObjects = dbc::kDefaultObjectSet;
constexpr auto kFirebird3 = dbc::TIBSQLServerVersionType::st_Firebird_30;

// Fills the structure from the live database. Connection and extractor are local, so the
// attachment must stay open for the length of the call, and messages are collected in errors for
// the caller to check.
void Extract(fb::Attachment& attachment, dbc::TDBStructure& structure, Rows& errors) {
  structure.Container().ServerOptions.SQLServerVersion = kFirebird3;
  dbc::TDBCConnectionFb connection;
  connection.SetDatabase(&attachment);
  dbc::TIBDBExtract extract;
  extract.SetDBCConnection(&connection);
  extract.SetDBStructure(&structure);
  extract.CompareObjects = kObjects;
  extract.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  EXPECT_TRUE(extract.ExtractDatabase());
}

// The server grants the owner every right on what it creates, and everyone reading rights on its
// monitoring and security tables; a script states none of them.
void ForgetServerPrivileges(dbc::TDBStructure& structure) {
  dbc::TUserPrivilegesTable& privileges = structure.Container().Privileges;
  // Counting down keeps the remaining indexes valid while records are deleted; counting up would
  // skip the record that moves into the freed place. The index is signed so that an empty list
  // starts at -1 and the loop does not run.
  for (int i = static_cast<int>(privileges.Records.size()) - 1; i >= 0; --i) {
    const dbc::TUserPrivilegeRec& record = *privileges.Records[static_cast<std::size_t>(i)];
    const std::string object = record.GetObjectName();
    if (record.GetGranteeName() == "SYSDBA" || object.starts_with("MON$") || object.starts_with("SEC$")) {
      privileges.DeleteRecord(i);
    }
  }
}

// Fills the structure from the script text. The privilege name lists are taken from names_from
// before parsing, so that structure has to be extracted first.
void Parse(const std::string& script, dbc::TDBStructure& structure, dbc::TDBStructure& names_from,
           Rows& errors) {
  dbc::TObjs& objects = structure.Container();
  objects.ServerOptions.SQLServerVersion = kFirebird3;
  objects.Privileges.ShareNameLists(names_from.Container().Privileges.NameLists());
  dbc::TIbExParser parser;
  parser.ServerOptions.SQLServerVersion = kFirebird3;
  parser.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  parser.ParseScript(script, &objects);
  // Dependencies are linked after the whole script is parsed, as a statement may refer to an
  // object that is defined further down.
  parser.LinkDependencies();
}

// The statements that would turn target into master.
Rows Differences(dbc::TDBStructure& master, dbc::TDBStructure& target, Rows& errors) {
  // The comparer hands its statements to this object, which is read below as a list; the result is
  // text to compare, and neither structure's database is touched here.
  dbc::TIBSQLExec exec;
  dbc::TDBComparer comparer;
  comparer.IBServerOptions.SQLServerVersion = kFirebird3;
  comparer.CompareObjects = kObjects;
  comparer.SetDBStructureMaster(&master);
  comparer.SetDBStructureTarget(&target);
  comparer.SetSQLExec(&exec);
  comparer.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  comparer.Compare();
  Rows statements;
  for (const auto& statement : exec.Statements) {
    // Only these four kinds carry a change to an object or its description. Other entries of the
    // list are passed over, so they do not count as a difference.
    if (statement->Kind != dbc::TStatementKind::Statement &&
        statement->Kind != dbc::TStatementKind::Procedure &&
        statement->Kind != dbc::TStatementKind::Trigger &&
        statement->Kind != dbc::TStatementKind::Description) {
      continue;
    }
    std::string text;
    for (const std::string& line : statement->Lines) {
      text += line + "\n";
    }
    statements.push_back(text);
  }
  return statements;
}

TEST(ModelScriptDatabase, TheScriptBuildsADatabaseThatComparesEqualToIt) {
  testsupport::TempDatabase db;
  TDocument doc;
  BuildOrders(doc, db.path());
  TCaseScriptProducer producer;
  producer.SetDocument(doc);
  producer.Flags = kScriptUpperCaseNames | kScriptDescriptions;
  producer.GenerateScript();
  // The script is checked for producer errors before it is run, since an incomplete script would
  // fail later with a less direct message.
  ASSERT_EQ(producer.Errors(), Rows{});
  const std::string script = producer.OutputText();
  const std::string path = db.path() + ".model.sql";
  std::ofstream(path, std::ios::binary) << script;

  // The child process opens the same database file, so this process lets go of it first and
  // attaches again after the run.
  db.attachment().Detach();
  std::string output;
  ASSERT_EQ(RunScriptRunner(path, output), 0) << output << "\n--- script:\n" << script;

  fb::Attachment attachment = db.Attach();
  Rows errors;
  dbc::TDBStructure database;
  Extract(attachment, database, errors);
  // Applied to the extracted side alone: the parsed script has no such grants, so leaving them in
  // would report differences the model did not cause.
  ForgetServerPrivileges(database);
  dbc::TDBStructure parsed;
  Parse(script, parsed, database, errors);
  ASSERT_EQ(errors, Rows{});
  // The comparison runs both ways. This one lists what the database lacks against the script, the
  // next what the script lacks against the database.
  EXPECT_EQ(Differences(parsed, database, errors), Rows{}) << script;
  EXPECT_EQ(Differences(database, parsed, errors), Rows{});
  EXPECT_EQ(errors, Rows{});
  // An ASSERT that fails above leaves the test before this line, and the script then stays beside
  // the database.
  std::remove(path.c_str());
}

}  // namespace
}  // namespace dbm
