/*
 * Drives a document window built on TfrmParentDoc over a test database and judges it by the
 * questions it asks and the rows it leaves behind. TfrmTestDoc supplies the SQL for headers in
 * INT_MOVE and lines in INT_MOVEBODY, while scanning, posting, copying and file exchange come from
 * the base class. The fixture widens the tables, signs a user in, opens windows and reads the
 * tables back with plain queries. An answer is queued on prompter_ before the call that asks for
 * it. The last test needs no window and checks the document file's items and encoding alone.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "base/text/codepage.h"
#include "common/core/program/abort.h"
#include "common/core/shop/document_item.h"
#include "common/ui/documents/document_window.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/windows/login_dialog.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "program_window_test.h"

namespace common {
namespace {

// The shop's transfers between storages, with the columns of the base this window carries; their
// stock booking is off, as the window's documents name no storages to move between. The window writes
// the tables themselves, where the back office's windows write through their views.
const char* const kFixtureDdl[] = {
    "ALTER TABLE INT_MOVE ADD INT_CONTRAGENT INTEGER, ADD EXT_CONTRAGENT INTEGER, ADD STORAGE INTEGER",
    "ALTER TABLE INT_MOVEBODY ADD PRICE NUMERIC(18, 4), ADD SER_NUMB VARCHAR(64)",
    "ALTER TRIGGER INT_MOVE_BOOK INACTIVE",
    "GRANT INSERT, UPDATE, DELETE ON INT_MOVE TO ROLE TORNEL_BACKOFFICE",
};

// Shared by the select and the refresh of the lines, so a re-read row has the same columns.
// Callers append their own where clause, hence the trailing space. The left join keeps a line
// whose goods are not in r_tovar.
const char* const kLineColumns =
    "select b.id, b.move_id, b.tovar_id, t.name as tovar_name, b.tovar_code, b.amount, b.price, b.ser_numb, "
    "b.note, b.deleted from int_movebody b left join r_tovar t on t.id = b.tovar_id ";

// A document window of its own over the fixture's tables; the document type is the test's choice.
class TfrmTestDoc : public TfrmParentDoc {
 public:
  explicit TfrmTestDoc(int doc_type)
      : TfrmParentDoc(QStringLiteral("TfrmTestDoc"), QStringLiteral("frmTestDoc")), doc_type_(doc_type) {
    setWindowTitle(QStringLiteral("Переміщення"));
    // An :ID of -1 switches the counterparty condition off, which is how the "all" row lists
    // everything. The cast drops the time of day, so a document of any hour on STOP_DATE is still
    // in range.
    fdsHeaders().SetSelectSql(
        "select h.id, h.doc_date, h.doc_number, h.int_contragent, h.ext_contragent, h.storage, h.operator, "
        "h.note, h.commited, h.deleted from int_move h "
        "where (h.ext_contragent = :ID or :ID = -1) and cast(h.doc_date as date) between :START_DATE and "
        ":STOP_DATE and (h.deleted = 0 or :SHOWDEL = 1) order by h.doc_date desc, h.id desc");
    fdsHeaders().SetUpdateTable("INT_MOVE", {"ID"});
    // Deleting a header only marks it. The refresh query below therefore has no condition on
    // deleted, so the marked row can still be read back by its id.
    fdsHeaders().SetDeleteSql("update int_move set deleted = 1 where id = :OLD_ID");
    fdsHeaders().set_refresh_deleted_rows(true);
    fdsHeaders().SetRefreshSql(
        "select h.id, h.doc_date, h.doc_number, h.int_contragent, h.ext_contragent, h.storage, h.operator, "
        "h.note, h.commited, h.deleted from int_move h where h.id = :ID");
    // The id is drawn when the record is created, not when it is stored, so it is known before the
    // insert runs.
    fdsHeaders().SetGenerator("ID", "GEN_INT_MOVE_ID", data::GeneratorApply::kOnNewRecord);
    fdsContents().SetSelectSql(std::string(kLineColumns) +
                               "where b.move_id = :ID and (b.deleted = 0 or :SHOWDEL = 1) order by b.id");
    fdsContents().SetRefreshSql(std::string(kLineColumns) + "where b.id = :ID");
    fdsContents().SetInsertSql(
        "insert into int_movebody (id, move_id, tovar_id, tovar_code, amount, price, ser_numb, note) "
        "values (:ID, :MOVE_ID, :TOVAR_ID, :TOVAR_CODE, :AMOUNT, :PRICE, :SER_NUMB, :NOTE)");
    fdsContents().SetUpdateSql(
        "update int_movebody set tovar_id = :TOVAR_ID, tovar_code = :TOVAR_CODE, amount = :AMOUNT, "
        "price = :PRICE, ser_numb = :SER_NUMB, note = :NOTE where id = :OLD_ID");
    // Unlike a header, a line is really removed from its table.
    fdsContents().SetDeleteSql("delete from int_movebody where id = :OLD_ID");
    fdsContents().SetGenerator("ID", "GEN_INT_MOVEBODY_ID", data::GeneratorApply::kOnNewRecord);
    // Ties a new line to the current header. The insert above takes :MOVE_ID from this field, and
    // without it the line would belong to no document.
    fdsContents().on_new_record = [this](data::DataSet& lines) {
      lines.FieldByName("MOVE_ID").SetAsInteger(DocumentID());
    };
    // Comes last, when the SQL, generators and handler of both datasets are already in place.
    FormCreate();
  }
  // Sets the type before the base version runs, so that the base initialises with the type the
  // test chose.
  void InitChild() override {
    DocumentType = doc_type_;
    TfrmParentDoc::InitChild();
  }
  // Only records the code, which lets a test see that the window handed it on.
  void ProcessUnknownCode(const QString& code) override { unknown_codes << code; }

  QStringList unknown_codes;

 private:
  int doc_type_;
};

class DocumentWindowTest : public ProgramWindowTest {
 protected:
  // The first number is the user's id, which new headers store as their operator; the second is
  // the rights level.
  void SetUp() override {
    ProgramWindowTest::SetUp();
    main_->SetUser(3, 2);
  }
  // Commits the changed tables in a transaction of their own, so that connections opened later see
  // the added columns. The booking trigger has to be off before a test posts a document without
  // storages.
  void PrepareShop() override {
    {
      fb::Transaction ddl(db_, fb::TransactionParams::WriteReadCommitted());
      for (const char* statement : kFixtureDdl) {
        fb::Statement(ddl, statement).Execute();
      }
      ddl.Commit();
    }
  }
  TfrmTestDoc* Open(int doc_type = 10) {
    auto* window = new TfrmTestDoc(doc_type);
    main_->MdiArea()->AddChild(window);
    window->fdsHeaders().SetWaitEndMasterScroll(false);
    // New documents are dated today.
    window->SetStartDate(QDate::currentDate().addDays(-1));
    // A day on either side of today keeps a new document in range even if midnight passes during
    // the test.
    window->SetStopDate(QDate::currentDate().addDays(1));
    return window;
  }
  // A counterparty chosen and one empty document of it, dated today.
  TfrmTestDoc* OpenWithDocument(int doc_type = 10) {
    // The counterparty is located first because the new header takes it from the current row.
    // Insert alone is enough: the header is stored without a separate Post. The check is an EXPECT
    // since ASSERT cannot be used in a function that returns a value.
    TfrmTestDoc* window = Open(doc_type);
    EXPECT_TRUE(window->fdsContragents().Locate("ID", fb::Value(11)));
    window->fdsHeaders().Insert();
    return window;
  }
  // Gives the stored lines in id order as goods:code:amount, joined by spaces. In SQL, joining a
  // null makes the whole text null, so coalesce turns a missing amount into an empty part, as in
  // "2:2000000000022:". Lines marked deleted are included.
  std::string Lines(int doc_id) {
    const auto rows = testsupport::QueryRows(
        shop_.path(),
        "select tovar_id || ':' || coalesce(tovar_code, '') || ':' || coalesce(amount, '') from "
        "int_movebody where move_id = " +
            std::to_string(doc_id) + " order by id");
    std::string text;
    for (const std::string& row : rows) {
      text += (text.empty() ? "" : " ") + row;
    }
    return text;
  }
};

TEST_F(DocumentWindowTest, NewHeaderTakesTheDefaultsAndIsStoredAtOnce) {
  TfrmTestDoc* window = OpenWithDocument();
  const int id = window->DocumentID();
  ASSERT_GT(id, 0);
  EXPECT_FALSE(window->fdsHeaders().IsEditing());
  // Operator 3 is the user from SetUp and 11 the counterparty located in OpenWithDocument. Nothing
  // in the test sets these fields on the header, so they can only come from the window's defaults.
  EXPECT_EQ(
      Value("select operator || '|' || int_contragent || '|' || ext_contragent || '|' || storage || '|' || "
            "iif(cast(doc_date as date) = current_date, 'today', 'other') from int_move where id = " +
            std::to_string(id)),
      "3|1|11|" + std::to_string(main_->StorageID()) + "|today");
}

// The steps share one window and build on each other: the lines stored by one scan are what the
// next scan finds.
TEST_F(DocumentWindowTest, ScanPaths) {
  // No document yet: the scan makes one, then adds the line with one unit.
  TfrmTestDoc* window = Open();
  ASSERT_TRUE(window->fdsContragents().Locate("ID", fb::Value(11)));
  EXPECT_EQ(window->DocumentID(), 0);
  window->ScanBarcode(QStringLiteral("2000000000015"));
  const int id = window->DocumentID();
  ASSERT_GT(id, 0);
  EXPECT_EQ(Lines(id), "1:2000000000015:1.000");

  // The same code again asks; No puts the found line into edit mode instead of adding one.
  prompter_->Queue(gui::Answer::kNo);
  window->ScanBarcode(QStringLiteral("2000000000015"));
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Товар 'Молоко 2,5% 900 г' вже є в документі. Додати ще одну позицію?"));
  EXPECT_TRUE(window->fdsContents().IsEditing());
  // Ends the edit that the No answer began, so the next scan starts from a line that is not being
  // edited.
  window->fdsContents().Cancel();
  prompter_->Queue(gui::Answer::kYes);
  window->ScanBarcode(QStringLiteral("2000000000015"));
  EXPECT_EQ(Lines(id), "1:2000000000015:1.000 1:2000000000015:1.000");

  // A code no goods carries opens the picker; cancelling it stores nothing.
  WithDialog<TdlgSelTovar>([&] { window->ScanBarcode(QStringLiteral("4829999999990")); },
                           [](TdlgSelTovar& picker) { picker.reject(); });
  EXPECT_EQ(Lines(id), "1:2000000000015:1.000 1:2000000000015:1.000");
  EXPECT_FALSE(window->fdsContents().IsEditing());

  // A posted document only moves the cursor.
  window->fdsContents().First();
  prompter_->Queue(gui::Answer::kYes);
  window->CommitCurrentDocument();
  // Both lines carry the scanned code. Starting from the last one makes the move visible: the scan
  // has to go back to the first match, at RecNo 0.
  window->fdsContents().Last();
  window->ScanBarcode(QStringLiteral("2000000000015"));
  EXPECT_EQ(window->fdsContents().RecNo(), 0);
  EXPECT_EQ(Lines(id), "1:2000000000015:1.000 1:2000000000015:1.000");
}

TEST_F(DocumentWindowTest, IncomingAndInventoryScanRules) {
  // A weight code is refused in an incoming document, even an empty one.
  TfrmTestDoc* incoming = OpenWithDocument(CodeOf(DocType::kIncomingDelivery));
  prompter_->Queue(gui::Answer::kOk);
  // The refusal shows its message first and then throws, so the test needs both a queued answer
  // and the expected AbortError.
  EXPECT_THROW(incoming->ScanBarcode(QStringLiteral("2900000012345")), AbortError);
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Коди що починаються на 29 не можна реєструвати як вхідні."));
  EXPECT_EQ(incoming->fdsContents().RecordCount(), 0);

  // An inventory hands an unknown code on and leaves the amount of known goods to be counted.
  TfrmTestDoc* inventory = OpenWithDocument(CodeOf(DocType::kInventory));
  inventory->ScanBarcode(QStringLiteral("4829999999990"));
  EXPECT_EQ(inventory->unknown_codes, QStringList{"4829999999990"});
  EXPECT_EQ(inventory->fdsContents().RecordCount(), 0);
  inventory->ScanBarcode(QStringLiteral("2000000000022"));
  // Nothing follows the last colon because the amount is stored as null, where the other document
  // type stored 1.000.
  EXPECT_EQ(Lines(inventory->DocumentID()), "2:2000000000022:");
}

TEST_F(DocumentWindowTest, NumberCellsTakeExpressionsAndAskAboveAMillion) {
  TfrmTestDoc* window = OpenWithDocument();
  window->ScanBarcode(QStringLiteral("2000000000015"));
  const int id = window->DocumentID();
  data::Field& amount = window->fdsContents().FieldByName("AMOUNT");
  struct Case {
    const char* typed;
    const char* stored;
  };
  // Each case starts from the amount the one before it left. A leading sign works on the stored
  // value: 7, then 7+3=10, then 10-2.5=7.5, with the comma read as a decimal point. Without a
  // leading sign the result replaces it: 2*3 gives 6 and (1+1)/4 gives 0.5.
  const Case cases[] = {
      {"7", "7.000"}, {"+3", "10.000"}, {"-2,5", "7.500"}, {"2*3", "6.000"}, {"(1+1)/4", "0.500"}};
  for (const Case& c : cases) {
    // Needed in every round, because SetText stores the line and ends the edit by itself, as the
    // check below shows.
    window->fdsContents().Edit();
    amount.SetText(c.typed);
    EXPECT_FALSE(window->fdsContents().IsEditing()) << c.typed;
    EXPECT_EQ(Value("select amount from int_movebody where move_id = " + std::to_string(id)), c.stored)
        << c.typed;
  }
  // A broken expression says so and keeps the value.
  window->fdsContents().Edit();
  prompter_->Queue(gui::Answer::kOk);
  amount.SetText("2*x");
  EXPECT_EQ(
      prompter_->asked().back().question.text,
      QStringLiteral("Внутрішня помилка при розрахунку виразу \"2*x\": вираз містить щось, що не є числом"));
  // 0.5 is what the last case of the table left.
  EXPECT_EQ(amount.AsFloat(), 0.5);
  window->fdsContents().Cancel();

  // A million passes; above it the user is asked and No drops the change.
  window->fdsContents().Edit();
  amount.SetText("1000000");
  EXPECT_EQ(Value("select amount from int_movebody where move_id = " + std::to_string(id)), "1000000.000");
  prompter_->Queue(gui::Answer::kNo);
  window->fdsContents().Edit();
  amount.SetText("1000001");
  // 1000001 is the first whole number above the limit; 1000000 was stored just before without a
  // question. The million that remains afterwards shows the new value was dropped.
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("AMOUNT справді має бути 1000001?"));
  EXPECT_EQ(prompter_->asked().back().question.default_answer, gui::Answer::kNo);
  EXPECT_FALSE(window->fdsContents().IsEditing());
  EXPECT_EQ(Value("select amount from int_movebody where move_id = " + std::to_string(id)), "1000000.000");
}

TEST_F(DocumentWindowTest, PostingFollowsTheRightsRule) {
  TfrmTestDoc* window = OpenWithDocument();
  // Holds the query, not its result, so each Value(posted) reads the current state from the base.
  const std::string posted =
      "select commited from int_move where id = " + std::to_string(window->DocumentID());
  // Rights 6: no question, no change.
  main_->SetUser(3, TfrmParentDoc::kNoPostRights);
  window->Button("btnCommitDoc")->click();
  // Empty means that opening the window and creating the document asked nothing either.
  EXPECT_TRUE(prompter_->asked().empty());
  EXPECT_EQ(Value(posted), "0");

  main_->SetUser(3, 2);
  prompter_->Queue(gui::Answer::kNo);
  window->CommitCurrentDocument();
  EXPECT_EQ(Value(posted), "0");
  prompter_->Queue(gui::Answer::kYes);
  window->CommitCurrentDocument();
  EXPECT_EQ(Value(posted), "1");

  // A posted header keeps its state against a user with rights 6.
  main_->SetUser(3, TfrmParentDoc::kNoPostRights);
  window->fdsHeaders().Edit();
  window->fdsHeaders().FieldByName("NOTE").SetAsString("змінено");
  window->fdsHeaders().Post();
  // The note was never filled, so coalesce gives "-" as long as the edit was not stored.
  EXPECT_EQ(
      Value("select coalesce(note, '-') from int_move where id = " + std::to_string(window->DocumentID())),
      "-");
  // Still under rights 6: no answer is queued, and the document has to stay posted.
  window->RollbackCurrentDocument();
  EXPECT_EQ(Value(posted), "1");
  main_->SetUser(3, 2);
  prompter_->Queue(gui::Answer::kYes);
  window->RollbackCurrentDocument();
  EXPECT_EQ(Value(posted), "0");
}

// Worker 20 has the rights level that may not post, and worker 21 differs by its ttype; both cards
// leave the document unposted with operator 3. The card of worker 2 posts it and makes that worker
// the operator, although user 3 is still the one signed in.
TEST_F(DocumentWindowTest, StaffCardPostsUnderItsWorkersRights) {
  Execute("insert into r_workers (id, name, rights) values (20, 'Практикант', 6)");
  Execute("insert into r_workers (id, name, rights, ttype) values (21, 'Охорона', 3, 4)");
  TfrmTestDoc* window = OpenWithDocument();
  const std::string state =
      "select commited || '|' || operator from int_move where id = " + std::to_string(window->DocumentID());
  window->OpenScannedDocument(13, 20);
  window->OpenScannedDocument(13, 21);
  EXPECT_EQ(Value(state), "0|3");
  window->OpenScannedDocument(13, 2);
  EXPECT_EQ(Value(state), "1|2");
}

TEST_F(DocumentWindowTest, DeleteNeedsALoginAndLeavesAnAuditLine) {
  TfrmTestDoc* window = OpenWithDocument();
  const int id = window->DocumentID();
  // The number is set first because the audit line quotes it.
  window->fdsHeaders().Edit();
  window->fdsHeaders().FieldByName("DOC_NUMBER").SetAsString("П-7");
  window->fdsHeaders().Post();
  // WithDialog runs the first function, which opens the login, and uses the second to fill it in.
  // A refused deletion may end in AbortError; it is swallowed because the test judges by the
  // stored rows.
  const auto delete_as = [&](const char* login, const char* password) {
    WithDialog<TdlgLogin>(
        [&] {
          try {
            window->fdsHeaders().Delete();
          } catch (const AbortError&) {
          }
        },
        [&](TdlgLogin& dialog) {
          dialog.edtUsername()->setText(QString::fromUtf8(login));
          dialog.edtPassword()->setText(QString::fromUtf8(password));
          dialog.btnOK()->click();
        });
  };
  delete_as("taras", "prodavets");  // rights 1
  EXPECT_EQ(Value("select deleted from int_move where id = " + std::to_string(id)), "0");
  EXPECT_EQ(Value("select count(*) from s_log"), "0");
  delete_as("petro", "sklad-2024");
  EXPECT_EQ(Value("select deleted from int_move where id = " + std::to_string(id)), "1");
  // Only the two ends of the message are compared. What stands between "від" and the id is left
  // out of the check.
  const std::string line = Value("select log_userid || '|' || log_message from s_log");
  EXPECT_TRUE(line.starts_with("3|Працівник видалив документ " + window->DocumentName + " NoП-7 від "))
      << line;
  EXPECT_TRUE(line.ends_with(" (ID=" + std::to_string(id) + ")")) << line;

  // The deleted document comes back with the toggle, painted as deleted.
  window->ToggleShowDeleted();
  EXPECT_TRUE(window->fdsHeaders().Locate("ID", fb::Value(id)));
  EXPECT_EQ(window->Button("btnShowDel")->toolTip(), QStringLiteral("Заховати видалені документи"));
  window->ToggleShowDeleted();
  EXPECT_FALSE(window->fdsHeaders().Locate("ID", fb::Value(id)));
}

TEST_F(DocumentWindowTest, CopyMakesANewDocumentWithTheLiveLines) {
  TfrmTestDoc* window = OpenWithDocument();
  const int old_id = window->DocumentID();
  window->ScanBarcode(QStringLiteral("2000000000015"));
  window->ScanBarcode(QStringLiteral("2000000000022"));
  // Written straight to the table as a line already marked deleted. Lines() does not filter such
  // rows, so a copy that took it along would show a third entry.
  Execute("insert into int_movebody (id, move_id, tovar_id, tovar_code, amount, deleted) values (900, " +
          std::to_string(old_id) + ", 3, '2000000000039', 5, 1)");
  window->CopyDocument();
  const int new_id = window->DocumentID();
  EXPECT_NE(new_id, old_id);
  EXPECT_EQ(Lines(new_id), "1:2000000000015:1.000 2:2000000000022:1.000");
  EXPECT_EQ(
      Value("select ext_contragent || '|' || storage from int_move where id = " + std::to_string(new_id)),
      "11|" + std::to_string(main_->StorageID()));
  EXPECT_EQ(window->fdsContents().RecordCount(), 2);

  // A document of type 3 cannot be copied: the window says so and throws.
  TfrmTestDoc* check = OpenWithDocument(3);
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_THROW(check->CopyDocument(), AbortError);
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Функціонал реалізовано лише для накладних і переміщень."));
}

TEST_F(DocumentWindowTest, DocumentIdFindsTheDocumentWithinTenDays) {
  // The document's counterparties are read from the transfer's own sender and receiver.
  Execute(
      "insert into int_move (id, doc_date, doc_number, int_contragent, ext_contragent, snd_cagent, "
      "rcv_cagent) "
      "values (77, '2025-03-15 12:00', 'П-77', 1, 10, 1, 10)");
  TfrmTestDoc* window = Open();
  // The date lies far outside the range Open() set, so the window has to move its range to ten
  // days either side of 15 March: 5 to 25 March.
  window->SetDocumentID(77);
  EXPECT_EQ(window->StartDate(), QDate(2025, 3, 5));
  EXPECT_EQ(window->StopDate(), QDate(2025, 3, 25));
  EXPECT_EQ(window->ExtCagent(), 10);
  EXPECT_EQ(window->DocumentID(), 77);

  // No doc_date is given here, and the range is expected around today.
  Execute(
      "insert into int_move (id, doc_number, int_contragent, ext_contragent, snd_cagent, rcv_cagent) "
      "values (78, 'П-78', 1, 10, 1, 10)");
  window->SetDocumentID(78);
  EXPECT_EQ(window->StartDate(), QDate::currentDate().addDays(-10));
  EXPECT_EQ(window->StopDate(), QDate::currentDate().addDays(10));
}

TEST_F(DocumentWindowTest, DocumentFileRoundTrip) {
  TfrmTestDoc* source = OpenWithDocument();
  source->fdsHeaders().Edit();
  source->fdsHeaders().FieldByName("DOC_NUMBER").SetAsString("П-12");
  source->fdsHeaders().FieldByName("NOTE").SetAsString("Рядок 1\nрядок 2 — ok");
  source->fdsHeaders().Post();
  source->ScanBarcode(QStringLiteral("2000000000015"));
  source->fdsContents().Edit();
  source->fdsContents().FieldByName("PRICE").SetAsFloat(12.5);
  // Opened again for the second field, since changing a number cell can already have stored the
  // line and ended the edit.
  source->fdsContents().Edit();
  source->fdsContents().FieldByName("AMOUNT").SetAsFloat(3);
  const std::filesystem::path file = program_dir_.path() / "doc.json";
  source->SaveDocument(QString::fromStdString(file.string()));

  std::ifstream in(file, std::ios::binary);
  // Read in binary so that the closing "\r\n" arrives unchanged on every platform.
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_TRUE(bytes.ends_with("}\r\n"));
  EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);  // one line: the note's break is escaped
  const auto root = nlohmann::ordered_json::parse(DecodeDocumentFile(bytes));
  EXPECT_EQ(root["meta"]["document_type"], 10);
  EXPECT_EQ(root["contragent"]["name"], "ТОВ \"Бакалія Оптторг\"");
  EXPECT_EQ(root["header"]["doc_number"], "П-12");
  EXPECT_EQ(root["header"]["note"], "Рядок 1\nрядок 2 — ok");
  ASSERT_EQ(root["items"].size(), 1u);
  // dump() writes the keys in their stored order, so this compares order and number format as well
  // as values. For this type the line's price goes to TovarIncPrice and the other two prices are
  // zero.
  EXPECT_EQ(root["items"][0].dump(),
            R"({"TovarID":1,"TovarName":"Молоко 2,5% 900 г","TovarCode":"2000000000015","TovarQty":3.0,)"
            R"("TovarIncPrice":12.5,"TovarOutPrice":0.0,"TovarSllPrice":0.0,"Note":""})");

  // Loaded under another counterparty: a new header of it with the lines; the prices agree.
  TfrmTestDoc* target = Open();
  // Counterparty 10 differs from the 11 in the file, so the stored 10 below shows that the
  // selected row decides, not the file.
  ASSERT_TRUE(target->fdsContragents().Locate("ID", fb::Value(10)));
  prompter_->Queue(gui::Answer::kOk);
  target->LoadDocument(QString::fromStdString(file.string()));
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Документ оброблено без помилок."));
  const int loaded = target->DocumentID();
  EXPECT_NE(loaded, source->DocumentID());
  EXPECT_EQ(Value("select ext_contragent || '|' || doc_number || '|' || note from int_move where id = " +
                  std::to_string(loaded)),
            "10|П-12|Рядок 1\nрядок 2 — ok");
  EXPECT_EQ(Lines(loaded), "1:2000000000015:3.000");

  // The "all" row cannot take a document; a file without its parts is refused.
  ASSERT_TRUE(target->fdsContragents().Locate("ID", fb::Value(-1)));
  prompter_->Queue(gui::Answer::kOk);
  target->LoadDocument(QString::fromStdString(file.string()));
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Потрібно вибрати контрагента для роботи з документом."));
  ASSERT_TRUE(target->fdsContragents().Locate("ID", fb::Value(10)));
  // The "contragent" part is missing. The temporary stream closes at the end of the statement, so
  // the file is complete before it is loaded.
  std::ofstream(file, std::ios::binary) << R"({"meta":{},"header":{},"items":[]})";
  EXPECT_THROW(target->LoadDocument(QString::fromStdString(file.string())), std::runtime_error);
}

TEST(DocumentFileTest, ItemsAndEncoding) {
  TDocumentItem item;
  // Covers three inputs: an absent id becomes -1, an explicit null price becomes 0, and a whole
  // number is accepted as the quantity.
  item.Repopulate(nlohmann::ordered_json::parse(R"({"TovarName":"Кава","TovarQty":2,"TovarSllPrice":null})"));
  EXPECT_EQ(item.TovarID, -1);
  EXPECT_EQ(item.TovarName, "Кава");
  EXPECT_EQ(item.TovarQty, 2);
  EXPECT_EQ(item.TovarSllPrice, 0);

  // Cyrillic in the ANSI code page; what it cannot hold travels as an escape.
  const nlohmann::ordered_json root = {{"name", "Кава ☕"}};
  const std::string bytes = EncodeDocumentFile(root);
  EXPECT_EQ(bytes, base::FromUtf8("{\"name\":\"Кава \\u2615\"}", "CP1251") + "\r\n");
  EXPECT_EQ(nlohmann::ordered_json::parse(DecodeDocumentFile(bytes))["name"], "Кава ☕");
  // A byte-order mark names the encoding.
  EXPECT_EQ(DecodeDocumentFile("\xEF\xBB\xBF{\"a\":\"Ї\"}"), "{\"a\":\"Ї\"}");
  // FF FE marks UTF-16 with the low byte first. The length 8 is given because the text contains
  // zero bytes, at which a plain literal would be cut off.
  EXPECT_EQ(DecodeDocumentFile(std::string("\xFF\xFE{\0\"\0}\0", 8)), "{\"}");
}

}  // namespace
}  // namespace common
