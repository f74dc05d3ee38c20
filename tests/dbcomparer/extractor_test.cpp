/*
 * Checks that a Firebird schema read back by the extractor gives the model the comparer needs. DDL
 * goes in through a test database, ExtractDatabase() fills a structure over the connection it was
 * given, and the assertions look objects up in the structure's container and compare their
 * properties and the SQL they write. Error texts arrive through the OnErrorMessage callback. The
 * helpers that clean source text are tested apart, with plain strings and no database.
 */
#include <gtest/gtest.h>

#include "dbcomparer/extract/extract_run.h"
#include "dbcomparer/extract/ib_db_extract.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "fb_test.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;

TEST(ExtractorText, DefaultSourcesAndComments) {
  // The keyword or equals sign in front and the comments behind are cut off, but comment marks
  // inside a quoted literal belong to the value and stay.
  const struct {
    const char* stored;
    const char* cleaned;
  } cases[] = {
      {"DEFAULT 'a /* b */' /* note */", "'a /* b */'"},
      {"= 5", "5"},
      {"default 0", "0"},
      {"DEFAULT\n0", "DEFAULT\n0"},  // only the keyword with a blank goes
      {"  DEFAULT CURRENT_DATE -- today", "CURRENT_DATE -- today"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanDefaultSource(c.stored), c.cleaned) << c.stored;
  }
  // A line comment ends before its line break, which survives. Dashes inside double quotes are
  // kept, and a block comment that is not closed swallows the rest of the text.
  EXPECT_EQ(RemoveSqlComments("a -- x\n\"--\" /* y", true), "a \n\"--\" ");
  EXPECT_EQ(NormalizeSource(" a\nb\rc\r\n"), "a\r\nb\r\nc");
}

class Extractor : public testsupport::FbTest {
 protected:
  // The parts are joined by address and the callback captures this, so they must all live as long
  // as the fixture.
  Extractor() {
    connection_.SetDatabase(&db_.attachment());
    extract_.SetDBCConnection(&connection_);
    extract_.SetDBStructure(&structure_);
    extract_.OnErrorMessage = [this](const std::string& text) { errors_.push_back(text); };
    structure_.Container().ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  }
  TDBCConnectionFb connection_;
  TIBDBExtract extract_;
  TDBStructure structure_;
  Rows errors_;
};

// Each call supplies one more piece than the one before, so the next check in ExtractDatabase() is
// the one that fails: connection, then connection type, then structure.
TEST_F(Extractor, MissingArgumentsAreReportedAndLeaveTheStructureAlone) {
  auto table = std::make_unique<TTblData>(&structure_.Container());
  table->Name = "KEPT";
  structure_.AddObject(std::move(table));
  TIBDBExtract bare;
  Rows errors;
  bare.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  EXPECT_FALSE(bare.ExtractDatabase());
  TDBCCustomConnection typeless;
  bare.SetDBCConnection(&typeless);
  EXPECT_FALSE(bare.ExtractDatabase());
  bare.SetDBCConnection(&connection_);
  EXPECT_FALSE(bare.ExtractDatabase());
  EXPECT_EQ(errors, (Rows{"TIBDBExtract.ExtractDatabase(): Connection property not assigned.",
                          "TIBDBExtract.ExtractDatabase(): ConnectionType in Connection not specified.",
                          "TIBDBExtract.ExtractDatabase(): DBStructure not assigned."}));
  EXPECT_EQ(bare.GetMsgManager()->Messages().size(), 1u);  // each run starts with an empty list
  EXPECT_EQ(structure_.Container().Objects.size(), 1u);
}

TEST_F(Extractor, ReadsTypesKeysAndSourcesAsTheComparerNeedsThem) {
  db_.Execute({"CREATE DOMAIN D_MONEY AS DECIMAL(9,2) DEFAULT 0 CHECK (VALUE >= 0)",
               "CREATE GLOBAL TEMPORARY TABLE TMP (A INTEGER) ON COMMIT PRESERVE ROWS",
               "CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, PRICE D_MONEY, QTY NUMERIC(4,1), "
               "CODE CHAR(3) DEFAULT 'X', CHECK (QTY >= 0))",
               "CREATE TABLE SKIPPED (ID INTEGER NOT NULL PRIMARY KEY)",
               "CREATE VIEW V_CHEAP AS SELECT ID, PRICE FROM GOODS WHERE PRICE < 10 WITH CHECK OPTION"});
  // Returning true leaves the object out.
  extract_.OnFilterObject = [](const std::string& name, int) { return name == "SKIPPED"; };
  ASSERT_TRUE(extract_.ExtractDatabase()) << (errors_.empty() ? "" : errors_.front());
  EXPECT_EQ(errors_, Rows{});
  TObjs& objs = structure_.Container();
  EXPECT_EQ(objs.ServerOptions.DBCharSet(), "UTF8");

  const TDmnData* const money = objs.FindDomain("D_MONEY");
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(money->Body->Ddl().GetDefinitionSQL(false, false),
            "DECIMAL(9,2) DEFAULT 0\r\nCHECK (VALUE >= 0)");

  const TTblData* const goods = objs.FindTable("GOODS");
  ASSERT_NE(goods, nullptr);
  ASSERT_EQ(goods->Fields.size(), 4u);
  EXPECT_EQ(goods->Fields[1]->DomainName, "D_MONEY");
  // A column based on a domain carries this marker type instead of the DECIMAL of the domain.
  EXPECT_EQ(goods->Fields[1]->FieldType, ftype::kDomainType);
  EXPECT_EQ(goods->Fields[2]->Ddl().GetTypeText(false), "NUMERIC(4,1)");
  EXPECT_EQ(goods->Fields[3]->Ddl().GetCreateSQL(), "CODE CHAR(3) DEFAULT 'X'");
  EXPECT_EQ(goods->Fields[3]->FieldPosition, 3u);
  // Only the primary key sits in the table's own list. The CHECK on QTY has to be looked for among
  // the container's objects, by kind, because its name is generated by the server.
  ASSERT_EQ(goods->Constraints.size(), 1u);
  const TCtrData* const key = goods->Constraints[0];
  EXPECT_TRUE(key->Name.empty());  // a server-generated name is only the caption
  EXPECT_TRUE(key->AltCaption.starts_with("INTEG_"));
  EXPECT_TRUE(key->IndexName.empty());
  EXPECT_EQ(key->Ddl().GetCreateSQL(), "ALTER TABLE GOODS ADD PRIMARY KEY (ID) ");

  bool check_found = false;
  for (const auto& object : objs.Objects) {
    if (object->Kind == ObjKind::Check) {
      check_found = true;
      EXPECT_EQ(object->Ddl().GetCreateSQL(), "ALTER TABLE GOODS ADD CHECK (QTY >= 0)");
    }
  }
  EXPECT_TRUE(check_found);

  const TTblData* const temporary = objs.FindTable("TMP");
  ASSERT_NE(temporary, nullptr);
  EXPECT_TRUE(temporary->GlobalTemporary);
  EXPECT_EQ(temporary->OnCommit, 2);

  const TViwData* const view = objs.FindView("V_CHEAP");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->WithCheckOption);
  // The check option has been cut from the text and survives only as the flag tested above.
  EXPECT_EQ(view->Source, "SELECT ID, PRICE FROM GOODS WHERE PRICE < 10");
  EXPECT_TRUE(view->DependsOn("PRICE", ObjKind::Field));

  // The filter leaves out a table and its keys.
  EXPECT_EQ(objs.FindTable("SKIPPED"), nullptr);
  for (const auto& object : objs.Objects) {
    if (object->IsConstraint()) {
      EXPECT_NE(static_cast<const TCtrData&>(*object).TableName, "SKIPPED");
    }
  }
  EXPECT_TRUE(db_.attachment().IsConnected());
}

}  // namespace
}  // namespace dbc
