/*
 * Runs qvsc_BuildCube from script blocks on the demo shop database and checks the result against
 * sums the server computes itself. A test composes a block text, RunBound prepares it, binds the
 * fixture's attachment and transaction and executes it, and the outcome arrives in rows_ and
 * errors_, which BlockTest supplies. The first test reads the cube back from the XML file and from
 * the workbook. The second drives failing calls, then a call with no connection bound, and looks
 * at what the block leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "block_fixture.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// The demo shop's sales with their goods groups; ? is the document type of a sale.
constexpr const char* kSalesSql =
    "SELECT G.NAME AS GROUP_NAME, M.DOC_DATE AS SALE_DATE, CAST(M.AMOUNT * M.SLL_PRICE AS NUMERIC(18, 2)) AS "
    "SUMMA "
    "FROM M_TOVAR M JOIN C_GROUPTOVAR CG ON CG.TOVAR_ID = M.TOVAR_ID JOIN R_GROUPS G ON G.ID = CG.GROUP_ID "
    "WHERE M.DOC_TYPE = ?";

// Decimal text without the zeros a NUMERIC column pads with.
std::string Trimmed(std::string number) {
  // Only a number with a point may lose zeros, or 100 would become 1. The point also stops the
  // loop: 12.50 becomes 12.5, and 120.00 becomes 120. and then loses the point below.
  if (number.find('.') != std::string::npos) {
    while (number.back() == '0') {
      number.pop_back();
    }
    if (number.back() == '.') {
      number.pop_back();
    }
  }
  return number;
}

// Makes a block string literal by doubling each apostrophe, so that SQL and file paths can be
// spliced into the block text: it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? "''" : std::string(1, c);
  }
  return quoted + "'";
}

// Members are destroyed in reverse order, so the transaction goes before the attachment it was
// started on, and the attachment before the shop database.
class BlockCube : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    // The attachment must exist first, because the transaction is constructed from it.
    database_ = std::make_unique<fb::Attachment>(shop_.Attach());
    transaction_ = std::make_unique<fb::Transaction>(*database_);
  }

  // The block is bound after it has prepared and before it executes. A failed ASSERT_TRUE returns
  // from this helper only; the calling test carries on, and its own checks then see a block that
  // never ran.
  void RunBound(const std::string& text) {
    block_.SetText(text);
    block_.Prepare();
    ASSERT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    block_.GetDefaultConnection()->Bind(database_.get(), transaction_.get());
    block_.Execute();
  }

  std::string Path(const std::string& name) const { return (shop_.folder() / name).string(); }

  std::string Output(const std::string& name) const {
    for (const TVar* var : block_.GetOutputVars()) {
      if (var->Name() == name) {
        return var->Value().ToString();
      }
    }
    return "<none>";
  }

  testsupport::ShopDatabase shop_;
  std::unique_ptr<fb::Attachment> database_;
  std::unique_ptr<fb::Transaction> transaction_;
};

TEST_F(BlockCube, SalesByGroupAndMonthAddUpAsTheServerDoesAndLoadAgain) {
  const std::string file = Path("sales.xml");
  // The block builds the cube twice, as XML and as a workbook, passing the query parameter once as
  // an array variable and once through qvsc_Array. It then loads the XML and walks the cells that
  // have a member in both dimensions, skipping totals marked 'all'. A cell carries only member
  // indexes in d1 and d2, so each is looked up as member[@index=...] in its own dimension to get
  // the caption. The lower-case sale_date also shows that field names match without regard to
  // case.
  RunBound(
      "EXECUTE QVSBLOCK RETURNS (GRP VARCHAR(200), MON VARCHAR(20), SUMMA VARCHAR(40))\nAS\n"
      "DECLARE VARIABLE R INTEGER;\nDECLARE VARIABLE OK BOOLEAN;\nDECLARE VARIABLE X VARIANT;\n"
      "DECLARE VARIABLE CELLS VARIANT;\nDECLARE VARIABLE C VARIANT;\nDECLARE VARIABLE I INTEGER;\n"
      "DECLARE VARIABLE D VARIANT;\nDECLARE VARIABLE P VARIANT;\nDECLARE VARIABLE Q VARCHAR(100);\n"
      "BEGIN\n"
      "  Q = '/PivotCube./dimensions/dimension';\n"
      "  D[0] = 'FieldName=GROUP_NAME; Alias=\"Група\"';\n"
      "  D[1] = 'FieldName=sale_date; WrapTo=wtMonths';\n"
      "  P[0] = 3;\n"
      "  R = qvsc_BuildCube(" +
      Quoted(file) + ", " + Quoted(kSalesSql) +
      ", D, 'FieldName=SUMMA', P);\n"
      "  R = qvsc_BuildCube(" +
      Quoted(Path("sales.xlsx")) + ", " + Quoted(kSalesSql) +
      ", D, 'FieldName=SUMMA', qvsc_Array(3));\n"
      "  X = qvsc_msxml_Create();\n"
      "  OK = qvsc_msxml_Load(X, " +
      Quoted(file) +
      ");\n"
      "  CELLS = qvsc_msxml_SelectNodes(X, '/PivotCube./cells/cell[@d1!=''all'' and @d2!=''all'']');\n"
      "  FOR I = 0 TO qvsc_High(CELLS) DO BEGIN\n"
      "    C = CELLS[I];\n"
      "    GRP = qvsc_msxml_GetText(qvsc_msxml_SelectSingleNode(X, Q || '[1]/member[@index=' || "
      "qvsc_msxml_GetAttribute(C, 'd1') || ']'));\n"
      "    MON = qvsc_msxml_GetText(qvsc_msxml_SelectSingleNode(X, Q || '[2]/member[@index=' || "
      "qvsc_msxml_GetAttribute(C, 'd2') || ']'));\n"
      "    SUMMA = qvsc_msxml_GetAttribute(C, 'm1');\n"
      "    SUSPEND;\n"
      "  END\n"
      "END");
  ASSERT_TRUE(errors_.empty()) << errors_[0].message;
  // The server groups the same rows itself, with months written as the cube captions them, such as
  // 2024-03.
  Rows expected = testsupport::QueryRows(
      shop_.path(),
      "SELECT G.NAME, EXTRACT(YEAR FROM M.DOC_DATE) || '-' || LPAD(EXTRACT(MONTH FROM M.DOC_DATE), 2, '0'), "
      "SUM(CAST(M.AMOUNT * M.SLL_PRICE AS NUMERIC(18, 2))) FROM M_TOVAR M "
      "JOIN C_GROUPTOVAR CG ON CG.TOVAR_ID = M.TOVAR_ID JOIN R_GROUPS G ON G.ID = CG.GROUP_ID "
      "WHERE M.DOC_TYPE = 3 GROUP BY 1, 2");
  // Guards against a comparison of empty or nearly empty results, which would prove little.
  ASSERT_GT(expected.size(), 3u);
  for (std::string& row : expected) {
    // The sum is the last column, so the search runs from the right and a bar inside a group name
    // does no harm. Only the sum is trimmed, since the cube's file writes numbers without padding
    // zeros.
    const std::size_t bar = row.rfind('|');
    row = row.substr(0, bar + 1) + Trimmed(row.substr(bar + 1));
  }
  // Neither side promises an order, so both are sorted before they are compared.
  std::sort(expected.begin(), expected.end());
  std::sort(rows_.begin(), rows_.end());
  EXPECT_EQ(rows_, expected);

  // The pivot sheet ends with the grand total, under the months and their total.
  const std::string command =
      std::string("python3 '") + EXPORT_READER + "' xlsx '" + Path("sales.xlsx") + "'";
  std::string json;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    // A read of zero bytes ends the loop. If the reader could not be started, json stays empty and
    // the parse below throws, which fails the test.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
      json.append(buffer, n);
    }
    EXPECT_EQ(pclose(pipe), 0);
  }
  const nlohmann::json sheet = nlohmann::json::parse(json);
  // The join to C_GROUPTOVAR stays although no group is selected: goods in two groups count twice
  // in the cube's rows, so they must count twice here too.
  const Rows total =
      testsupport::QueryRows(shop_.path(),
                             "SELECT SUM(CAST(M.AMOUNT * M.SLL_PRICE AS NUMERIC(18, 2))) FROM M_TOVAR M "
                             "JOIN C_GROUPTOVAR CG ON CG.TOVAR_ID = M.TOVAR_ID WHERE M.DOC_TYPE = 3");
  // Each cell is an array whose element 2 is compared as its content. The row after the header
  // starts with the alias of the first dimension.
  const auto& header = sheet["rows"][0];
  EXPECT_EQ(header.back()[2], "Total");
  EXPECT_EQ(sheet["rows"][1][0][2], "Група");
  const auto& last = sheet["rows"].back();
  EXPECT_EQ(last[0][2], "Total");
  EXPECT_NEAR(std::stod(last.back()[2].get<std::string>()), std::stod(total.at(0)), 1e-6);
}

// Faults of the dimension and measure texts, the fields and the file end the block after the
// statement, whatever TRY part surrounds it; a query that does not prepare is an ordinary error.
TEST_F(BlockCube, FaultsEndTheBlockAndTheResultStaysMinusOne) {
  struct Case {
    std::string dimension;
    std::string sql;
    std::string file;
    const char* error;
    const char* after;
  };
  const std::string sql = Quoted(kSalesSql);
  // A null error marks the case that TRY may catch; the others expect exactly that message,
  // leading blank included.
  const Case cases[] = {
      {"'Alias=X'", sql, Path("c.xml"), "FieldName property is not defined.", "<null>"},
      {"'FieldName=NOPE'", sql, Path("c.xml"), "Field not found: NOPE", "<null>"},
      {"'FieldName=GROUP_NAME'", sql, "/nonexistent-folder/c.xml",
       " Could not write to file /nonexistent-folder/c.xml", "<null>"},
      {"'FieldName=GROUP_NAME'", "'SELECT NOPE FROM RDB$DATABASE'", Path("c.xml"), nullptr, "caught"},
  };
  for (const Case& c : cases) {
    // Both lists grow from run to run on the same fixture, so each case starts them empty.
    errors_.clear();
    rows_.clear();
    RunBound(
        "EXECUTE QVSBLOCK RETURNS (R INTEGER, STEP VARCHAR(20))\nAS\nBEGIN\n  R = 0;\n  TRY\n"
        "    R = qvsc_BuildCube(" +
        Quoted(c.file) + ", " + c.sql + ", " + c.dimension +
        ", 'FieldName=SUMMA', qvsc_Array(3));\n    STEP = 'ran';\n"
        "  EXCEPT\n    STEP = 'caught';\n  END\n  SUSPEND;\nEND");
    // A fault is reported once and not as handled, although TRY surrounds the call. SUSPEND is
    // never reached, so R is read from the variable: it was 0 before the call and is -1 after it.
    if (c.error != nullptr) {
      ASSERT_EQ(errors_.size(), 1u) << c.error;
      EXPECT_EQ(errors_[0].message, c.error);
      EXPECT_FALSE(errors_[0].handled_inside);
      EXPECT_TRUE(rows_.empty()) << "the block went on after " << c.error;
      EXPECT_EQ(Output("R"), "-1") << c.error;
    } else {
      // The ordinary error leaves R at 0, because the assignment never took place, and the block
      // goes on to SUSPEND.
      EXPECT_EQ(rows_, Rows{"0|caught"});
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Path("c.xml")));

  // Without an active connection nothing happens.
  errors_.clear();
  // This run skips RunBound, so nothing is bound after Prepare. The query has no field X, yet no
  // fault ends the block: the row with -1 shows that SUSPEND was reached.
  block_.SetText("EXECUTE QVSBLOCK RETURNS (R INTEGER)\nAS\nBEGIN\n  R = qvsc_BuildCube(" +
                 Quoted(Path("c.xml")) +
                 ", 'SELECT 1 FROM RDB$DATABASE', 'FieldName=X', 'FieldName=X', NULL);\n  SUSPEND;\nEND");
  block_.Prepare();
  rows_.clear();
  block_.Execute();
  EXPECT_EQ(rows_, Rows{"-1"});
  EXPECT_FALSE(std::filesystem::exists(Path("c.xml")));
}

}  // namespace
}  // namespace qvs
