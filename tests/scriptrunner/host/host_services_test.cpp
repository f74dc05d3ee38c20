/*
 * Runs small blocks that call the host built-ins and checks how a table of callbacks answers them.
 * A test fills the slots it needs, puts the table's address into the block's environment, and runs
 * a block whose rows and errors the fixture collects. The environment holds only a pointer, so the
 * table and whatever its lambdas capture by reference must live until Run returns.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "fb/transaction.h"
#include "host_block_text.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// Every host built-in, its answer (or "null") appended to R.
std::string EveryHostCall() {
  // The order counts: the answers are joined in this order and compared as one row.
  const char* calls[] = {
      "qvsc_qvs_GetDatabaseProp(7, 'Alias')",
      "qvsc_qvs_SetDatabaseProp(7, 'Alias', 'shop')",
      "qvsc_qvs_GetActiveDatabaseID()",
      "qvsc_qvs_PerformAction(7, 'Refresh', 'all')",
      "qvsc_qvs_EditDBObject(7, 4, 'GOODS', NULL)",
      "qvsc_qvs_SetLngString(12, 'Товари')",
      "qvsc_qvs_SetLngShortcut(12, 'Ctrl+G')",
      "qvsc_qvs_GetObjectEditorProp(99, 'Caption')",
      "qvsc_GetUserDBConnection()",
  };
  std::string body;
  for (const char* call : calls) {
    // NULL is replaced by a word first, since joining NULL to R would make the whole of R NULL.
    body += "V = " + std::string(call) + "; IF (V IS NULL) THEN V = 'null'; R = R || V || ';';\n";
  }
  return body + "SUSPEND;";
}

// The lambdas keep a reference to `calls`, so the vector must outlive the returned table. The
// active-database and editor-property slots answer without recording, which is why nine built-ins
// leave six entries. get_user_database stays empty on purpose, to show that an unset slot gives
// NULL.
TQVSBlockHostEvents AnsweringHost(std::vector<std::string>& calls) {
  TQVSBlockHostEvents host;
  host.get_database_prop = [&calls](TQVSBlock&, std::int32_t id, const std::string& name) {
    calls.push_back("get " + std::to_string(id) + " " + name);
    return Variant("Shop");
  };
  host.set_database_prop = [&calls](TQVSBlock&, std::int32_t id, const std::string& name,
                                    const Variant& value) {
    calls.push_back("set " + std::to_string(id) + " " + name + "=" + value.ToString());
    return Variant(true);
  };
  host.get_active_database_id = [](TQVSBlock&) { return Variant(std::int32_t{7}); };
  host.perform_action = [&calls](TQVSBlock&, const Variant& id, const std::string& action,
                                 const Variant& options) {
    calls.push_back("action " + id.ToString() + " " + action + " " + options.ToString());
    return Variant("done");
  };
  host.edit_db_object = [&calls](TQVSBlock&, const Variant& id, std::int32_t type, const std::string& name,
                                 const Variant& options) {
    calls.push_back("edit " + id.ToString() + " " + std::to_string(type) + " " + name +
                    (options.IsNull() ? " null" : ""));
    return Variant("editor");
  };
  host.set_lng_string = [&calls](TQVSBlock&, std::int32_t id, const std::string& text) {
    calls.push_back("string " + std::to_string(id) + " " + text);
    return Variant(std::int32_t{1});
  };
  host.set_lng_shortcut = [&calls](TQVSBlock&, std::int32_t id, const Variant& value) {
    calls.push_back("shortcut " + std::to_string(id) + " " + value.ToString());
    return Variant(std::int32_t{2});
  };
  host.get_object_editor_prop = [](TQVSBlock&, const Variant& editor, const std::string& name) {
    return Variant(name + " of " + editor.ToString());
  };
  return host;
}

class HostServices : public BlockTest {};

// Without a host every host built-in answers NULL; with one each returns the host's answer and
// hands it the block's arguments, and a slot the host leaves empty still answers NULL.
TEST_F(HostServices, EachBuiltinReturnsTheHostsAnswer) {
  Run(HostedBlock("DECLARE VARIABLE V VARIANT;", EveryHostCall()));
  EXPECT_EQ(rows_, Rows{"null;null;null;null;null;null;null;null;null;"});
  ASSERT_TRUE(errors_.empty()) << errors_.front().message;

  std::vector<std::string> calls;
  const TQVSBlockHostEvents host = AnsweringHost(calls);
  block_.Environment().host = &host;
  // The row of the run without a host is dropped, so that the next check sees the second run
  // alone.
  rows_.clear();
  Run(HostedBlock("DECLARE VARIABLE V VARIANT;", EveryHostCall()));
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(rows_, Rows{"Shop;True;7;done;editor;1;2;Caption of 99;null;"});
  EXPECT_EQ(calls, (Rows{"get 7 Alias", "set 7 Alias=shop", "action 7 Refresh all", "edit 7 4 GOODS null",
                         "string 12 Товари", "shortcut 12 Ctrl+G"}));
}

// A slot that throws fails the statement that called it, as any error does.
TEST_F(HostServices, AFailingSlotFailsTheStatement) {
  TQVSBlockHostEvents host;
  // The return type is spelled out because the body only throws: it would be deduced as void,
  // which does not fit a slot that returns a Variant.
  host.perform_action = [](TQVSBlock&, const Variant&, const std::string& action, const Variant&) -> Variant {
    throw std::runtime_error("The host cannot " + action);
  };
  block_.Environment().host = &host;
  // The first call fails inside TRY, so its message reaches R and is output. The second has no
  // handler, so the block ends there and the last SUSPEND never runs.
  Run(HostedBlock(
      "",
      "TRY R = qvsc_qvs_PerformAction(1, 'Backup', NULL); EXCEPT R = 'caught: ' || "
      "qvsc_GetLastError(); END SUSPEND; qvsc_qvs_PerformAction(1, 'Drop', NULL); R = 'not reached'; "
      "SUSPEND;"));
  EXPECT_EQ(rows_, Rows{"caught: The host cannot Backup"});
  // The handled error is reported too, hence two entries, with the unhandled one last.
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_.back().message, "The host cannot Drop");
  EXPECT_TRUE(block_.EndedWithError());
}

// $QVS_USER_DB$ works on the host's database in a transaction of its own; closing it keeps it for
// the next use, and a called block reaches the same host.
TEST_F(HostServices, TheUserDatabaseIsTheHostsOwn) {
  testsupport::TempDatabase database;
  database.Execute({"CREATE TABLE NOTES (ID INTEGER, TXT VARCHAR(20))"});
  TQVSBlockHostEvents host;
  int asked = 0;
  host.get_user_database = [&](TQVSBlock&) {
    ++asked;
    return &database.attachment();
  };
  block_.Environment().host = &host;
  // The row is committed before the connection is closed, and the second USE still finds it, so N
  // is 1. The comparison in the last line asks for the connection again and gets the same one,
  // which adds True.
  Run(HostedBlock("DECLARE VARIABLE U VARIANT; DECLARE VARIABLE N INTEGER;",
                  "U = qvsc_GetUserDBConnection(); USE U;\n"
                  "INSERT INTO NOTES VALUES (1, 'перша'); COMMIT;\n"
                  "qvsc_CloseConnection(U); USE U; SELECT COUNT(*) FROM NOTES INTO :N;\n"
                  "R = N || ' ' || (U = qvsc_GetUserDBConnection()); SUSPEND;"));
  // The message is read only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(errors_.empty()) << errors_.front().message;
  EXPECT_EQ(rows_, Rows{"1 True"});
  // Two requests and a close in between still ask the host just once.
  EXPECT_EQ(asked, 1);
  // A separate transaction sees the row only because the block committed it.
  fb::Transaction check(database.attachment());
  fb::Statement select(check, "SELECT TXT FROM NOTES");
  select.Execute();
  ASSERT_TRUE(select.Fetch());
  EXPECT_EQ(select.Get(0).AsString(), "перша");
}

}  // namespace
}  // namespace qvs
