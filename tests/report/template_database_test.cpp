/*
 * Runs whole templates against a temporary database that they open through their own database
 * components. Each test sets engine parameters, loads template text and compares the printed
 * lines, so the path covered goes from XML through connection, query parameters and master-detail
 * bands to page text. Others cover who supplies the connection settings, how a login is asked for,
 * and which faults in databases and queries are reported. The engine is shared within a test, so
 * parameters and the login handler set earlier still matter to later calls.
 */
#include <gtest/gtest.h>

#include "fb/error.h"
#include "page_lines.h"
#include "report/database_component.h"
#include "report/engine.h"
#include "report/template_xml.h"
#include "temp_database.h"

namespace report {
namespace {

using testing::PageLines;

// Documents and their lines in a database the templates below reach through their own components.
class TemplateDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Execute({
        "CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, NUM VARCHAR(20), DOC_DAY DATE, CLIENT "
        "VARCHAR(60))",
        "CREATE TABLE LINES (DOC_ID INTEGER, NAME VARCHAR(60), QTY INTEGER)",
    });
    // The rows go in after a separate call for the tables, because Firebird can use a new table in
    // an INSERT only once its creation is committed.
    db_.Execute({
        "INSERT INTO DOCS VALUES (1, 'A-1', '2026-12-01', 'Оптовик')",
        "INSERT INTO DOCS VALUES (2, 'A-2', '2026-12-05', 'Роздріб')",
        "INSERT INTO DOCS VALUES (3, 'A-3', '2026-12-09', 'Оптовик')",
        "INSERT INTO LINES VALUES (1, 'Кава', 2)",
        "INSERT INTO LINES VALUES (1, 'Чай', 1)",
        "INSERT INTO LINES VALUES (2, 'Цукор', 10)",
        "INSERT INTO LINES VALUES (3, 'Кава', 4)",
    });
  }

  // A template with one database whose attributes are given, and a master-detail pair of queries.
  std::string Template(const std::string& database_attributes, const std::string& params = {}) const {
    // Docs names no database and Lines writes "shop" for "Shop"; both must resolve to the single
    // component. DOC_ID has no param element in its query: the detail band supplies it from the
    // current Docs row, which is what ties the lines to their document.
    return R"(<report version="1">
      <database name="Shop" )" +
           database_attributes + R"(>)" + params + R"(</database>
      <query name="Docs">
        <sql>SELECT ID, NUM, CLIENT FROM DOCS WHERE DOC_DAY >= :FROM_DAY AND ID != :SKIP_ID ORDER BY ID</sql>
        <param name="FROM_DAY" type="date" expression="FromDay"/>
        <param name="SKIP_ID" expression="SkipId"/>
      </query>
      <query name="Lines" database="shop">
        <sql>SELECT NAME, QTY FROM LINES WHERE DOC_ID = :DOC_ID ORDER BY NAME</sql>
      </query>
      <page>
        <band type="master" name="M" dataset="Docs" height="6"><text left="0" top="0" width="190" height="6">[Docs.NUM] [Docs.CLIENT]</text></band>
        <band type="detail" dataset="Lines" master="M" height="6"><param name="DOC_ID" expression="Docs.ID"/>
          <text left="0" top="0" width="190" height="6">- [Lines.NAME] [Lines.QTY]</text></band>
      </page></report>)";
  }

  // Prepares the report and joins the text lines of its pages in page order. Connecting happens
  // inside Prepare, so connection and login errors come out of this call.
  std::vector<std::string> Lines(const report::Template& t) {
    const PreparedReport report = engine_.Prepare(t);
    std::vector<std::string> lines;
    for (const PreparedPage& page : report.pages) {
      for (std::string& line : PageLines(page)) {
        lines.push_back(std::move(line));
      }
    }
    return lines;
  }

  testsupport::TempDatabase db_;
  FunctionRegistry functions_;
  FixedPitchMeasurer measurer_;
  // Must stay below the functions and the measurer, since members are initialised in declaration
  // order and the engine is built from both. It is also destroyed before the database.
  ReportEngine engine_{functions_, measurer_};
};

// The names are given as "fromday" and "SKIPID" while the template writes FromDay and SkipId, so
// the lookup must ignore case. From 2 December on there are documents 2 and 3; skipping 3 leaves
// only A-2 with its one line.
TEST_F(TemplateDatabaseTest, QueriesOfTheTemplateReadTheirOwnDatabaseWithTypedParameters) {
  // A date reaches the server as a date; an integer as its text, which the server converts.
  engine_.SetParameters({{"fromday", Value(DateTime{base::EncodeDate(2026, 12, 2)})}, {"SKIPID", Value(3)}});
  const std::string own = "database-name=\"" + db_.path() + "\"";
  EXPECT_EQ(Lines(LoadTemplate(Template(own, "<params>user_name=SYSDBA\nlc_ctype=UTF8</params>"))),
            (std::vector<std::string>{"A-2 Роздріб", "- Цукор 10"}));

  // A null parameter stays null: no row passes DAY >= NULL.
  engine_.SetParameters({{"FromDay", Value()}, {"SkipId", Value(0)}});
  // SkipId 0 matches no document, so the null date alone empties the report. Without a master row
  // the detail band prints nothing either.
  EXPECT_TRUE(Lines(LoadTemplate(Template(own))).empty());

  // Text the server converts to a date works as well.
  engine_.SetParameters({{"FromDay", Value("2026-12-05")}, {"SkipId", Value(0)}});
  // The comparison includes the day itself, so A-2 of 5 December is printed along with A-3.
  EXPECT_EQ(Lines(LoadTemplate(Template(own))),
            (std::vector<std::string>{"A-2 Роздріб", "- Цукор 10", "A-3 Оптовик", "- Кава 4"}));
}

TEST_F(TemplateDatabaseTest, AutoFillTakesTheCallersConnectionUnlessTheDatabaseConnectsByItself) {
  engine_.SetParameters({{"FromDay", Value("2026-12-09")}, {"SkipId", Value(0)}});
  const ConnectionSettings caller{db_.path(), "", 0, {"user_name=SYSDBA", "lc_ctype=UTF8"}};

  // The path in the template cannot be opened, so a report that prints proves the caller's
  // settings replaced it.
  report::Template filled =
      LoadTemplate(Template("database-name=\"/nowhere/x.fdb\" auto-fill-params=\"true\""));
  AutoFillDatabases(filled, caller);
  EXPECT_EQ(filled.databases[0].database_name, db_.path());
  // The template text names no dialect, yet the filled component must end up with 3.
  EXPECT_EQ(filled.databases[0].sql_dialect, 3);
  EXPECT_EQ(filled.databases[0].params, caller.params);
  EXPECT_EQ(Lines(filled), (std::vector<std::string>{"A-3 Оптовик", "- Кава 4"}));

  // Two ways to keep the template's own settings: auto-fill is not requested, or it is requested
  // but the component is marked as connected.
  for (const char* attributes :
       {"database-name=\"/nowhere/x.fdb\"",
        "database-name=\"/nowhere/x.fdb\" auto-fill-params=\"true\" connected=\"true\""}) {
    report::Template kept = LoadTemplate(Template(attributes));
    AutoFillDatabases(kept, caller);
    EXPECT_EQ(kept.databases[0].database_name, "/nowhere/x.fdb") << attributes;
    // The name check alone would not show which connection is used; the throw proves the engine
    // really tries the unreachable path.
    EXPECT_THROW(Lines(kept), fb::Error) << attributes;
  }
}

TEST_F(TemplateDatabaseTest, ALoginAskedForReplacesOnlyUserAndPassword) {
  DatabaseComponent database;
  // The old login is spelled in two other ways, in upper case and with the isc_dpb_ prefix, and
  // both entries must go. The character set stays, and the new user and password are appended
  // after it.
  database.params = {"USER_NAME=guest", "lc_ctype=UTF8", "isc_dpb_password=old"};
  SetLogin(database, "SYSDBA", "masterkey");
  EXPECT_EQ(database.params,
            (std::vector<std::string>{"lc_ctype=UTF8", "user_name=SYSDBA", "password=masterkey"}));

  engine_.SetParameters({{"FromDay", Value("2026-12-09")}, {"SkipId", Value(0)}});
  const report::Template t = LoadTemplate(Template(
      "database-name=\"" + db_.path() + "\" login-prompt=\"true\"", "<params>user_name=SYSDBA</params>"));
  std::string asked_user;
  // The handler gets the user from the template's params as a starting value. Returning false
  // cancels the login, which must surface as a ReportError instead of an attempt to connect.
  engine_.SetLoginHandler([&](const std::string& name, std::string& user, std::string&) {
    EXPECT_EQ(name, db_.path());
    asked_user = user;
    return false;
  });
  try {
    // Only the exception matters here, so the returned lines are dropped.
    Lines(t);
    ADD_FAILURE() << "a cancelled login connected";
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "the login to database 'Shop' was cancelled");
  }
  // Shows that the handler was called and saw the user from the template.
  EXPECT_EQ(asked_user, "SYSDBA");
  // The user argument is left alone, so the SYSDBA offered to the handler stays in force.
  engine_.SetLoginHandler([](const std::string&, std::string&, std::string& password) {
    password = "any";  // the embedded engine takes any password
    return true;
  });
  // One line for document A-3 and one for its single detail row.
  EXPECT_EQ(Lines(t).size(), 2u);
}

// The same loaded template is prepared twice, so the difference in output comes from the parameter
// alone. CUSTOMER hides the variable Customer although the case differs.
TEST_F(TemplateDatabaseTest, ParametersAreFoundInAnyCaseAndHideVariables) {
  const report::Template t =
      LoadTemplate(R"(<report version="1"><variable name="Customer" expression="'template'"/>
      <page><band type="title" height="6"><text left="0" top="0" width="190" height="6">[Customer]</text></band></page></report>)");
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"template"}));
  engine_.SetParameters({{"CUSTOMER", Value("Оптовик")}});
  EXPECT_EQ(Lines(t), (std::vector<std::string>{"Оптовик"}));
}

TEST_F(TemplateDatabaseTest, FaultsOfTheDataPartFailBeforeAnyRowIsRead) {
  // This page has no data band, so the faults must be found even in queries that nothing on the
  // page reads.
  const std::string page = R"(<page><band type="title" height="6"/></page>)";
  struct Case {
    std::string components;
    const char* message;
  };
  // Names are compared without case, so "D" and "d" clash, as do "Q" and "q". In the cyclic case Q
  // takes its parameter from R.X and R takes its own from Q.X, so neither could be opened first.
  const Case cases[] = {
      {"<query name=\"Q\"><sql>SELECT 1 FROM RDB$DATABASE</sql></query>", "has no <database>"},
      {"<database name=\"D\"/><query name=\"Q\" database=\"E\"><sql>SELECT 1 FROM RDB$DATABASE</sql></query>",
       "unknown database 'E'"},
      {"<database name=\"D\"/><database name=\"d\"/>", "database 'd': the name is used twice"},
      {"<database name=\"D\"/><query name=\"Q\"><sql>SELECT 1 FROM RDB$DATABASE</sql></query>"
       "<query name=\"q\"><sql>SELECT 1 FROM RDB$DATABASE</sql></query>",
       "the name is used twice"},
      {"<database name=\"D\"/><query name=\"Q\"><sql>SELECT :P FROM RDB$DATABASE</sql>"
       "<param name=\"P\" expression=\"R.X\"/></query>"
       "<query name=\"R\"><sql>SELECT :P AS X FROM RDB$DATABASE</sql><param name=\"P\" "
       "expression=\"Q.X\"/></query>",
       "its parameters read the query itself"},
      {"<database name=\"D\"/><query name=\"Q\"><sql>SELECT 1 FROM RDB$DATABASE</sql>"
       "<param name=\"P\" expression=\"Nobody\"/></query>",
       "unknown variable 'Nobody'"},
      // Nothing connects for these, so the database needs no name to fail.
      {"<database name=\"D\" connected=\"true\"/>", "database 'D' has no database-name"},
  };
  for (const Case& c : cases) {
    try {
      // Loading and preparing share one try block, so a case passes whichever of the two reports
      // the fault.
      engine_.Prepare(LoadTemplate("<report version=\"1\">" + c.components + page + "</report>"));
      ADD_FAILURE() << c.message;
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }

  // A declared parameter that the SQL does not have is named.
  const std::string own = "<database name=\"D\" database-name=\"" + db_.path() + "\"/>";
  // Unlike the table above, this case names a real database file and has a band that reads the
  // query.
  try {
    engine_.Prepare(LoadTemplate("<report version=\"1\">" + own +
                                 "<query name=\"Q\"><sql>SELECT 1 AS X FROM RDB$DATABASE</sql>"
                                 "<param name=\"TYPO\" expression=\"1\"/></query>"
                                 "<page><band type=\"master\" dataset=\"Q\" height=\"6\"/></page></report>"));
    ADD_FAILURE() << "an unknown parameter was accepted";
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "query 'Q' has no parameter 'TYPO' in its SQL");
  }
}

}  // namespace
}  // namespace report
