// A database written as a creation script and read back by the script parser compares equal to the
// database itself.
#include <gtest/gtest.h>

#include "database_helpers.h"
#include "dbcomparer/compare/comparer.h"
#include "dbcomparer/parser/body_parser.h"
#include "shop_database.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;

constexpr TCmpObjSetType kObjects = kDefaultObjectSet | CmpObjBit(TCmpObjType::coStoredFunction);

// The statements that turn target into master; the script text when asked.
Rows Compare(TDBStructure& master, TDBStructure& target, Rows& errors, std::string* script = nullptr) {
  TIBSQLExec exec;
  TDBComparer comparer;
  comparer.IBServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  comparer.CompareObjects = kObjects;
  comparer.SetDBStructureMaster(&master);
  comparer.SetDBStructureTarget(&target);
  comparer.SetSQLExec(&exec);
  comparer.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  comparer.Compare();
  if (script != nullptr) {
    Rows lines;
    exec.GetScript(lines, false);
    for (const std::string& line : lines) {
      *script += line + "\n";
    }
  }
  return testing::StatementsToRun(exec);
}

void ParseInto(const std::string& script, TDBStructure& structure, TDBStructure& names_from, Rows& errors) {
  TObjs& objects = structure.Container();
  objects.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  objects.Privileges.ShareNameLists(names_from.Container().Privileges.NameLists());
  TIbExParser parser;
  parser.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  parser.ScriptName = "shop.sql";
  parser.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  parser.ParseScript(script, &objects);
  for (const TMsgData& message : parser.Messages.Messages()) {
    if (message.MsgType == kMsgError) {
      errors.push_back(message.Text + " line " + std::to_string(message.Line));
    }
  }
  parser.LinkDependencies();
}

TEST(ScriptReadBack, TheShopCreationScriptReadsBackAsTheShopDatabase) {
  testsupport::ShopDatabase shop;
  fb::Attachment shop_attachment = shop.Attach("UTF8");
  testsupport::TempDatabase empty("UTF8");
  Rows errors;
  std::string script;
  {
    TDBStructure target;
    TDBStructure master;
    testing::ExtractInto(empty.attachment(), target, nullptr, kObjects, errors);
    testing::ExtractInto(shop_attachment, master, &target, kObjects, errors);
    ASSERT_EQ(errors, Rows{});
    Compare(master, target, errors, &script);
  }
  ASSERT_NE(script.find("CREATE TABLE"), std::string::npos);

  TDBStructure database;
  testing::ExtractInto(shop_attachment, database, nullptr, kObjects, errors);
  TDBStructure parsed;
  ParseInto(script, parsed, database, errors);
  ASSERT_EQ(errors, Rows{});
  EXPECT_EQ(parsed.Container().Objects.size(), database.Container().Objects.size());
  EXPECT_EQ(Compare(parsed, database, errors), Rows{});
  EXPECT_EQ(errors, Rows{});
}

}  // namespace
}  // namespace dbc
