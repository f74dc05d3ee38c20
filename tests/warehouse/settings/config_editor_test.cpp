/*
 * Drives the configuration editor against a test database and checks both what the window shows
 * and what reaches s_blockyaml and s_blockexecs. The fixture builds the dialogs, and Open passes
 * them to the editor with a callback that takes the place of running a dialog, so answer_ plays
 * the user. Questions asked through prompter_ take their answers from a queue, which has to be
 * filled before the call that asks. After each store or delete the tests read the table back with
 * Rows instead of relying on the window alone.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/widgets/code_editor.h"
#include "program_window_test.h"
#include "warehouse/settings/config_editor.h"
#include "warehouse/settings/config_item_dialog.h"

namespace warehouse {
namespace {

// The dialogs are built on main_ and owned here, while the editor gets plain pointers. TearDown
// therefore releases them before the base class tears down the rest.
class ConfigEditorTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    LogIn("admin", "admin-demo");
    new_item_ = std::make_unique<TdlgNewConfigItem>(main_.get());
    search_ = std::make_unique<TdlgTextSearch>(main_.get());
    replace_ = std::make_unique<TdlgTextReplace>(main_.get());
  }
  // Adds the block that the first test can open but not store. Its text has neither the leading
  // --- nor the closing dots, so seeing them in the editor shows that they are added for display.
  void PrepareShop() override {
    Execute(
        "insert into s_blockyaml (id, block_type, block_name, block_param, block_content) values (90, "
        "'app_tarvo', "
        "'default', null, 'Behaviour:\n  screen:\n    Description: Екран\n')");
  }
  void TearDown() override {
    replace_.reset();
    search_.reset();
    new_item_.reset();
    ProgramWindowTest::TearDown();
  }
  // Commits in a transaction of its own, so the change is visible to the transactions that the
  // windows and Rows read with.
  void Execute(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  TfrmConfEditor* Open() {
    // The lambda holds this and looks up answer_ on each call, not a copy made here. A test may
    // therefore assign answer_ after Open, as the tests for new items and for replacing do.
    auto* editor = new TfrmConfEditor({new_item_.get(), search_.get(), replace_.get()},
                                      [this](QDialog& dialog) { return answer_(dialog); });
    main_->MdiArea()->AddChild(editor);
    return editor;
  }
  // An id is unique only within its syntax: 1 names both a settings block and an SQL block in
  // these tests. A failed ASSERT here leaves only this helper, so the test itself would go on with
  // the item chosen before.
  void Choose(TfrmConfEditor& editor, TfrmConfEditor::TItemSyntax syntax, int id) {
    QTreeWidgetItem* item = editor.FindItem(syntax, id);
    ASSERT_NE(item, nullptr);
    editor.trvConfig()->setCurrentItem(item);
  }

  std::unique_ptr<TdlgNewConfigItem> new_item_;
  std::unique_ptr<TdlgTextSearch> search_;
  std::unique_ptr<TdlgTextReplace> replace_;
  // By default a dialog counts as accepted with nothing typed into it.
  std::function<bool(QDialog&)> answer_ = [](QDialog&) { return true; };
};

TEST_F(ConfigEditorTest, ABlockIsStoredInTheLibrarysFormAndAnInvalidOneIsRefusedWithItsLine) {
  TfrmConfEditor* editor = Open();
  ASSERT_EQ(editor->trvConfig()->topLevelItemCount(), 2);
  EXPECT_EQ(editor->trvConfig()->topLevelItem(0)->text(0), QStringLiteral("Параметри"));
  EXPECT_EQ(editor->trvConfig()->topLevelItem(1)->text(0), QStringLiteral("Процедурні блоки"));
  EXPECT_EQ(editor->CurrentItem(), editor->trvConfig()->topLevelItem(0)->child(0))
      << "the first leaf is chosen";

  // The programs' default block is shown and cannot be stored.
  Choose(*editor, TfrmConfEditor::TItemSyntax::kSettings, 90);
  EXPECT_EQ(editor->lblInfo()->text(), QStringLiteral("app_tarvo: default"));
  EXPECT_TRUE(editor->edtConfig()->isReadOnly());
  EXPECT_FALSE(editor->btnSaveToDB()->isEnabled());
  EXPECT_TRUE(editor->edtConfig()->text().startsWith(QStringLiteral("---\n")));
  EXPECT_TRUE(editor->edtConfig()->text().endsWith(QStringLiteral("...")));

  Choose(*editor, TfrmConfEditor::TItemSyntax::kSettings, 1);
  EXPECT_FALSE(editor->edtConfig()->isReadOnly());
  const auto before = Rows("select block_content from s_blockyaml where id = 1");
  editor->edtConfig()->setText(QStringLiteral("---\ncashdesk:\n  id: 1\n  - broken\n..."));
  // The refusal is itself a question to the prompter, so its answer is queued before SaveToDB
  // runs.
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_FALSE(editor->SaveToDB());
  const QString refusal = prompter_->asked().back().question.text;
  EXPECT_TRUE(refusal.startsWith(QStringLiteral("Помилка YamlError при зберіганні конфігурації: ")))
      << refusal.toStdString();
  EXPECT_NE(refusal.indexOf(QStringLiteral("line 4")), -1) << refusal.toStdString();
  EXPECT_EQ(Rows("select block_content from s_blockyaml where id = 1"), before);

  // Comments and odd spacing give way to the library's form; a sequence comes back whole.
  editor->edtConfig()->setText(QStringLiteral(
      "---\n# the front desk\ncashdesk:   {id: 1, storage: 1}\nprinters:\n  - Зал\n  - Склад\n..."));
  EXPECT_TRUE(editor->SaveToDB());
  // The stored text loses the document markers and the indent of the list, while the editor,
  // checked next, shows the same text with the markers put back.
  EXPECT_EQ(Rows("select block_content from s_blockyaml where id = 1"),
            (std::vector<std::string>{"cashdesk: {id: 1, storage: 1}\nprinters:\n- Зал\n- Склад\n"}));
  EXPECT_EQ(editor->edtConfig()->text(),
            QStringLiteral("---\ncashdesk: {id: 1, storage: 1}\nprinters:\n- Зал\n- Склад\n..."));

  // Edits dropped.
  editor->edtConfig()->setText(QStringLiteral("anything: else"));
  // The text comes back from the last successful save, so it holds the storage value stored above.
  editor->CancelChanges();
  EXPECT_NE(editor->edtConfig()->text().indexOf(QStringLiteral("storage: 1")), -1);
}

TEST_F(ConfigEditorTest, ItemsAreAddedDeletedAndSqlBlocksStoredAsTyped) {
  TfrmConfEditor* editor = Open();
  answer_ = [this](QDialog&) {
    new_item_->cmbType()->setCurrentText(QStringLiteral("host"));
    new_item_->cmbName()->setCurrentText(QStringLiteral("192.168.1.40"));
    return true;
  };
  editor->NewItem();
  // Joining a null with || would make the whole row null, so coalesce turns it into a visible
  // mark. The expected <null> shows that an unset parameter is stored as null and not as an empty
  // string.
  EXPECT_EQ(Rows("select block_type || '|' || block_name || '|' || coalesce(block_param, '<null>') || '|' || "
                 "block_content from s_blockyaml where block_name = '192.168.1.40'"),
            (std::vector<std::string>{"host|192.168.1.40|<null>|---\r\n..."}));
  EXPECT_EQ(editor->lblInfo()->text(), QStringLiteral("host: 192.168.1.40"));
  // NewItem leaves the new item current, so DeleteItem works on it without a call to Choose. The
  // answer No must leave the row, and only the Yes below removes it.
  prompter_->Queue(gui::Answer::kNo);
  editor->DeleteItem();
  EXPECT_EQ(Rows("select count(*) from s_blockyaml where block_name = '192.168.1.40'"),
            (std::vector<std::string>{"1"}));
  prompter_->Queue(gui::Answer::kYes);
  editor->DeleteItem();
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Ви справді хочете видалити елемент?"));
  EXPECT_EQ(Rows("select count(*) from s_blockyaml where block_name = '192.168.1.40'"),
            (std::vector<std::string>{"0"}));

  Choose(*editor, TfrmConfEditor::TItemSyntax::kSqlBlock, 1);
  EXPECT_EQ(editor->lblInfo()->text(), QStringLiteral("CASHREPORT_MAIL"));
  // The trailing comment is the point of this text: a YAML block would lose it on saving, an SQL
  // block must keep it.
  editor->edtConfig()->setText(QStringLiteral("select 1 from rdb$database -- as typed"));
  EXPECT_TRUE(editor->SaveToDB());
  EXPECT_EQ(Rows("select block_sql from s_blockexecs where id = 1"),
            (std::vector<std::string>{"select 1 from rdb$database -- as typed"}));
}

TEST_F(ConfigEditorTest, ReplaceAsksForEachMatchUntilYesToAll) {
  TfrmConfEditor* editor = Open();
  Choose(*editor, TfrmConfEditor::TItemSyntax::kSqlBlock, 1);
  // Four matches, the first in capitals, so the search has to ignore case to find it. Yes replaces
  // the first, No keeps the second, and Yes to all replaces the third and fourth without a fourth
  // question.
  editor->edtConfig()->setText(QStringLiteral("a KASA b kasa c kasa d kasa"));
  std::vector<TReplaceAnswer> answers = {TReplaceAnswer::kYes, TReplaceAnswer::kNo,
                                         TReplaceAnswer::kYesToAll};
  std::vector<QString> asked;
  editor->SetConfirmReplace([&](const QString& found) {
    asked.push_back(found);
    // Each question uses up one answer, so the list must hold at least as many answers as there
    // are questions.
    const TReplaceAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  answer_ = [this](QDialog&) {
    replace_->SetSearchText(QStringLiteral("kasa"));
    replace_->SetReplaceText(QStringLiteral("каса"));
    return true;
  };
  editor->ShowSearch(true);
  EXPECT_EQ(editor->edtConfig()->text(), QStringLiteral("a каса b kasa c каса d каса"));
  EXPECT_EQ(asked.size(), 3u) << "Yes to all asks no more";

  // A case-sensitive search finds nothing left to find.
  editor->edtConfig()->setCursorPosition(0, 0);
  TSearchOptions options;
  options.text = QStringLiteral("KASA");
  options.case_sensitive = true;
  EXPECT_FALSE(editor->RunSearch(options, false));
  options.text = QStringLiteral("kasa");
  EXPECT_TRUE(editor->RunSearch(options, false));
  EXPECT_EQ(editor->edtConfig()->selectedText(), QStringLiteral("kasa"));
}

}  // namespace
}  // namespace warehouse
