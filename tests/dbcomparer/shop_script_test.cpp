// The shop database read from its system tables and written as a creation script against an empty
// database: the script recreates it, and comparing the two afterwards finds nothing.
#include <gtest/gtest.h>

#include "database_helpers.h"
#include "dbcomparer/compare/comparer.h"
#include "dbcomparer/extract/ib_db_extract.h"
#include "shop_database.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;

// The shop's triggers call its stored functions, so they are compared too.
constexpr TCmpObjSetType kObjects = kDefaultObjectSet | CmpObjBit(TCmpObjType::coStoredFunction);

void Extract(fb::Attachment& attachment, TDBStructure& structure, TDBStructure* names_from, Rows& errors) {
  testing::ExtractInto(attachment, structure, names_from, kObjects, errors);
}

// Compares and returns the statements that run on a database.
Rows Compare(TDBStructure& master, TDBStructure& target, Rows& errors, Rows& warnings) {
  TIBSQLExec exec;
  TDBComparer comparer;
  comparer.IBServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  comparer.IBServerOptions.IBCompareOptions.NoConnect = true;
  comparer.CompareObjects = kObjects;
  comparer.SetDBStructureMaster(&master);
  comparer.SetDBStructureTarget(&target);
  comparer.SetSQLExec(&exec);
  comparer.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  comparer.Compare();
  for (const TWarningData& warning : comparer.Warnings()) {
    warnings.push_back(warning.Text);
  }
  return testing::StatementsToRun(exec);
}

TEST(ShopScript, TheCreationScriptRecreatesTheShopDatabase) {
  testsupport::ShopDatabase shop;
  fb::Attachment shop_attachment = shop.Attach("UTF8");
  testsupport::TempDatabase empty("WIN1251");
  Rows errors;
  Rows warnings;
  {
    TDBStructure target;
    TDBStructure master;
    Extract(empty.attachment(), target, nullptr, errors);
    Extract(shop_attachment, master, &target, errors);
    ASSERT_EQ(errors, Rows{});
    ASSERT_GT(master.Container().Objects.size(), 20u);
    const Rows statements = Compare(master, target, errors, warnings);
    EXPECT_EQ(warnings, Rows{});
    for (const std::string& sql : statements) {
      SCOPED_TRACE(sql);
      empty.Execute({sql});
      if (HasFailure()) {
        return;
      }
    }
  }
  TDBStructure target;
  TDBStructure master;
  Extract(empty.attachment(), target, nullptr, errors);
  Extract(shop_attachment, master, &target, errors);
  EXPECT_EQ(Compare(master, target, errors, warnings), Rows{});
  EXPECT_EQ(errors, Rows{});
}

}  // namespace
}  // namespace dbc
