/*
 * Checks how metadata is turned into script text: name lists, literals, tab expansion and
 * statement order. The inputs are written out in the tests and no database is connected.
 * TpFIBExtract keeps its settings and name lists between calls, so later checks in its test depend
 * on the earlier ones.
 */
#include <gtest/gtest.h>

#include "dbcomparer/model/routine.h"
#include "scriptrunner/extract/metadata/dependency_order.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"

namespace qvs {
namespace {

TEST(ExtractText, InListsComeInGroupsOfTwoHundred) {
  EXPECT_EQ(BuildInList({"A", "B", "C"}, "R.RDB$RELATION_NAME"), "((R.RDB$RELATION_NAME in ('A','B','C')))");
  std::vector<std::string> names;
  for (int i = 0; i < 450; ++i) {
    names.push_back("N" + std::to_string(i));
  }
  std::string list = BuildInList(names, "X");
  EXPECT_NE(list.find("\r\n"), std::string::npos);
  std::erase(list, '\r');
  std::erase(list, '\n');
  // The first group runs from N0 to N200, which is 201 names; the second from N201 to N400, 200
  // names; the last holds the other 49.
  EXPECT_NE(list.find("'N200')) or (X in ('N201'"), std::string::npos);
  EXPECT_NE(list.find("'N400')) or (X in ('N401'"), std::string::npos);
  EXPECT_TRUE(list.ends_with("'N449')))"));
  EXPECT_EQ(BuildInList({"O'NEIL"}, "X"), "((X in ('O''NEIL')))");
}

TEST(ExtractText, ServerGeneratedConstraintNames) {
  EXPECT_TRUE(IsSystemIndexName("INTEG_12"));
  EXPECT_TRUE(IsSystemIndexName("integ_7"));
  EXPECT_FALSE(IsSystemIndexName("PK_ORDERS"));
  EXPECT_FALSE(IsSystemIndexName("MY_INTEG_1"));
}

TEST(ExtractText, LiteralsAndTabs) {
  // The length 7 is given because the text holds a NUL, where a plain C string would stop. The NUL
  // comes out as a space and the trailing spaces stay.
  EXPECT_EQ(MakeStringLiteral(std::string("a'b\0c  ", 7), false, false), "'a''b c  '");
  EXPECT_EQ(MakeStringLiteral("a\tb  ", true, true), "'a b'");
  EXPECT_EQ(ExpandTabs("\tx = 1;", 2), "  x = 1;");
  EXPECT_EQ(ExpandTabs("\tx", 0), "x");
  // A tab inside a literal or a quoted name is data; a quote inside a comment opens nothing.
  EXPECT_EQ(ExpandTabs("s = '\t'; \"\t\"\t", 1), "s = '\t'; \"\t\" ");
  // If the quote in "it's" opened a literal, the first tab would be kept and the one in the real
  // literal replaced.
  EXPECT_EQ(ExpandTabs("-- it's\t\nx = '\t';", 1), "-- it's \nx = '\t';");
  EXPECT_EQ(ExpandTabs("/* don't\t*/ x = 'a''\t'\t", 1), "/* don't */ x = 'a''\t' ");
  EXPECT_EQ(ExpandTabs("x = q'{it's\t}'\t, eq'\t'", 1), "x = q'{it's\t}' , eq'\t'");
  EXPECT_EQ(BlobLiteralLimit(ServerCode::kFB25), 32765);
  EXPECT_EQ(BlobLiteralLimit(ServerCode::kFB30), 65535);
  EXPECT_EQ(BlobLiteralLimit(ServerCode::kFB21), 0);
}

TEST(ExtractText, DependencyOrderPutsUsedNamesFirstAndKeepsTheRest) {
  // A uses B, B uses C: a chain that one or three passes over the pairs do not always sort.
  const std::map<std::string, std::vector<std::string>> uses = {
      {"A", {"B"}}, {"B", {"C"}}, {"X", {"OUTSIDE"}}, {"P", {"Q"}}, {"Q", {"P"}}};
  const auto used = [&](const std::string& name) {
    const auto found = uses.find(name);
    return found == uses.end() ? std::vector<std::string>{} : found->second;
  };
  // A needs B and B needs C, so C comes first. OUTSIDE is not among the names passed in and is not
  // added.
  EXPECT_EQ(OrderByDependencies({"A", "X", "B", "C"}, used), (std::vector<std::string>{"C", "B", "A", "X"}));
  // P and Q use each other, so no order suits both; each still appears exactly once.
  EXPECT_EQ(OrderByDependencies({"P", "Q", "Z"}, used), (std::vector<std::string>{"Q", "P", "Z"}));
}

TEST(ExtractText, SettingsAndNameLists) {
  TpFIBExtract extract;
  extract.SetOutputFolder(" /tmp/out ");
  EXPECT_EQ(extract.OutputFolder(), "/tmp/out/");
  extract.SetOutputFolder("C:\\out\\");
  EXPECT_EQ(extract.OutputFolder(), "C:\\out\\");
  extract.SetFileName("/tmp/out.sql");
  EXPECT_EQ(extract.BlobFileName(), "/tmp/out.lob");
  EXPECT_EQ(extract.NextBlobFileName(), "/tmp/out.0001.lob");
  extract.WhereClauses = {"orders=ID > 5", "ORDERS=ID > 100 ", "ORDERS=ID > 7"};
  // The lower-case entry is passed over, the first of the two ORDERS entries wins, and its
  // trailing space is cut.
  EXPECT_EQ(extract.WhereClauseOf("ORDERS"), "ID > 100");
  EXPECT_EQ(extract.WhereClauseOf("ORDER"), "");
  extract.AddObjectName(TExtractObject::eoTable, "T1");
  extract.AddObjectName(TExtractObject::eoCollation, "UA_CI");
  extract.AddObjectName(TExtractObject::eoPrimaryKey, "IGNORED");
  EXPECT_EQ(*extract.NameList(TExtractObject::eoTable), std::vector<std::string>{"T1"});
  // Primary keys answer with the table list, and adding a name under eoPrimaryKey left that list
  // as it was.
  EXPECT_EQ(*extract.NameList(TExtractObject::eoPrimaryKey), std::vector<std::string>{"T1"});
  EXPECT_EQ(*extract.NameList(TExtractObject::eoCollation), std::vector<std::string>{"UA_CI"});
  extract.ClearObjectNames(TExtractObject::eoTable);
  EXPECT_TRUE(extract.NameList(TExtractObject::eoTable)->empty());
}

TEST(ExtractText, ExternalBodiesTakeADelimiterTheyDoNotEndAQuoteWith) {
  EXPECT_EQ(dbc::ExternalBodyLiteral("x = 'a';"), "q'!x = 'a';!'");
  EXPECT_EQ(dbc::ExternalBodyLiteral("s = '!'"), "q'#s = '!'#'");
  // Never "^": it would end the statement where SET TERM made it the terminator.
  EXPECT_EQ(dbc::ExternalBodyLiteral("!' #' ~'"), "q'|!' #' ~'|'");
  // Each of these characters stands before a quote and would end its own literal early, so the
  // body becomes an ordinary literal with doubled quotes.
  EXPECT_EQ(dbc::ExternalBodyLiteral("!' #' ~' |' @' %' &' *' +' =' ?'"),
            "'!'' #'' ~'' |'' @'' %'' &'' *'' +'' ='' ?'''");
}

}  // namespace
}  // namespace qvs
