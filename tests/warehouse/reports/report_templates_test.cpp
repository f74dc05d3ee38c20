/*
 * Exercises moving report templates between the S_REPORTS table and .fr3 files in a temporary
 * folder, against a shop database of its own. Rows are put in and committed by the fixture, the
 * functions under test export or import them, and the outcome is read back from the files or the
 * table. The reading back uses a transaction separate from the import's, so the expectations hold
 * only when the import commits its own work.
 */
#include "warehouse/reports/report_templates.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "fb/statement.h"
#include "shop_database.h"

namespace warehouse {
namespace {

constexpr const char* kTemplate = "<report version=\"1\"><page/></report>\n";

// Binary mode keeps the bytes as stored, so the comparison with a template body is exact, its
// final newline included. A file that can't be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is complete on disk before an import reads it.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(TemplateFileNameTest, KeepsTheNameInsideTheFolder) {
  // Slashes, backslashes and control characters go, and so does each pair of dots, while a single
  // dot stays. "...x" loses one pair and keeps ".x"; "...." loses two pairs, and a name left empty
  // becomes "_".
  const std::pair<const char*, const char*> cases[] = {
      {"Накладна", "Накладна"},
      {"../../etc/passwd", "etcpasswd"},
      {"a\\..\\b", "ab"},
      {"....", "_"},
      {"...x", ".x"},
      {"tab\there\nnew", "tabherenew"},
      {"", "_"},
      {"/", "_"},
      {"Рахунок v1.2", "Рахунок v1.2"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(TemplateFileName(name), expected) << name;
  }
}

class ReportTemplatesTest : public ::testing::Test {
 protected:
  // Commits before returning, so that transactions started later see the row.
  int AddTemplate(const std::string& name, int doc_type, const std::string& body) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement insert(write,
                         "INSERT INTO S_REPORTS (REPORT_NAME, REPORT_DOC, REPORT_BODY) VALUES (:N, :D, :B) "
                         "RETURNING ID");
    insert.SetParam("N", name);
    insert.SetParam("D", doc_type);
    insert.SetParam("B", body);
    insert.Execute();
    const int id = static_cast<int>(insert.Get(0).AsInt64());
    write.Commit();
    return id;
  }
  // Gives every row of the name as type and body, so an import that added a second row instead of
  // updating the first fails the comparison.
  std::vector<std::pair<int, std::string>> Rows(const std::string& name) {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement select(read, "SELECT REPORT_DOC, REPORT_BODY FROM S_REPORTS WHERE REPORT_NAME = :N");
    select.SetParam("N", name);
    select.Execute();
    std::vector<std::pair<int, std::string>> rows;
    while (select.Fetch()) {
      rows.emplace_back(static_cast<int>(select.Get(0).AsInt64()), select.OpenBlob(1).ReadAll());
    }
    return rows;
  }

  // Must stay declared before db_, whose initialiser attaches through it; destruction runs in
  // reverse, so the attachment goes first.
  testsupport::ShopDatabase shop_;
  testsupport::TempDir folder_;
  fb::Attachment db_ = shop_.Attach();
};

TEST_F(ReportTemplatesTest, ExportAndImportRoundTrip) {
  {
    // Only this test's templates, not the demo's.
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate("DELETE FROM S_REPORTS");
    write.Commit();
  }
  const std::string body = std::string(kTemplate) + "<!-- Прихідна -->\n";
  AddTemplate("Прихідна накладна", 1, body);
  AddTemplate("../Чек", 3, kTemplate);
  {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    const auto templates = ReadReportTemplates(read);
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0].name, "Прихідна накладна");
    EXPECT_EQ(templates[1].doc_type, 3);
    // The third name has no row: it is passed over without an error, and two paths come back for
    // three names.
    const auto written =
        ExportReportTemplates(read, {"Прихідна накладна", "../Чек", "Немає такого"}, folder_.path());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], folder_.path() / "Прихідна накладна.fr3");
    // The name's "../" does not leave the folder.
    EXPECT_EQ(written[1], folder_.path() / "Чек.fr3");
    EXPECT_EQ(ReadFile(written[0]), body);
  }

  // Changed and imported again: the row keeps its type and takes the new body.
  const std::string changed = std::string(kTemplate) + "<!-- змінено -->\n";
  WriteFile(folder_.path() / "Прихідна накладна.fr3", changed);
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  // The row is found by the file's name without its extension. The type 7 passed here loses to the
  // stored 1.
  ImportReportTemplate(write, folder_.path() / "Прихідна накладна.fr3", 7, {});
  EXPECT_EQ(Rows("Прихідна накладна"), (std::vector<std::pair<int, std::string>>{{1, changed}}));

  // A new name: inserted with the active window's type, or 0 without one.
  WriteFile(folder_.path() / "Новий.fr3", kTemplate);
  ImportReportTemplate(write, folder_.path() / "Новий.fr3", 7, {});
  EXPECT_EQ(Rows("Новий"), (std::vector<std::pair<int, std::string>>{{7, kTemplate}}));
  WriteFile(folder_.path() / "Без типу.fr3", kTemplate);
  ImportReportTemplate(write, folder_.path() / "Без типу.fr3", std::nullopt, {});
  EXPECT_EQ(Rows("Без типу").at(0).first, 0);
  // A row without a type takes the active window's on the next import.
  ImportReportTemplate(write, folder_.path() / "Без типу.fr3", 9, {});
  EXPECT_EQ(Rows("Без типу").at(0).first, 9);

  // A template that picks a connection of its own is stored only when the user keeps it.
  const std::string own =
      "<report version=\"1\"><database name=\"Shop\" database-name=\"other:/shop.fdb\" "
      "client-library=\"/tmp/libx.so\" login-prompt=\"true\"/><page/></report>\n";
  WriteFile(folder_.path() / "Чужа база.fr3", own);
  std::vector<std::string> named;
  // Makes a callback that notes each reported attribute and gives a fixed answer. It takes keep by
  // value because it outlives the call that made it, and named by reference so the test can read
  // it.
  const auto answer = [&named](bool keep) {
    return [&named, keep](const std::vector<report::OwnConnectionAttribute>& attributes) {
      for (const auto& attribute : attributes) {
        named.push_back(attribute.database + " " + attribute.attribute);
      }
      return keep;
    };
  };
  EXPECT_FALSE(ImportReportTemplate(write, folder_.path() / "Чужа база.fr3", 7, answer(false)));
  EXPECT_TRUE(Rows("Чужа база").empty());
  // Checked before the second import, whose callback appends to the same list. The attributes are
  // expected in alphabetical order, not in that of the file.
  EXPECT_EQ(named,
            (std::vector<std::string>{"Shop client-library", "Shop database-name", "Shop login-prompt"}));
  EXPECT_TRUE(ImportReportTemplate(write, folder_.path() / "Чужа база.fr3", 7, answer(true)));
  EXPECT_EQ(Rows("Чужа база"), (std::vector<std::pair<int, std::string>>{{7, own}}));
}

TEST_F(ReportTemplatesTest, ABrokenFileChangesNothing) {
  AddTemplate("Чек", 3, kTemplate);
  // Both elements are left unclosed, so the text is not well-formed XML.
  WriteFile(folder_.path() / "Чек.fr3", "<report version=\"1\"><page>");
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  EXPECT_THROW(ImportReportTemplate(write, folder_.path() / "Чек.fr3", 3, {}), std::runtime_error);
  EXPECT_THROW(ImportReportTemplate(write, folder_.path() / "missing.fr3", 3, {}), std::runtime_error);
  // The stored body and type survive both failures, the malformed file and the absent one.
  EXPECT_EQ(Rows("Чек"), (std::vector<std::pair<int, std::string>>{{3, kTemplate}}));
}

}  // namespace
}  // namespace warehouse
