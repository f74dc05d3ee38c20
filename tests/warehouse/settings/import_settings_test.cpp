// The YAML colouring and the import settings editor, and a supplier's price file imported into a
// price list through the import service's fake.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include <gtest/gtest.h>

#include "base/text/line_ends.h"
#include "common/core/text/yaml_highlight.h"
#include "common/ui/documents/import_settings_dialog.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/code_editor.h"
#include "program_window_test.h"
#include "sim_fixture.h"
#include "warehouse/documents/order_windows.h"
#include "warehouse/documents/outgoing_documents.h"
#include "warehouse/documents/price_list_window.h"
#include "warehouse/documents/sales_check_window.h"
#include "warehouse/documents/stock_count_window.h"
#include "warehouse/documents/transfer_window.h"
#include "warehouse/shell/tarvo_window_factories.h"

namespace warehouse {
namespace {

using common::TYamlToken;
using common::TYamlTokenKind;
using K = TYamlTokenKind;

// Each expected token is kind, start and length, and together they cover the line without gaps. In
// the first case the key starts at 4 and runs 11 characters, so its colon sits at 15, the blank at
// 16 and the value at 17. A scalar counts as a number or a boolean only when the whole of it reads
// as one: 12e3 is a number, while 12a and TRUEX stay plain values.
TEST(YamlHighlightTest, LinesAreColouredByTheirKeyColon) {
  const struct {
    const char* line;
    std::vector<TYamlToken> tokens;
  } kCases[] = {
      {"  - group_field: category",
       {{K::kSpace, 0, 2},
        {K::kSymbol, 2, 1},
        {K::kSpace, 3, 1},
        {K::kKey, 4, 11},
        {K::kSymbol, 15, 1},
        {K::kSpace, 16, 1},
        {K::kValue, 17, 8}}},
      // The colon inside the quoted key is not the key's.
      {"\"a:b\": x", {{K::kString, 0, 5}, {K::kSymbol, 5, 1}, {K::kSpace, 6, 1}, {K::kValue, 7, 1}}},
      {"max_rows: 12e3", {{K::kKey, 0, 8}, {K::kSymbol, 8, 1}, {K::kSpace, 9, 1}, {K::kNumber, 10, 4}}},
      {"max_rows: 12a", {{K::kKey, 0, 8}, {K::kSymbol, 8, 1}, {K::kSpace, 9, 1}, {K::kValue, 10, 3}}},
      {"enabled: TRUEX", {{K::kKey, 0, 7}, {K::kSymbol, 7, 1}, {K::kSpace, 8, 1}, {K::kValue, 9, 5}}},
      {"enabled: true # on",
       {{K::kKey, 0, 7},
        {K::kSymbol, 7, 1},
        {K::kSpace, 8, 1},
        {K::kBoolNull, 9, 4},
        {K::kSpace, 13, 1},
        {K::kComment, 14, 4}}},
      {"name: 'it''s'", {{K::kKey, 0, 4}, {K::kSymbol, 4, 1}, {K::kSpace, 5, 1}, {K::kString, 6, 7}}},
      {"---", {{K::kDirective, 0, 3}}},
      {"...", {{K::kDirective, 0, 3}}},
      {"base: &common", {{K::kKey, 0, 4}, {K::kSymbol, 4, 1}, {K::kSpace, 5, 1}, {K::kAnchor, 6, 7}}},
      {"# Import configuration", {{K::kComment, 0, 22}}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(common::YamlLineTokens(c.line), c.tokens) << c.line;
  }
}

// The caret column is the gap before the character with that index. In the first line the colon is
// at 15 and the blank at 16, so a caret at 17 stands where the value begins and yields the key,
// while 16 is still before the blank.
TEST(YamlHighlightTest, CaretKeysColoursAndEscapes) {
  EXPECT_EQ(common::YamlCaretKey("  - group_field: cat", 17), "group_field");
  EXPECT_EQ(common::YamlCaretKey("  - group_field: cat", 16), "") << "the caret before the blank";
  EXPECT_EQ(common::YamlCaretKey("'a: b': x", 8), "'a: b'");
  EXPECT_EQ(common::YamlCaretKey("# key: x", 8), "");
  // The indentation and the key survive and the text after the colon is exchanged; a line without
  // a key colon comes back unchanged.
  EXPECT_EQ(common::ReplaceYamlValue("    bg_color: FFE670", "92D050"), "    bg_color: 92D050");
  EXPECT_EQ(common::ReplaceYamlValue("no value here", "x"), "no value here");
  // Hex pairs give the channels: 92 is 146, D0 is 208 and 50 is 80. The blank after the value does
  // not spoil the match, but five digits further down are no colour.
  const auto colour = common::YamlLineColour("    bg_color: 92D050 ");
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->red, 146);
  EXPECT_EQ(colour->green, 208);
  EXPECT_EQ(colour->blue, 80);
  EXPECT_FALSE(common::YamlLineColour("bg_color: 92D05"));
  EXPECT_EQ(common::HexColour({255, 230, 112}), "FFE670");
  EXPECT_EQ(common::DecodeConfigEscapes("\\u0041\\x\\n\\\"\\\\"), "A\\x\n\"\\");
  // D83D and DE00 are a surrogate pair that must be joined into U+1F600 before it is written as
  // four UTF-8 bytes; the eight-digit form gives the same character.
  EXPECT_EQ(common::DecodeConfigEscapes("\\uD83D\\uDE00 \\U0001F600"), "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80");
  EXPECT_EQ(common::DecodeConfigEscapes("end\\"), "end\\");
  // A lone LF and a lone CR both become CR LF, and a pair that is already whole is not doubled.
  EXPECT_EQ(base::WithCrLf("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
}

// Runs the program window against a simulated import service. The simulator is a member, so its
// process exists before SetUp runs and its address can be written into the shop's settings.
class ImportSettingsTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    // User 3 with rights 2; the id comes back as the operator of the upload.
    main_->SetUser(3, 2);
  }
  // Adds a strovan section to the host's YAML block. The text is appended to what the block
  // already holds, ascii_char(10) supplies the line ends, and the two leading blanks nest enabled
  // and url under strovan.
  void PrepareShop() override {
    const std::string url = sim_.url();
    Execute(
        "update s_blockyaml set block_content = block_content || ascii_char(10) || 'strovan:' || "
        "ascii_char(10) || '  enabled: true' || ascii_char(10) || '  url: " +
        url + "' where block_type = 'host' and block_name = '192.168.1.21'");
    // The token row carries the same address as the YAML block, so both point at the simulator.
    Execute("insert into s_tokens (user_id, service_name, service_url, token) values (-1, 'strovan', '" +
            url + "', 'strovan-token')");
  }
  // Commits in a transaction of its own, so that the program's other transactions can see the
  // change.
  void Execute(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  // Answers the settings editor once it is shown.
  void AnswerEditor(const std::function<void(common::TdlgImportSettings&)>& answer) {
    // The zero timer fires when an event loop next runs, which is the modal dialog's own loop.
    // Call this before the action that opens the dialog, since that action does not return until
    // the dialog closes. The answer is captured by copy because the caller's temporary is gone by
    // then.
    QTimer::singleShot(0, [answer] {
      auto* dialog = qobject_cast<common::TdlgImportSettings*>(QApplication::activeModalWidget());
      // A failed assertion leaves this lambda, not the test that queued it.
      ASSERT_NE(dialog, nullptr);
      answer(*dialog);
    });
  }

  kelvarn_test::SimProcess sim_{STROVAN_SIM_PROGRAM, {}};
};

TEST_F(ImportSettingsTest, TheEditorProposesValuesPicksColoursAndKeepsCrLf) {
  common::TdlgImportSettings dialog(main_.get());
  dialog.SetConfigString(
      QStringLiteral("hierarchy_rules:\n  - group_field: \n    bg_color: 92D050\nname: \\u0041"));
  EXPECT_EQ(dialog.ConfigString(),
            QStringLiteral("hierarchy_rules:\r\n  - group_field: \r\n    bg_color: 92D050\r\nname: A"));
  // Lines and columns count from 0. The second line is 17 characters long with its trailing blank,
  // so the caret stands at the empty value.
  dialog.edtConfig()->setCursorPosition(1, 17);
  EXPECT_TRUE(dialog.CompletionExecute());
  EXPECT_EQ(dialog.CurrentKey(), QStringLiteral("group_field"));
  EXPECT_EQ(dialog.CompletionValues(dialog.CurrentKey()),
            (QStringList{QStringLiteral("category"), QStringLiteral("brand"), QStringLiteral("subcategory"),
                         QStringLiteral("supplier")}));
  dialog.ChooseProposal(QStringLiteral("brand"));
  EXPECT_EQ(dialog.edtConfig()->text(1), QStringLiteral("  - group_field: brand\r\n"));

  // The colour value starts at column 14, so the caret is inside it, after the first digit.
  dialog.edtConfig()->setCursorPosition(2, 15);
  // The colour must be queued before completion asks for it. 255, 230, 112 is written back as
  // FFE670.
  prompter_->Queue(std::optional<QColor>(QColor(255, 230, 112)));
  EXPECT_FALSE(dialog.CompletionExecute()) << "a colour shows no list";
  EXPECT_EQ(dialog.edtConfig()->text(2), QStringLiteral("    bg_color: FFE670\r\n"));
}

TEST_F(ImportSettingsTest, APriceFileIsImportedWithTheSettingsEditedForItsSupplier) {
  auto* window = static_cast<common::TfrmParentDoc*>(CreateStockDocWindow("TfrmDIPrices"));
  main_->MdiArea()->AddChild(window);
  // The chosen supplier, 11, later appears as block_param of the stored settings and as
  // ext_contragent of the upload.
  ASSERT_TRUE(window->fdsContragents().Locate("ID", 11));

  // The supplier's own configuration, edited from the counterparties' menu.
  QAction* edit = window->edbContragents()->findChild<QAction*>(QStringLiteral("mniEditImportSettings"));
  ASSERT_NE(edit, nullptr);
  // Queued ahead of the trigger below, which blocks while the editor is open.
  AnswerEditor([](common::TdlgImportSettings& editor) {
    editor.SetConfigString(QStringLiteral("columns:\n  code: 1\n  name: 2\n  price: 4\n"));
    editor.btnOK()->click();
  });
  edit->trigger();
  // Id and content come back as one string. The id is a number, so the first bar is the separator
  // even if the content held another.
  const auto stored = Rows(
      "select id || '|' || block_content from s_blockyaml where block_type = 'import' and block_name = '18' "
      "and block_param = '11'");
  ASSERT_EQ(stored.size(), 1u);
  const std::string block_id = stored.front().substr(0, stored.front().find('|'));
  EXPECT_EQ(stored.front().substr(block_id.size() + 1),
            "columns:\r\n  code: 1\r\n  name: 2\r\n  price: 4\r\n");

  const auto file = shop_.folder() / "Прайс Бакалія.csv";
  // The price is the fourth column, as the edited configuration says; the quantity in the third is
  // not mapped.
  std::ofstream(file) << "code;name;qty;price\r\n4820001;Гречка;10;42.50\r\n";
  // Answers are used in the order queued: first the path of the file, then OK for the closing
  // message.
  prompter_->Queue(std::optional<QString>(QString::fromStdString(file.string())));
  prompter_->Queue(gui::Answer::kOk);
  window->ImportDocument();
  // The file has one data row, so the 3 is not a count of its lines but what the simulated service
  // reports.
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Імпорт завершено. Завантажено: 3, пропущено: 0."));
  const nlohmann::json log = kelvarn_test::SimControl(sim_.url(), "/sim/log");
  nlohmann::json upload;
  for (const nlohmann::json& entry : log) {
    EXPECT_NE(entry["call"], "analyse") << "a stored configuration needs no analysis";
    if (entry["call"] == "upload") {
      upload = entry;
    }
  }
  // Stops here if nothing was uploaded, before the fields are read from an empty value.
  ASSERT_FALSE(upload.is_null());
  EXPECT_EQ(upload["kind"], "pricelists");
  EXPECT_EQ(upload["parts"]["block_id"], block_id);
  EXPECT_EQ(upload["parts"]["ext_contragent"], "11");
  EXPECT_EQ(upload["parts"]["operator"], "3");
  EXPECT_EQ(upload["parts"]["file"]["filename"], "Прайс Бакалія.csv");
  EXPECT_EQ(upload["parts"]["file"]["content_type"], "text/csv");
}

}  // namespace
}  // namespace warehouse
