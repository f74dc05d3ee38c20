// A database extracted, the script run by the script runner into an empty database, and that database
// extracted again: the two scripts are the same, and so is the metadata as isql-fb -x sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "database_helpers.h"
#include "dbcomparer/compare/comparer.h"
#include "extract_fixture.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "format_fixture.h"
#include "shop_database.h"
#include "sql/format/sql_quoting.h"

namespace qvs {
namespace {

using Lines = std::vector<std::string>;

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Split at CR LF only: a lone line feed belongs to a value.
Lines SplitCrLf(const std::string& text) {
  Lines lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// With a data folder the rows go along, their BLOBs in a file beside the script; the lines naming
// that file are left out, as they differ between two runs.
Lines ExtractLines(fb::Attachment& attachment, const std::string& data_folder = {}) {
  TpFIBExtract extract;
  testing::SelectEverything(extract);
  // Bodies keep their tabs, as isql shows them.
  extract.ReplaceTabs = false;
  extract.SetDatabase(&attachment);
  Lines lines;
  if (data_folder.empty()) {
    extract.ExtractToStrings(lines);
    return lines;
  }
  extract.SetExtractAll(TExtractObject::eoData, true);
  extract.SetFileName(data_folder + "/script.sql");
  extract.Extract();
  return SplitCrLf(ReadText(data_folder + "/script.sql"));
}

Lines WithoutBlobFileLines(Lines lines) {
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("SET BLOBFILE"); });
  return lines;
}

// The rows of every table, each as its values' texts ("<null>" for NULL), sorted.
std::map<std::string, std::vector<Lines>> TableRows(fb::Attachment& attachment) {
  fb::Transaction transaction(attachment, fb::TransactionParams{"read", "concurrency"});
  transaction.Start();
  std::vector<std::string> tables;
  fb::Statement list(transaction,
                     "select trim(rdb$relation_name) from rdb$relations where rdb$view_blr is null and "
                     "coalesce(rdb$system_flag, 0) = 0 and coalesce(rdb$relation_type, 0) = 0");
  for (list.Execute(); list.Fetch();) {
    tables.push_back(list.Get(0).AsString());
  }
  std::map<std::string, std::vector<Lines>> rows;
  for (const std::string& table : tables) {
    fb::Statement select(transaction, "select * from " + QuoteIdentifier(table));
    std::vector<Lines>& table_rows = rows[table];
    for (select.Execute(); select.Fetch();) {
      Lines row;
      for (std::size_t i = 0; i < select.ColumnCount(); ++i) {
        row.push_back(select.IsNull(i) ? "<null>" : select.Get(i).AsString());
      }
      table_rows.push_back(std::move(row));
    }
    std::sort(table_rows.begin(), table_rows.end());
  }
  transaction.Commit();
  return rows;
}

std::string RunProgram(const std::string& command, int& status) {
  FILE* pipe = popen((command + " </dev/null 2>&1").c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, read);
  }
  status = pclose(pipe);
  return output;
}

// The script runner runs the script on the database (which this process lets go of first).
void RunScript(testsupport::TempDatabase& db, const Lines& script) {
  const std::string path = db.path() + ".extract.sql";
  {
    std::ofstream file(path, std::ios::binary);
    file << "SET LOGINPROMPT OFF;\r\nSET NAMES UTF8;\r\nCONNECT '" << db.path() << "' USER 'SYSDBA';\r\n";
    for (const std::string& line : script) {
      file << line << "\r\n";
    }
  }
  if (db.attachment().IsConnected()) {
    db.attachment().Detach();
  }
  int status = 0;
  const std::string output = RunProgram(std::string("'") + QVSSCRIPT_PROGRAM + "' '" + path + "'", status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

// isql-fb lists views in the order they were created, the extract by name after the views they use;
// both orders create the same database, so the views are compared sorted by name.
std::string ViewsByName(const std::string& text) {
  std::vector<std::string> views;
  std::string rest;
  std::size_t first_view = std::string::npos;
  std::istringstream lines(text);
  std::string view;
  for (std::string line; std::getline(lines, line);) {
    if (view.empty() && !line.starts_with("CREATE VIEW ")) {
      rest += line + "\n";
      continue;
    }
    if (first_view == std::string::npos) {
      first_view = rest.size();
    }
    view += line + "\n";
    if (line.ends_with(";")) {
      views.push_back(std::move(view));
      view.clear();
    }
  }
  if (views.empty()) {
    return text;
  }
  std::sort(views.begin(), views.end());
  std::string sorted;
  for (const std::string& one : views) {
    sorted += one;
  }
  return rest.insert(first_view, sorted + view);
}

// isql-fb -x without the file name and the numbers the server puts into the names it generates. isql lists
// views in the order they were created, which the extractor (names, then dependencies) need not
// repeat: the views are compared in name order, after everything else.
std::string IsqlMetadata(const std::string& path) {
  int status = 0;
  const std::string output = RunProgram("isql-fb -x '" + path + "' -user SYSDBA -ch UTF8", status);
  std::istringstream lines(output);
  std::string kept;
  std::vector<std::string> views;
  bool in_view = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("CREATE VIEW ")) {
      views.emplace_back();
      in_view = true;
    }
    if (in_view) {
      views.back() += line + "\n";
      in_view = !line.ends_with(";");
      continue;
    }
    // Comments whose place depends on the order of creation or on whether grants exist, and the
    // one isql-fb writes in place of a package body the server holds invalid, which no copy has.
    if (line.starts_with("/* View: ") || line.starts_with("/* Grant permissions") ||
        (line.starts_with("/* Package body: ") && line.ends_with(", Invalid */"))) {
      continue;
    }
    if (!line.empty() && line.find("CREATE DATABASE") == std::string::npos) {
      kept += line + "\n";
    }
  }
  std::sort(views.begin(), views.end());
  for (const std::string& view : views) {
    kept += view;
  }
  static const std::regex generated(R"((INTEG_|RDB\$PRIMARY|RDB\$FOREIGN|RDB\$|RDB\$INDEX_)\d+)");
  return std::regex_replace(ViewsByName(kept), generated, "$1#");
}

void ExpectRoundTrip(fb::Attachment& source, const std::string& source_path,
                     std::string_view charset = "UTF8", bool with_data = false) {
  testsupport::TempDir first_folder;
  testsupport::TempDir second_folder;
  const Lines first = ExtractLines(source, with_data ? first_folder.path().string() : std::string());
  ASSERT_GT(first.size(), 10u);
  testsupport::TempDatabase copy(charset);
  RunScript(copy, first);
  if (::testing::Test::HasFailure()) {
    return;
  }
  fb::Attachment reopened = copy.Attach("UTF8");
  if (with_data) {
    EXPECT_EQ(TableRows(reopened), TableRows(source));
  }
  const Lines second =
      WithoutBlobFileLines(ExtractLines(reopened, with_data ? second_folder.path().string() : std::string()));
  const Lines first_kept = WithoutBlobFileLines(first);
  const auto differ = std::mismatch(first_kept.begin(), first_kept.end(), second.begin(), second.end());
  EXPECT_TRUE(differ.first == first_kept.end() && differ.second == second.end())
      << "first difference at line " << (differ.first - first_kept.begin()) << ":\n"
      << (differ.first != first_kept.end() ? *differ.first : "<end>") << "\n"
      << (differ.second != second.end() ? *differ.second : "<end>");
  reopened.Detach();
  source.Detach();  // isql-fb opens the files itself
  EXPECT_EQ(IsqlMetadata(copy.path()), IsqlMetadata(source_path));
}

// Privileges of users, roles and routines, DDL privileges and descriptions of every kind.
const std::vector<std::string>& GrantSchema() {
  static const std::vector<std::string> kSchema = {
      "CREATE TABLE T (A INTEGER, B INTEGER, C VARCHAR(10))",
      "CREATE VIEW V (A) AS SELECT A FROM T",
      "CREATE SEQUENCE G",
      "CREATE EXCEPTION E 'oops'",
      "CREATE ROLE R_CLERK",
      "CREATE PROCEDURE Q (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END",
      "CREATE PROCEDURE P AS DECLARE Y INTEGER; BEGIN SELECT Y FROM Q(1) INTO :Y; END",
      "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.B = GEN_ID(G, 1); END",
      "GRANT SELECT ON T TO U1",
      "GRANT INSERT ON T TO U1",
      "GRANT UPDATE ON T TO U1",
      "GRANT DELETE ON T TO U1",
      "GRANT REFERENCES ON T TO U1",
      "GRANT UPDATE (A, B) ON T TO U2 WITH GRANT OPTION",
      "GRANT SELECT ON V TO R_CLERK",
      "GRANT R_CLERK TO U2 WITH ADMIN OPTION",
      "GRANT EXECUTE ON PROCEDURE Q TO PROCEDURE P",
      "GRANT USAGE ON SEQUENCE G TO TRIGGER T_BI",
      "GRANT USAGE ON EXCEPTION E TO PUBLIC",
      "GRANT ALTER ANY TABLE TO USER U1",
      "GRANT CREATE TABLE TO USER U2",
      "GRANT DROP DATABASE TO USER U3",
      "GRANT CREATE ROLE TO USER U3",
      "COMMENT ON TABLE T IS 'Table ''t'''",
      "COMMENT ON COLUMN T.A IS 'Column a'",
      "COMMENT ON VIEW V IS 'A view'",
      "COMMENT ON COLUMN V.A IS 'View column'",
      "COMMENT ON PROCEDURE Q IS 'Echo'",
      "COMMENT ON PROCEDURE PARAMETER Q.X IS 'Input'",
      "COMMENT ON TRIGGER T_BI IS 'Numbers rows'",
      "COMMENT ON SEQUENCE G IS 'Row numbers'",
      "COMMENT ON EXCEPTION E IS 'Failure'",
      "COMMENT ON ROLE R_CLERK IS 'Clerks'",
  };
  return kSchema;
}

std::string ExtractText(fb::Attachment& attachment, const std::function<void(TpFIBExtract&)>& setup) {
  TpFIBExtract extract;
  testing::SelectEverything(extract);
  setup(extract);
  extract.SetDatabase(&attachment);
  Lines lines;
  extract.ExtractToStrings(lines);
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

TEST(ExtractGrants, PrivilegesAreMergedAndGroupedByGrantee) {
  testsupport::TempDatabase source("UTF8");
  for (const std::string& sql : GrantSchema()) {
    source.Execute({sql});
  }
  const std::string text = ExtractText(source.attachment(), [](TpFIBExtract&) {});
  for (const char* statement :
       {"/* Privileges of users */\nGRANT USAGE ON EXCEPTION E TO PUBLIC;\nGRANT ALL ON T TO U1;\n",
        "GRANT UPDATE(A,B) ON T TO U2 WITH GRANT OPTION;", "GRANT R_CLERK TO U2 WITH ADMIN OPTION;",
        "/* Privileges of roles */\nGRANT SELECT ON V TO R_CLERK;",
        "/* Privileges of procedures */\nGRANT EXECUTE ON PROCEDURE Q TO PROCEDURE P;",
        "GRANT USAGE ON SEQUENCE G TO TRIGGER T_BI;", "GRANT USAGE ON EXCEPTION E TO PUBLIC;",
        "GRANT ALTER ANY TABLE TO USER U1;", "GRANT CREATE TABLE TO USER U2;",
        "GRANT DROP DATABASE TO USER U3;", "GRANT CREATE ROLE TO USER U3;"}) {
    EXPECT_NE(text.find(statement), std::string::npos) << statement << "\n" << text;
  }
  ExpectRoundTrip(source.attachment(), source.path());
}

TEST(ExtractGrants, DescriptionsTakeTheChosenForm) {
  testsupport::TempDatabase source("UTF8");
  for (const std::string& sql : GrantSchema()) {
    source.Execute({sql});
  }
  struct Case {
    TExtractOption option;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {TExtractOption::eopExtractDescriptions,
       {"DESCRIBE TABLE T\n'Table ''t''';", "DESCRIBE FIELD A TABLE T\n'Column a';",
        "DESCRIBE FIELD A VIEW V\n'View column';", "DESCRIBE PARAMETER X PROCEDURE Q\n'Input';",
        "DESCRIBE TRIGGER T_BI\n'Numbers rows';", "DESCRIBE GENERATOR G\n'Row numbers';"}},
      {TExtractOption::eopUseComment,
       {"COMMENT ON TABLE T IS\n'Table ''t''';", "COMMENT ON COLUMN T.A IS\n'Column a';",
        "COMMENT ON PROCEDURE PARAMETER Q.X IS \n'Input';", "COMMENT ON ROLE R_CLERK IS\n'Clerks';"}},
      // The server refuses UPDATEs of its system tables: COMMENT ON stands in for them.
      {TExtractOption::eopDescAsUpdate,
       {"COMMENT ON VIEW V IS\n'A view';", "COMMENT ON EXCEPTION E IS\n'Failure';"}},
  };
  for (const Case& one : cases) {
    const std::string text =
        ExtractText(source.attachment(), [&](TpFIBExtract& extract) { extract.Options.Set(one.option); });
    for (const std::string& expected : one.expected) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
  }
  ExpectRoundTrip(source.attachment(), source.path());
}

TEST(ExtractRoundTrip, EveryKindOfTheFixtureComesBackTheSame) {
  testsupport::TempDatabase source("UTF8");
  testing::CreateFixture(source);
  ExpectRoundTrip(source.attachment(), source.path());
}

// The stored text of DEFAULT and CHECK clauses comes back as written, keyword case and comments
// included, as a routine's body does: a rebuilt database holds the sources of the original.
TEST(ExtractRoundTrip, DefaultAndCheckSourcesComeBackAsWritten) {
  testsupport::TempDatabase source("UTF8");
  for (const char* sql : {
           "create domain D_POS as integer default 1 check (value > 0)",
           "CREATE DOMAIN D_NOTE AS VARCHAR(10) Default /* none */ 'x' Check(Value <> '')",
           "create table T (A D_POS, B varchar(10) default 'x', C integer default /* zero */ 0, "
           "constraint C_CHK check (c is null or c<>0))",
           "ALTER TABLE T ADD D D_NOTE default 'y'",
       }) {
    source.Execute({std::string(sql)});
  }
  const std::string query =
      "select trim(rdb$field_name), rdb$default_source, rdb$validation_source from rdb$fields "
      "where rdb$field_name starting with 'D_' union all "
      "select trim(rdb$relation_name) || '.' || trim(rdb$field_name), rdb$default_source, null "
      "from rdb$relation_fields where rdb$relation_name = 'T' union all "
      "select trim(c.rdb$constraint_name), t.rdb$trigger_source, null from rdb$check_constraints c "
      "join rdb$triggers t on t.rdb$trigger_name = c.rdb$trigger_name where t.rdb$trigger_type = 1 "
      "order by 1";
  const Lines sources = testsupport::QueryRows(source.path(), query);
  ASSERT_EQ(sources.size(), 7u);
  testsupport::TempDatabase copy("UTF8");
  RunScript(copy, ExtractLines(source.attachment()));
  EXPECT_EQ(testsupport::QueryRows(copy.path(), query), sources);
}

TEST(ExtractRoundTrip, RoutinesAndTriggersThatDependOnEachOtherCompile) {
  testsupport::TempDatabase source("UTF8");
  source.Execute({"CREATE DOMAIN D_ID AS BIGINT DEFAULT 7"});
  for (const std::string& sql : testing::RoutineSchema()) {
    source.Execute({sql});
  }
  ExpectRoundTrip(source.attachment(), source.path());
}

TEST(ExtractRoundTrip, MessagesKeepTheirBytes) {
  testsupport::TempDatabase source("NONE");
  source.Execute(
      {"CREATE EXCEPTION E_CP1251 '\xCF\xF0\xE8\xE2\xB3\xF2'", "CREATE EXCEPTION E_PLAIN 'plain'"});
  fb::Attachment utf8 = source.Attach("UTF8");
  source.attachment().Detach();
  ExpectRoundTrip(utf8, source.path(), "NONE");
}

TEST(ExtractRoundTrip, NamesTheServerReservesAreQuoted) {
  testsupport::TempDatabase source("UTF8");
  source.Execute(
      {"CREATE TABLE \"ORDER\" (\"SELECT\" INTEGER NOT NULL, \"ROWS\" VARCHAR(10), "
       "CONSTRAINT \"UNIQUE\" PRIMARY KEY (\"SELECT\"))",
       "CREATE INDEX \"ROWS\" ON \"ORDER\" (\"ROWS\")",
       "CREATE VIEW \"VALUES\" (\"FROM\") AS SELECT \"SELECT\" FROM \"ORDER\""});
  TpFIBExtract extract;
  testing::SelectEverything(extract);
  extract.SetDatabase(&source.attachment());
  Lines lines;
  extract.ExtractToStrings(lines);
  std::string script;
  for (const std::string& line : lines) {
    script += line + "\n";
  }
  for (const char* quoted : {"TABLE \"ORDER\"", "\"SELECT\"  INTEGER", "INDEX \"ROWS\"", "VIEW \"VALUES\""}) {
    EXPECT_NE(script.find(quoted), std::string::npos) << quoted << "\n" << script;
  }
  ExpectRoundTrip(source.attachment(), source.path());
}

TEST(ExtractRoundTrip, TheShopDatabaseComesBackTheSame) {
  testsupport::ShopDatabase shop;
  fb::Attachment attachment = shop.Attach("UTF8");
  ExpectRoundTrip(attachment, shop.path(), "UTF8", true);
}

// Values of every type come back exactly: the largest NUMERIC(18,4), fractions of seconds, quotes
// and line breaks, OCTETS and binary BLOBs with zero bytes, and a master table whose name sorts
// after its detail's.
TEST(ExtractRoundTrip, RowsOfEveryTypeComeBackExactly) {
  testsupport::TempDatabase source("UTF8");
  source.Execute(
      {"CREATE TABLE ZZZ_MASTER (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))",
       "CREATE TABLE AAA_DETAIL (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
       "MASTER_ID INTEGER REFERENCES ZZZ_MASTER, S SMALLINT, I INTEGER, B BIGINT, N18 NUMERIC(18,4), "
       "N4 NUMERIC(4,2), N9 DECIMAL(9,3), D DOUBLE PRECISION, F FLOAT, C CHAR(5), V VARCHAR(40), "
       "U VARCHAR(10) CHARACTER SET WIN1251, DT DATE, TM TIME, TS TIMESTAMP, OK BOOLEAN, "
       "OCT CHAR(4) CHARACTER SET OCTETS, MEMO BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY, "
       "TOTAL COMPUTED BY (I + S))",
       "INSERT INTO ZZZ_MASTER VALUES (1, 'one')",
       "INSERT INTO AAA_DETAIL (MASTER_ID, S, I, B, N18, N4, N9, D, F, C, V, U, DT, TM, TS, OK, OCT, MEMO, "
       "BIN) "
       "VALUES (1, -32768, 2147483647, -9223372036854775808, 922337203685477.5807, -99.99, 123456.789, "
       "0.1, 1.5, 'ab', 'it''s' || ASCII_CHAR(10) || 'two lines', 'Привіт', '2024-02-29', '23:59:59.9999', "
       "'1899-12-30 00:00:00.0001', TRUE, x'00FF0A27', 'текст ''в лапках''', x'000102FF27')",
       "INSERT INTO AAA_DETAIL (MASTER_ID, N18, TS, OK) VALUES (NULL, -922337203685477.5808, "
       "'2020-01-01 12:00:00', FALSE)"});
  ExpectRoundTrip(source.attachment(), source.path(), "UTF8", true);
}

// The script runner's block extracts a database, schema and rows, and the script it writes builds
// the same database: the way a user of qvsscript copies one.
TEST(ExtractByBlock, TheShopDatabaseWithItsRowsComesBackTheSame) {
  testsupport::ShopDatabase shop;
  testsupport::TempDir folder;
  const std::string script = (folder.path() / "shop.sql").string();
  const std::string block = (folder.path() / "extract.sql").string();
  const std::string progress = (folder.path() / "progress.txt").string();
  std::ofstream(block, std::ios::binary)
      << "SET LOGINPROMPT OFF;\nOUTPUT '" << progress
      << "' DELIMITER ';';\n"
         "EXECUTE QVSBLOCK RETURNS (OBJECTS INTEGER, LAST_LINE VARCHAR(200))\nAS\n"
         "DECLARE VARIABLE CN VARIANT;\nDECLARE VARIABLE R VARIANT;\nBEGIN\n"
         "  CREATE CONNECTION CN DBNAME '"
      << shop.path()
      << "' USER 'SYSDBA' NAMES UTF8;\n"
         "  R = qvsc_ExtractMetadata(CN, '"
      << script
      << "', 'DataTables=ALL; ExtractBLOBs; ExtractPrivileges; ExtractDescriptions; SuppressComments',\n"
         "    'EXECUTE QVSBLOCK (LINE VARCHAR(200)) AS BEGIN "
         "qvsc_SetGlobalVar(''N'', qvsc_GetGlobalVar(''N'', 0) + 1); qvsc_SetGlobalVar(''LAST'', LINE); "
         "END');\n"
         "  CLOSE CONNECTION CN;\n"
         "  OBJECTS = qvsc_GetGlobalVar('N', 0);\n  LAST_LINE = qvsc_GetGlobalVar('LAST', '');\n"
         "  SUSPEND;\nEND;\nOUTPUT;\n";
  int status = 0;
  const std::string output = RunProgram(std::string("'") + QVSSCRIPT_PROGRAM + "' '" + block + "'", status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(ReadText(script).find("/*****"), std::string::npos);  // no banners
  // The callback block heard of every object, the shop's roles last.
  const std::string reported = ReadText(progress);
  EXPECT_NE(reported.find(";Extracting roles: TORNEL_REPAIR"), std::string::npos) << reported;
  EXPECT_GT(std::atoi(reported.c_str()), 50) << reported;

  testsupport::TempDatabase copy("UTF8");
  RunScript(copy, SplitCrLf(ReadText(script)));
  fb::Attachment source = shop.Attach("UTF8");
  fb::Attachment reopened = copy.Attach("UTF8");
  EXPECT_EQ(TableRows(reopened), TableRows(source));
  source.Detach();
  reopened.Detach();
  EXPECT_EQ(IsqlMetadata(copy.path()), IsqlMetadata(shop.path()));
}

// Views over views, with a view trigger, procedures (one typed by a view's column) and a table
// trigger that read them, a check constraint and a computed column that refer to them, and
// descriptions.
const std::vector<std::string>& ViewChainSchema() {
  static const std::vector<std::string> kSchema = {
      "CREATE TABLE T (A INTEGER, B VARCHAR(10))",
      "CREATE TABLE LOG_T (N INTEGER)",
      "CREATE VIEW V1 (A, B) AS SELECT A, B FROM T",
      "CREATE VIEW V2 (A) AS SELECT A FROM V1 WHERE A > 0",
      "CREATE VIEW V3 (A) AS SELECT A FROM V2",
      "CREATE VIEW OTHER (A) AS SELECT A FROM T",
      "CREATE TRIGGER V1_BI FOR V1 BEFORE INSERT AS BEGIN INSERT INTO T (A, B) VALUES (NEW.A, NEW.B); END",
      "CREATE TRIGGER T_AI FOR T AFTER INSERT AS BEGIN INSERT INTO LOG_T SELECT COUNT(*) FROM V2; END",
      "CREATE PROCEDURE P_COUNT RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM V3 INTO :N; SUSPEND; END",
      // Its header, not only its body, keeps V2 in use.
      "CREATE PROCEDURE P_TYPED (X TYPE OF COLUMN V2.A) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END",
      "CREATE TABLE LIMITS (A INTEGER CONSTRAINT CHK_IN_V1 CHECK (A IN (SELECT A FROM V1)))",
      "CREATE TABLE STATS (ID INTEGER, N COMPUTED BY ((SELECT COUNT(*) FROM V2)))",
      "COMMENT ON VIEW V2 IS 'Positive rows'",
      "COMMENT ON COLUMN V3.A IS 'The key'",
      "GRANT SELECT ON V3 TO PUBLIC",
  };
  return kSchema;
}

TEST(ExtractViewRecreate, DropsAndRecreatesAViewWithEverythingThatUsesIt) {
  testsupport::TempDatabase db("UTF8");
  for (const std::string& sql : ViewChainSchema()) {
    db.Execute({sql});
  }
  TpFIBExtract extract;
  using enum TExtractOption;
  extract.Options = TExtractOptions{};
  for (const TExtractOption option : {eopExtractDescriptions, eopSingleObject, eopExtractPrivileges,
                                      eopCheckPrivilegesObjects, eopUseDomainDefault, eopRecreateScript}) {
    extract.Options.Set(option);
  }
  extract.DDLOnly = true;
  extract.AddObjectName(TExtractObject::eoView, "V1");
  std::vector<std::string> progress;
  extract.OnProgress = [&](int stage, const std::string& text) {
    progress.push_back(std::to_string(stage) + ":" + text);
  };
  extract.SetDatabase(&db.attachment());
  Lines script;
  extract.ExtractToStrings(script);
  std::string text;
  for (const std::string& line : script) {
    text += line + "\n";
  }
  // Dependent views go in the reverse order and come back in order; OTHER stays.
  const std::size_t drop3 = text.find("DROP VIEW V3;");
  EXPECT_LT(drop3, text.find("DROP VIEW V2;")) << text;
  EXPECT_LT(text.find("DROP VIEW V2;"), text.find("DROP VIEW V1;"));
  EXPECT_EQ(text.find("DROP VIEW OTHER"), std::string::npos);
  EXPECT_EQ(text.find("DROP VIEW STATS"), std::string::npos);
  for (const char* line : {"101:     1 check constraints will be recreated.", "106:     3 views dropped.",
                           "101:     1 table triggers and 2 procedures will be recreated.", "106:Done."}) {
    EXPECT_NE(std::find(progress.begin(), progress.end(), line), progress.end()) << line;
  }
  db.attachment().Detach();
  const std::string before = IsqlMetadata(db.path());
  RunScript(db, script);
  EXPECT_EQ(IsqlMetadata(db.path()), before);
}

// A DBA's copy of a database: a schema built by isql-fb, extracted by a block of the script runner
// with a CREATE DATABASE header, the script rebuilt by both tools.
class ExtractRebuild : public ::testing::Test {
 protected:
  // Builds the source database from an isql-fb script (the CREATE DATABASE line comes first).
  // With names, isql-fb talks to the database in that character set.
  void BuildSource(int dialect, const std::string& schema, const std::string& charset = "UTF8",
                   const std::string& names = {}) {
    const std::string path = (folder_.path() / "make.sql").string();
    std::filesystem::remove(Source());
    std::ofstream(path, std::ios::binary)
        << "SET SQL DIALECT " << dialect << ";\n"
        << (names.empty() ? "" : "SET NAMES " + names + ";\n") << "CREATE DATABASE '" << Source()
        << "' USER 'SYSDBA' DEFAULT CHARACTER SET " << charset << ";\n"
        << schema << "\nCOMMIT;\n";
    int status = 0;
    const std::string output = RunProgram("isql-fb -q -b -i '" + path + "'", status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  }

  // The extracted script, its CREATE DATABASE naming the target.
  std::string Extract(const std::string& options, const std::string& target) {
    const std::string script = (folder_.path() / "extract.sql").string();
    const std::string block = (folder_.path() / "block.sql").string();
    std::ofstream(block, std::ios::binary)
        << "SET LOGINPROMPT OFF;\nEXECUTE QVSBLOCK AS\nDECLARE VARIABLE CN VARIANT;\nDECLARE VARIABLE R "
           "VARIANT;\nBEGIN\n  CREATE CONNECTION CN DBNAME '"
        << Source() << "' USER 'SYSDBA' NAMES UTF8;\n  R = qvsc_ExtractMetadata(CN, '" << script
        << "', 'DataTables=ALL; GenerateCreate; " << options << "', NULL);\n  CLOSE CONNECTION CN;\nEND;\n";
    int status = 0;
    const std::string output = RunProgram(std::string("'") + QVSSCRIPT_PROGRAM + "' '" + block + "'", status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    std::string text = ReadText(script);
    const std::string source = "'" + Source() + "'";
    const std::size_t at = text.find(source);
    EXPECT_NE(at, std::string::npos) << text;
    return at == std::string::npos ? text : text.replace(at, source.size(), "'" + target + "'");
  }

  // Runs the script with the tool; the output when it failed a statement.
  static std::string Rebuild(const std::string& script, bool with_isql, const std::string& file) {
    std::ofstream(file, std::ios::binary) << script;
    int status = 0;
    const std::string output =
        with_isql ? RunProgram("isql-fb -q -b -i '" + file + "'", status)
                  : RunProgram(std::string("'") + QVSSCRIPT_PROGRAM + "' '" + file + "'", status);
    const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
                        output.find("Statement failed") != std::string::npos ||
                        output.find("ERROR") != std::string::npos;
    return failed ? output : std::string();
  }

  // The rows of every table, and of the probe query when there is one.
  static std::map<std::string, std::vector<Lines>> Rows(const std::string& path, const std::string& probe) {
    fb::Attachment attachment = fb::Attachment::Attach(path, testsupport::TempDatabase::Params("UTF8"));
    auto rows = TableRows(attachment);
    attachment.Detach();
    if (!probe.empty()) {
      for (const std::string& row : testsupport::QueryRows(path, probe)) {
        rows["(probe)"].push_back({row});
      }
    }
    return rows;
  }

  // isql-fb -x with tabs as the extractor writes them outside literals: what is inside is told by
  // the probe.
  static std::string IsqlMetadataTabsExpanded(const std::string& path) {
    return std::regex_replace(IsqlMetadata(path), std::regex("\t"), "  ");
  }

  // What the metadata comparer would change to make the copy like the source: nothing.
  static std::vector<std::string> UpdateStatements(const std::string& source, const std::string& copy) {
    constexpr dbc::TCmpObjSetType kObjects = dbc::kDefaultObjectSet |
                                             dbc::CmpObjBit(dbc::TCmpObjType::coStoredFunction) |
                                             dbc::CmpObjBit(dbc::TCmpObjType::coCollation);
    const fb::ConnectionParams params = testsupport::TempDatabase::Params("UTF8");
    fb::Attachment master_db = fb::Attachment::Attach(source, params);
    fb::Attachment target_db = fb::Attachment::Attach(copy, params);
    std::vector<std::string> errors;
    dbc::TDBStructure target;
    dbc::TDBStructure master;
    dbc::testing::ExtractInto(target_db, target, nullptr, kObjects, errors);
    dbc::testing::ExtractInto(master_db, master, &target, kObjects, errors);
    dbc::TIBSQLExec exec;
    dbc::TDBComparer comparer;
    comparer.IBServerOptions.SQLServerVersion = dbc::TIBSQLServerVersionType::st_Firebird_30;
    comparer.IBServerOptions.IBCompareOptions.FldCharsetCompare = true;
    comparer.CompareObjects = kObjects;
    comparer.SetDBStructureMaster(&master);
    comparer.SetDBStructureTarget(&target);
    comparer.SetSQLExec(&exec);
    comparer.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
    comparer.Compare();
    std::vector<std::string> statements = dbc::testing::StatementsToRun(exec);
    statements.insert(statements.end(), errors.begin(), errors.end());
    master_db.Detach();
    target_db.Detach();
    return statements;
  }

  // Rebuilds with both tools; each copy has the source's metadata and rows, and the metadata
  // comparer finds nothing to change but the routines named, whose layout the extract changes.
  void ExpectRebuilds(const std::string& options, const std::string& probe = {},
                      const std::vector<std::string>& relaid = {}) {
    const auto source_rows = Rows(Source(), probe);
    const std::string source_metadata = IsqlMetadataTabsExpanded(Source());
    for (const bool with_isql : {false, true}) {
      const std::string target = (folder_.path() / (with_isql ? "isql.fdb" : "qvs.fdb")).string();
      std::filesystem::remove(target);
      const std::string script = Extract(options, target);
      const std::string failure =
          Rebuild(script, with_isql, (folder_.path() / (with_isql ? "isql.sql" : "qvs.sql")).string());
      EXPECT_EQ(failure, "") << options << (with_isql ? " (isql-fb)" : " (qvsscript)") << "\n" << script;
      if (!failure.empty()) {
        continue;
      }
      EXPECT_EQ(Rows(target, probe), source_rows) << options;
      EXPECT_EQ(IsqlMetadataTabsExpanded(target), source_metadata) << options;
      std::vector<std::string> changes = UpdateStatements(Source(), target);
      std::erase_if(changes, [&](const std::string& sql) {
        return std::any_of(relaid.begin(), relaid.end(), [&](const std::string& name) {
          return sql.find(" " + name + "\r\n") != std::string::npos;
        });
      });
      EXPECT_EQ(changes, std::vector<std::string>{}) << options;
    }
  }

  std::string Source() const { return (folder_.path() / "source.fdb").string(); }

  testsupport::TempDir folder_;
};

// Rows the constraints would refuse (the CHECK came after them), a user collation, a table with a
// compound key and a BLOB: every option form brings back every row and object.
TEST_F(ExtractRebuild, EveryOptionFormRebuildsTheRowsAndTheSchema) {
  std::string rows;
  for (int i = 1; i <= 300; ++i) {
    rows += "INSERT INTO STOCK VALUES (" + std::to_string(i) + ", 'ряд " + std::to_string(i) + "', " +
            std::to_string(i == 300 ? -1 : i) + ", 'опис');\n";
  }
  BuildSource(3,
              "CREATE COLLATION UA_CI FOR UTF8 FROM UNICODE CASE INSENSITIVE 'LOCALE=uk_UA';\n"
              "CREATE TABLE STOCK (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) COLLATE UA_CI, "
              "QTY INTEGER, NOTE BLOB SUB_TYPE TEXT);\n"
              "CREATE TABLE PAIRS (A INTEGER NOT NULL, B VARCHAR(3) NOT NULL, V NUMERIC(18,4), "
              "CONSTRAINT PK_PAIRS PRIMARY KEY (A, B));\n"
              "CREATE TABLE LOOSE (X INTEGER);\n" +
                  rows +
                  "INSERT INTO PAIRS VALUES (1, 'a', 922337203685477.5807);\n"
                  "INSERT INTO LOOSE VALUES (1);\nINSERT INTO LOOSE VALUES (1);\nCOMMIT;\n"
                  "ALTER TABLE STOCK ADD CONSTRAINT CHK_QTY CHECK (QTY >= 0);\n");
  for (const char* options : {"BlobsAsHex; ExtractBLOBs", "UseBlocks; BlobsAsHex; ExtractBLOBs",
                              "UseUpdateOrInsert; BlobsAsHex; ExtractBLOBs",
                              "UseBlocks; UseUpdateOrInsert; CommitAfter=100; BlobsAsHex; ExtractBLOBs"}) {
    ExpectRebuilds(options);
  }
}

// A script with three terminators, formatted, builds the same schema in both tools as it did; the
// routines' stored sources differ in layout only.
TEST_F(ExtractRebuild, AFormattedScriptBuildsTheSameSchema) {
  const std::string script =
      ReadText(std::string(std::getenv("TORNEL_SOURCE_DIR")) + "/tests/sql/fixtures/terminators.sql");
  BuildSource(3, script);
  const auto original = testing::Meaning(IsqlMetadata(Source()));
  const std::string formatted = testing::Format(script);
  for (const bool with_isql : {false, true}) {
    const std::string target = (folder_.path() / (with_isql ? "isql.fdb" : "qvs.fdb")).string();
    const std::string failure = Rebuild(
        "SET SQL DIALECT 3;\nSET NAMES UTF8;\nCREATE DATABASE '" + target + "' USER 'SYSDBA';\n" + formatted,
        with_isql, target + ".sql");
    EXPECT_EQ(failure, "") << (with_isql ? "isql-fb" : "qvsscript") << "\n" << formatted;
    if (failure.empty()) {
      EXPECT_EQ(testing::Meaning(IsqlMetadata(target)), original) << formatted;
    }
  }
}

// What once rebuilt with failures: a procedure typed by a view's column, a computed column that
// reads a view, and Cyrillic descriptions of a database without a character set, in the forms that
// isql-fb reads too.
TEST_F(ExtractRebuild, ViewsUnderTypesAndComputedColumnsAndCyrillicDescriptionsRebuild) {
  BuildSource(3,
              "CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10));\n"
              "CREATE VIEW V (A, B) AS SELECT A, B FROM T;\n"
              "SET TERM ^ ;\n"
              "CREATE PROCEDURE P_TYPED (X TYPE OF COLUMN V.A) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; "
              "END^\n"
              "SET TERM ; ^\n"
              "CREATE TABLE STATS (ID INTEGER, N COMPUTED BY ((SELECT COUNT(*) FROM V)));\n"
              "COMMENT ON TABLE T IS 'Товари на складі';\nCOMMENT ON COLUMN T.B IS 'Назва товару';\n"
              "COMMENT ON PROCEDURE P_TYPED IS 'Тип з колонки подання';\n"
              "INSERT INTO T VALUES (1, 'чай');\nINSERT INTO STATS (ID) VALUES (7);\n",
              "NONE");
  for (const char* options : {"ExtractDescriptions; UseComment", "ExtractDescriptions; UseComment; UseBlocks",
                              "ExtractDescriptions; UseComment; UseUpdateOrInsert; SuppressComments"}) {
    ExpectRebuilds(options);
  }
}

// A database without a character set, made over a connection without one: its text defaults hold
// the bytes of the script that made them, which the copies keep.
TEST_F(ExtractRebuild, TextDefaultsOfADatabaseWithoutACharacterSetKeepTheirBytes) {
  BuildSource(
      3,
      "CREATE DOMAIN D_CP1251 AS VARCHAR(10) DEFAULT '\xCF\xF0\xE8';\n"
      "CREATE TABLE T (ID INTEGER, NAME VARCHAR(20) DEFAULT '\xCF\xF0\xE8\xE2\xB3\xF2 ''x''', "
      "CODE D_CP1251, PLAIN VARCHAR(5) DEFAULT 'abc');\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P (A VARCHAR(10) = '\xCF\xF0') RETURNS (R VARCHAR(10)) AS BEGIN R = A; SUSPEND; "
      "END^\n"
      "SET TERM ; ^\n"
      "INSERT INTO T (ID) VALUES (1);\n",
      "NONE");
  ExpectRebuilds("SuppressComments",
                 "SELECT CAST(RDB$DEFAULT_VALUE AS VARCHAR(100) CHARACTER SET OCTETS) FROM RDB$FIELDS "
                 "WHERE RDB$FIELD_NAME = 'D_CP1251' UNION ALL SELECT CAST(RDB$DEFAULT_VALUE AS VARCHAR(100) "
                 "CHARACTER SET OCTETS) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' UNION ALL "
                 "SELECT CAST(RDB$DEFAULT_VALUE AS VARCHAR(100) CHARACTER SET OCTETS) FROM "
                 "RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'P'");
}

// Bytes that are no UTF-8 in text of no character set, a BLOB and a VARCHAR, in a database whose
// scripts speak UTF-8: written as bytes, they come back, rows and all.
TEST_F(ExtractRebuild, TextThatIsNoUtf8ComesBackAsBytes) {
  BuildSource(3,
              "CREATE TABLE RAW_TEXT (ID INTEGER NOT NULL PRIMARY KEY, "
              "MEMO BLOB SUB_TYPE TEXT CHARACTER SET NONE, NAME VARCHAR(10) CHARACTER SET NONE, "
              "NOTE BLOB SUB_TYPE TEXT);\n"
              "INSERT INTO RAW_TEXT VALUES (1, x'62616420FFFE20656E64', x'CFF0E8E2B3F2', 'ok');\n"
              "INSERT INTO RAW_TEXT VALUES (2, 'plain', 'plain', 'Привіт');\n",
              "UTF8");
  for (const char* options : {"BlobsAsHex; ExtractBLOBs", "UseBlocks; BlobsAsHex; ExtractBLOBs"}) {
    ExpectRebuilds(options);
  }
}

TEST_F(ExtractRebuild, ADialectOneDatabaseStaysDialectOne) {
  BuildSource(1,
              "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, D DATE, N NUMERIC(15,2), S VARCHAR(10));\n"
              "INSERT INTO T VALUES (1, '2024-01-02 10:11:12', 12.5, 'x');\n");
  ExpectRebuilds("SuppressComments");
}

// Schemas of the kinds the server's own test scripts build, each once rebuilt with a failed statement,
// a lost object or a changed definition, all in one database.
struct CorpusSchema {
  const char* name;
  const char* schema;
  // A query whose rows the copies must give back, for what the catalog does not show as it is.
  const char* probe = "";
};

const CorpusSchema kCorpusSchemas[] = {
    {"arrays of exact numbers, as a domain and as a column",
     "CREATE DOMAIN DM_TEST NUMERIC(18,4)[3];\n"
     "CREATE TABLE ARR (ID INTEGER, A DM_TEST, B DECIMAL(9,2)[2:5], C VARCHAR(3)[2] CHARACTER SET UTF8);\n"
     "INSERT INTO ARR (ID) VALUES (1);\n"},
    {"a computed column that reads a later column",
     "CREATE TABLE T2 (F01 INT, F_CALC COMPUTED BY (F01), F99 INT);\n"
     "ALTER TABLE T2 ALTER F_CALC COMPUTED BY (F01 + F99);\n"
     "CREATE VIEW V2 AS SELECT F_CALC FROM T2;\n"
     "INSERT INTO T2 (F01, F99) VALUES (1, 2);\n"},
    // Over UTF8 on a database without a character set the expression's type is UTF8.
    {"a character computed column in another character set than the database's",
     "CREATE TABLE T3 (S VARCHAR(5), SC COMPUTED BY ('x' || S));\nINSERT INTO T3 (S) VALUES ('abc');\n"},
    {"approximate numbers beyond the 64-bit integers",
     "CREATE TABLE FL (R REAL, D DOUBLE PRECISION);\n"
     "INSERT INTO FL VALUES (9223372036854775808e0, 9.223372036854778e18);\n"
     "INSERT INTO FL VALUES (-1e20, -1e300);\n"
     "INSERT INTO FL VALUES (3.4e38, 0.30000000000000004);\n"},
    {"foreign key rules NO ACTION",
     "CREATE TABLE PK_T (ID INT NOT NULL PRIMARY KEY);\n"
     "CREATE TABLE FK_T (ID INT, PID INT REFERENCES PK_T (ID) ON DELETE NO ACTION ON UPDATE NO ACTION);\n"
     "INSERT INTO PK_T VALUES (1);\nINSERT INTO FK_T VALUES (1, 1);\n"},
    {"an array domain of doubles",
     "CREATE DOMAIN D_VECTOR DOUBLE PRECISION[7];\nCREATE TABLE VEC (V D_VECTOR);\n"},
    // The derived one's name sorts before its base's, so that an extract in name order would make it
    // first.
    {"a collation made from a user collation, and a column under it",
     "CREATE COLLATION Z_UA_CI FOR UTF8 FROM UNICODE CASE INSENSITIVE 'LOCALE=uk_UA';\n"
     "CREATE COLLATION A_UA_CI_AI FOR UTF8 FROM Z_UA_CI ACCENT INSENSITIVE;\n"
     "CREATE TABLE UA_NAMES (S VARCHAR(10) CHARACTER SET UTF8 COLLATE A_UA_CI_AI);\n"
     "INSERT INTO UA_NAMES VALUES ('Ґанок');\n"},
    {"a parameter with its own collation",
     "SET TERM ^ ;\nCREATE PROCEDURE P_FR (A VARCHAR(20) CHARACTER SET ISO8859_1 COLLATE FR_FR) "
     "RETURNS (R VARCHAR(20)) AS BEGIN R = A; SUSPEND; END^\nSET TERM ; ^\n"},
    {"computed columns over computed columns of tables whose names sort before",
     "CREATE TABLE B_SRC (ID INTEGER, X INTEGER);\n"
     "CREATE TABLE B_MID (ID INTEGER, CX COMPUTED BY ((SELECT SUM(X) FROM B_SRC)));\n"
     "CREATE TABLE A_TOP (ID INTEGER, CX COMPUTED BY ((SELECT SUM(CX) FROM B_MID)));\n"
     "INSERT INTO B_SRC VALUES (1, 5);\nINSERT INTO A_TOP (ID) VALUES (1);\n"},
    {"a computed column over several lines", "CREATE TABLE ML (A INTEGER, C COMPUTED BY (A\n  + 1));\n"},
    // The server keeps the body of a package whose header changed, and holds it invalid.
    {"a package body older than its header",
     "SET TERM ^ ;\n"
     "CREATE PACKAGE OB_PK AS BEGIN FUNCTION F(A INTEGER) RETURNS INTEGER; PROCEDURE Q; END^\n"
     "CREATE PACKAGE BODY OB_PK AS BEGIN FUNCTION F(A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END\n"
     "  PROCEDURE Q AS BEGIN END END^\n"
     "ALTER PACKAGE OB_PK AS BEGIN FUNCTION F(A INTEGER, B INTEGER) RETURNS INTEGER; END^\n"
     "SET TERM ; ^\n"},
    // Without its type a computed column takes its expression's: a date text would stay a text, and
    // the view that adds a day to it would fail.
    {"computed columns with their declared types",
     "CREATE TABLE CT_T (A INTEGER, N NUMERIC(15,2), STAMP TIMESTAMP COMPUTED BY ('2024-02-29 10:00:00'), "
     "HALF INTEGER COMPUTED BY (A / 2), WIDE BIGINT COMPUTED BY (A), PRICE NUMERIC(15,2) COMPUTED BY (N), "
     "A_DAY DATE COMPUTED BY ('2024-02-29'), LABEL VARCHAR(20) COMPUTED BY ('x'), TOTAL COMPUTED BY (N * "
     "A));\n"
     "CREATE VIEW CT_V AS SELECT A_DAY + 1 AS NEXT_DAY, STAMP FROM CT_T;\n"
     "INSERT INTO CT_T (A, N) VALUES (3, 1.5);\n"},
    // Each CHECK is added once what it reads exists, and after the rows, which it would refuse
    // before the rows of the table it reads.
    {"domains whose checks read a table, a view, a sequence and a function",
     "CREATE SEQUENCE DC_SEQ;\n"
     "CREATE TABLE DC_Z_CODES (ID INTEGER);\n"
     "CREATE VIEW DC_V_CODES AS SELECT ID FROM DC_Z_CODES;\n"
     "CREATE DOMAIN DC_IN_TABLE AS INTEGER CHECK (VALUE IN (SELECT ID FROM DC_Z_CODES));\n"
     "CREATE DOMAIN DC_IN_VIEW AS INTEGER CHECK (VALUE IN (SELECT ID FROM DC_V_CODES));\n"
     "CREATE DOMAIN DC_BY_SEQ AS INTEGER DEFAULT 0 CHECK (VALUE <= GEN_ID(DC_SEQ, 0) + 100);\n"
     "SET TERM ^ ;\n"
     "CREATE FUNCTION DC_LIMIT RETURNS INTEGER AS BEGIN RETURN 10; END^\n"
     "SET TERM ; ^\n"
     "CREATE DOMAIN DC_BY_FUNCTION AS INTEGER CHECK (VALUE < DC_LIMIT());\n"
     "CREATE TABLE DC_A_USES (A DC_IN_TABLE, B DC_IN_VIEW, C DC_BY_SEQ, D DC_BY_FUNCTION);\n"
     "INSERT INTO DC_Z_CODES VALUES (7);\n"
     "INSERT INTO DC_A_USES VALUES (7, 7, 1, 1);\n"},
    // What follows a stored source (a comma, a clause, the terminator) must stay out of its comment.
    {"sources that end in a line comment",
     "CREATE DOMAIN LC_D AS INT DEFAULT 1 -- dd\n CHECK (VALUE > 0) -- ch\n;\n"
     "CREATE TABLE LC_T (A INTEGER DEFAULT 0 -- d1\n, B COMPUTED BY (A + 1) -- c1\n, "
     "C INTEGER CHECK (C > 0) -- k1\n, D LC_D, E VARCHAR(5) CHARACTER SET UTF8 DEFAULT 'x' -- e\n "
     "COLLATE UNICODE_CI);\n"
     "CREATE INDEX LC_IX ON LC_T COMPUTED BY (A + B) -- ix\n;\n"
     "ALTER TABLE LC_T ADD CONSTRAINT LC_CK CHECK (A > 0) -- ck\n;\n"
     "CREATE VIEW LC_V AS SELECT A FROM LC_T -- v\n;\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE LC_P (X INTEGER = 1 -- px\n, Y INTEGER DEFAULT 2 -- py\n) AS BEGIN END -- pend\n^\n"
     "CREATE TRIGGER LC_TR FOR LC_T BEFORE INSERT AS BEGIN END -- tend\n^\n"
     "CREATE FUNCTION LC_F (X INTEGER = 3 -- fx\n) RETURNS INTEGER AS BEGIN RETURN X; END -- fend\n^\n"
     "CREATE PACKAGE LC_PK AS BEGIN PROCEDURE Q (Z INTEGER = 4 -- kz\n); END -- khead\n^\n"
     "CREATE PACKAGE BODY LC_PK AS BEGIN PROCEDURE Q (Z INTEGER) AS BEGIN END END -- kbody\n^\n"
     "SET TERM ; ^\n"
     "INSERT INTO LC_T (A, C, D) VALUES (1, 1, 1);\n"},
    // A quote in a comment and a q-string must not make the scanner lose track of the literals.
    {"tabs inside the literals of routines and triggers",
     "CREATE TABLE TB (ID INT, S VARCHAR(20));\n"
     "SET TERM ^ ;\n"
     "CREATE PROCEDURE PR_TAB RETURNS (R VARCHAR(20), Q VARCHAR(20)) AS\nBEGIN\n"
     "\t-- it's a comment\n\tR = 'a\tb';\n\tQ = q'{it's\t}';\n\tSUSPEND;\nEND^\n"
     "CREATE TRIGGER TB_BI FOR TB BEFORE INSERT AS\nBEGIN\n\t/* don't */ NEW.S = 'c\td';\nEND^\n"
     "SET TERM ; ^\n",
     "SELECT R || '|' || Q || '|' || (SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TB_BI' "
     "AND RDB$TRIGGER_SOURCE CONTAINING 'c' || ASCII_CHAR(9) || 'd') FROM PR_TAB"},
};

TEST_F(ExtractRebuild, SchemasOfTheServersOwnTestsRebuild) {
  std::string schemas;
  std::string probe;
  for (const CorpusSchema& schema : kCorpusSchemas) {
    schemas += "/* " + std::string(schema.name) + " */\n" + schema.schema;
    probe = *schema.probe != '\0' ? schema.probe : probe;
  }
  BuildSource(3, schemas, "NONE", "UTF8");
  // Tabs outside the literals of these two become blanks, as the extract is asked by default.
  ExpectRebuilds("SuppressComments", probe, {"PR_TAB", "TB_BI"});
  // The invalid package body was not written as a statement, but kept.
  const std::string script = Extract("SuppressComments", (folder_.path() / "again.fdb").string());
  EXPECT_NE(script.find("-- The body of package OB_PK is older than its header"), std::string::npos)
      << script;
  EXPECT_NE(script.find("-- CREATE PACKAGE BODY OB_PK\r\n-- AS\r\n"), std::string::npos) << script;
}

}  // namespace
}  // namespace qvs
