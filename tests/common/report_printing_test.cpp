/*
 * Drives printing, export, design and mailing of a document end to end: a window with in-memory
 * data sits in the main window, and a template row in the shop database says how to print it.
 * Dialogs are replaced by callbacks or by answers queued in the prompter, so both are set before
 * the call that would ask. Results are then read from outside: text extracted from a PDF, decoded
 * logs, database rows, letters taken by a fake SMTP server. Mail finishes after the call returns,
 * so those tests wait for it with a time limit.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <filesystem>
#include <regex>

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QTest>

#include "base/crypto/base64.h"
#include "common/ui/mail/mail_dialog.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/reports/report_printing.h"
#include "data/mem_table.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "program_window_test.h"
#include "report/report_value.h"
#include "report/ui/preview_window.h"
#include "smtp_fake.h"

namespace common {
namespace {

// The title reads the header as frdMaster, the master band repeats for each row of frdDetail, and
// the summary formats a constant. With the two rows of NoteWindow it all fits one page, which the
// page counts in the preview and composite tests rely on.
constexpr const char* kTemplate = R"(<report version="1"><page margins="10">
  <band type="title" height="10"><text left="0" top="0" width="190" height="8">Накладна № [frdMaster.DOC_NUM] від [DateForDocs(frdMaster.DOC_DATE)]</text></band>
  <band type="master" dataset="frdDetail" height="6">
    <text left="0" top="0" width="90" height="6">[frdDetail.NAME]</text>
    <text left="100" top="0" width="40" height="6" align="right">[frdDetail.QTY]</text></band>
  <band type="summary" height="6"><text left="0" top="0" width="190" height="6">[MoneyToString(1234.5, false, false)]</text></band>
</page></report>)";

// A delivery note window: one header, two lines, the counterparty 2.
class NoteWindow : public TfrmParentChild {
 public:
  // Both tables are filled before HeaderDS and PrintingDS point at them and FormCreate runs. They
  // are members of the window, so each window brings its own copy of the data.
  NoteWindow() : TfrmParentChild(QStringLiteral("TfrmNote"), QStringLiteral("frmNote")) {
    setWindowTitle(QStringLiteral("Накладна"));
    header_.AddFieldDef({"ID", data::FieldKind::kInteger});
    header_.AddFieldDef({"DOC_NUM", data::FieldKind::kString, 20});
    header_.AddFieldDef({"DOC_DATE", data::FieldKind::kDate});
    header_.Open();
    header_.Append();
    header_.FieldByName("ID").SetAsInteger(7);
    // This number and the date below come back in the printed title as "Накладна № П-7 від 5
    // грудня 2026 р."; change them together with the tests that search for that text.
    header_.FieldByName("DOC_NUM").SetAsString("П-7");
    header_.FieldByName("DOC_DATE").SetAsDateTime(base::EncodeDate(2026, 12, 5));
    header_.Post();
    lines_.AddFieldDef({"NAME", data::FieldKind::kString, 50});
    lines_.AddFieldDef({"QTY", data::FieldKind::kInteger});
    lines_.Open();
    for (const auto& [name, qty] : {std::pair{"Кава мелена", 3}, std::pair{"Чай чорний", 5}}) {
      lines_.Append();
      lines_.FieldByName("NAME").SetAsString(name);
      lines_.FieldByName("QTY").SetAsInteger(qty);
      lines_.Post();
    }
    HeaderDS = &header_;
    PrintingDS = &lines_;
    FormCreate();
  }
  // The type is set before the base version runs, so the base already sees 1. Tests pass the same
  // 1 as the document type, and some change DocumentType later to play another kind of document.
  void InitChild() override {
    DocumentType = 1;
    TfrmParentChild::InitChild();
  }
  // The counterparty's id: the mail test reads the stored receiver back from the r_contragents row
  // with id 2.
  int ExtCagent() const override { return 2; }
  // Saving and restoring the position are only counted, so a test can check that a job does each
  // of them once, even when it ends early.
  void DocSavePos() override { ++saves; }
  void DocLoadPos() override { ++loads; }

  int saves = 0;
  int loads = 0;

 private:
  data::MemTable header_;
  data::MemTable lines_;
};

class ReportPrintingTest : public ProgramWindowTest {
 protected:
  // The base must run first, as it creates main_. The template goes in with id -1, and the id
  // returned by the store call is the one used from then on.
  void SetUp() override {
    ProgramWindowTest::SetUp();
    main_->SetUser(1, 4);
    note_ = new NoteWindow();
    main_->MdiArea()->AddChild(note_);
    report_id_ = StoreReportTemplateRow(main_->ftrWrite(), {-1, "Накладна", kTemplate, 1});
  }
  TReportPrinting& Printing() { return main_->ReportPrinting(); }
  // Only builds the path; whoever uses it creates the file.
  std::filesystem::path Work(const char* name) const { return program_dir_.path() / name; }

  NoteWindow* note_ = nullptr;
  int report_id_ = -1;
};

// Runs pdftotext with "-" as its output, so the text arrives through the pipe. If the tool can't
// be run the result is empty, and a test searching for a text in it fails.
std::string PdfText(const std::filesystem::path& pdf) {
  const std::string command = "pdftotext -enc UTF-8 '" + pdf.string() + "' -";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    // Appends exactly the n bytes read, since the chunk has no terminating zero: 5000 bytes may
    // come as 4096 and then 904. A read of 0 ends the loop.
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
      text.append(chunk, n);
    pclose(pipe);
  }
  return text;
}

TEST_F(ReportPrintingTest, PreviewShowsTheDocumentThroughTheTemplateFunctions) {
  // The checks inside the callback run only if a preview is shown, so the counter proves that they
  // ran, and ran once.
  int shown = 0;
  Printing().SetPreviewShower([&](report::PreviewWindow& preview) {
    ++shown;
    EXPECT_EQ(preview.PageCount(), 1);
    // The row holds "Чай чорний" with a capital letter, so the search has to ignore case, for
    // Cyrillic too.
    EXPECT_TRUE(preview.FindNext(QStringLiteral("чай")));
    std::string text;
    // A page's items are of several kinds; only the text ones are gathered, one per line, and the
    // joined text is printed when a check fails.
    for (const auto& item : preview.Report().pages[0].items) {
      if (const auto* line = std::get_if<report::TextItem>(&item))
        text += line->text + "\n";
    }
    EXPECT_NE(text.find("Накладна № П-7 від 5 грудня 2026 р."), std::string::npos) << text;
    EXPECT_NE(text.find("Кава мелена"), std::string::npos);
    EXPECT_NE(text.find("Одна тисяча двісті тридцять чотири гривні п'ятдесят копійок"), std::string::npos)
        << text;
  });
  Printing().PreviewDocument(1, report_id_);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(note_->saves, 1);
  EXPECT_EQ(note_->loads, 1);
  // The log line shows that DateForDocs was resolved through the program's own function lookup.
  EXPECT_NE(LogText().find("Got user function request for 'DateForDocs'"), std::string::npos);
}

// A template stored in the database by another workstation's login chooses nothing for the program
// that prints it: not a library to load, not a server to connect to, not a login to ask for.
TEST_F(ReportPrintingTest, APlantedTemplateLoadsNoLibraryConnectsNowhereAndAsksNothing) {
  const std::filesystem::path mark = Work("planted.mark");
  // Set before dlopen, because the library's constructor reads the variable at the moment of
  // loading.
  setenv("TORNEL_PLANTED_LIBRARY_MARK", mark.c_str(), 1);
  // The library leaves its mark when anything loads it.
  void* loaded = dlopen(TORNEL_PLANTED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(loaded, nullptr) << dlerror();
  // A library still loaded would not run its constructor again, and a second load would leave no
  // mark. Closing it and removing the mark file make the later check mean a new load.
  dlclose(loaded);
  ASSERT_TRUE(std::filesystem::exists(mark));
  std::filesystem::remove(mark);

  const std::string planted = std::string(R"(<report version="1">
  <database name="Shop" database-name="127.0.0.1/1:/var/lib/firebird/other.fdb" client-library=")") +
                              TORNEL_PLANTED_LIBRARY + R"(" login-prompt="true"/>
  <query name="Workers" database="Shop"><sql>select name from r_workers</sql></query>
  <page><band type="master" dataset="Workers" height="6"><text left="0" top="0" width="90" height="6">[Workers.NAME]</text></band></page>
</report>)";
  // Storing the template is accepted; the refusal is expected only when it is opened for printing.
  const int planted_id = StoreReportTemplateRow(main_->ftrWrite(), {-1, "Накладна з сюрпризом", planted, 1});
  int shown = 0;
  Printing().SetPreviewShower([&](report::PreviewWindow&) { ++shown; });
  try {
    Printing().PreviewDocument(1, planted_id);
    ADD_FAILURE() << "the planted template was printed";
  } catch (const report::ReportError& refused) {
    // The template also sets a server and a login prompt, but the refusal names client-library.
    // Comparing the whole text pins both the database's name and the offending attribute.
    EXPECT_EQ(std::string(refused.what()),
              "database 'Shop': a template stored in the database may not set client-library");
  }
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(std::filesystem::exists(mark)) << "the planted library was loaded";
  EXPECT_TRUE(prompter_->asked().empty()) << "something was asked";
  // The variable belongs to the process, so it would otherwise stay set for the tests that follow.
  unsetenv("TORNEL_PLANTED_LIBRARY_MARK");
}

TEST_F(ReportPrintingTest, FiscalFunctionsAnswerOnlyForAReceiptOrAPayment) {
  // Looks a function up by name and calls it without arguments. The result of Find is used
  // unchecked, so a name that isn't registered breaks the test here.
  const auto call = [&](const char* name) { return Printing().Functions().Find(name)->callback({}); };
  kelvarn::TFiscalReceiptParams receipt;
  receipt.FiscalNumber = "4000123";
  receipt.Summ = 125.5;
  // The receipt is the printed window's.
  Printing().SetFiscalReceiptSource(
      [&](const common::TfrmParentChild* printed) { return printed == note_ ? &receipt : nullptr; });
  // Takes the hardware's current parameters, changes two fields and puts them back, leaving the
  // others as they were.
  kelvarn::TPaymentParams payment = main_->Hardware().LastPaymentParams();
  payment.Incoming = true;
  payment.PaymentID = 77;
  main_->Hardware().SetLastPaymentParams(payment);
  // A delivery note is neither a sales check (3) nor a payment (8).
  EXPECT_EQ(call("PRROCurrentNumber").AsString(), "--------");
  EXPECT_EQ(call("PRROCurrentSumm").AsFloat(), -1);
  EXPECT_EQ(call("PRROShiftID").AsInteger(), -1);
  EXPECT_EQ(std::get<report::DateTime>(call("PRROCurrentDate").data()).serial, -693594);
  EXPECT_FALSE(call("LastPaymentIncoming").AsBool());
  // Changing the type between calls changes the answers, so they are worked out on each call. Type
  // 3 opens the receipt's values while LastPaymentID still answers -1; type 8 opens the payment's.
  note_->DocumentType = 3;
  EXPECT_EQ(call("PRROCurrentNumber").AsString(), "4000123");
  EXPECT_EQ(call("prrocurrentsumm").AsFloat(), 125.5);  // names are found in any case
  EXPECT_EQ(call("LastPaymentID").AsInteger(), -1);
  note_->DocumentType = 8;
  EXPECT_TRUE(call("LastPaymentIncoming").AsBool());
  EXPECT_EQ(call("LastPaymentID").AsInteger(), 77);
  EXPECT_EQ(call("GetDB8").AsString(), main_->DatabaseUUID8());
  // Pins the size of the function list: registering or dropping a function means changing this
  // number.
  EXPECT_EQ(Printing().Functions().List().size(), 28u);
}

TEST_F(ReportPrintingTest, AMissingTemplateIsSaidAndNothingRuns) {
  Printing().SetPreviewShower([](report::PreviewWindow&) { ADD_FAILURE() << "no preview expected"; });
  // The message box opens inside PreviewDocument, so its answer has to be waiting already.
  prompter_->Queue(gui::Answer::kOk);
  Printing().PreviewDocument(1, 999);
  ASSERT_EQ(prompter_->asked().size(), 1u);
  EXPECT_EQ(prompter_->asked()[0].question.text, QStringLiteral("Бланк в базі даних не знайдено."));
  EXPECT_EQ(note_->loads, 1);  // positions restored also on this road
}

TEST_F(ReportPrintingTest, PrintGoesToThePrinterOrTheForcedFiles) {
  EXPECT_EQ(PrintRouteFor(TSettingsNode(), 12), TPrintRoute::kPrinter);
  auto settings =
      TAppSettings::CreateFromString("printer:\n  ForcePDF: \"~12~~3~\"\n  ForceBMP: \"~all~\"\n");
  const TSettingsNode node = settings->Root().Node("printer");
  // Ids stand between tildes, so 12 is looked up as "~12~" and found in ForcePDF. ForceBMP's
  // "~all~" would match it as well, which shows that PDF is preferred. Id 1 is not in ForcePDF and
  // falls to the bitmap.
  EXPECT_EQ(PrintRouteFor(node, 12), TPrintRoute::kPdf);
  EXPECT_EQ(PrintRouteFor(node, 1), TPrintRoute::kBitmap);  // "~1~" is not inside "~12~"

  const auto pdf = Work("printed.pdf");
  // Stands in for the printer dialog: it turns the printer into a PDF writer, so the output can be
  // read back, and returns true to go on.
  Printing().SetPrinterChooser([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  Printing().PrintDocument(1, report_id_);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Чай чорний"), std::string::npos) << text;

  const TSettingsNode printer =
      main_->CurrentSettings()->Root().AddOrSetMapping("Behaviour").AddOrSetMapping("printer");
  // The running program's settings are changed between jobs, and the next job follows them: the
  // route is chosen for each print.
  printer.SetValue("ForcePDF", "~" + std::to_string(report_id_) + "~");
  QString handed;
  Printing().SetFilePrinter([&](const QString& file) {
    handed = file;
    return true;
  });
  Printing().PrintDocument(1, report_id_);
  EXPECT_EQ(handed.toStdString(), (Printing().WorkFolder() / "tmpprint.pdf").string());
  EXPECT_NE(PdfText(handed.toStdString()).find("Кава мелена"), std::string::npos);

  // ForcePDF has to be emptied first, or it would still win over "~all~" for this template.
  printer.SetValue("ForcePDF", "");
  printer.SetValue("ForceBMP", "~all~");
  Printing().SetPrinterChooser([](QPrinter&, QWidget*) {
    ADD_FAILURE() << "a bitmap job prints nothing";
    return false;
  });
  Printing().PrintDocument(1, report_id_);
  // Depth 1 means one bit per pixel, black and white. An image that failed to load has depth 0, so
  // this also proves that the file was written and is readable.
  EXPECT_EQ(QImage(QString::fromStdString((Printing().WorkFolder() / "tmpprint.bmp").string())).depth(), 1);
}

TEST_F(ReportPrintingTest, CtrlPPrintsThroughTheChoiceForTheActiveWindowsType) {
  std::vector<int> asked_for;
  // Returning no choice cancels the job after the type is noted, so nothing is printed. Comparing
  // with a list of one also proves that the chooser was asked once.
  Printing().SetReportChooser([&](int doc_type) -> std::optional<TReportPrinting::TChoice> {
    asked_for.push_back(doc_type);
    return std::nullopt;
  });
  QTest::keyClick(note_, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(asked_for, std::vector<int>{note_->DocumentType});
}

TEST_F(ReportPrintingTest, ExportWritesTheChosenFormatOrNothingWhenCancelled) {
  // An empty optional plays the cancelled file dialog. No answer is queued for a message box, as
  // none should follow.
  prompter_->Queue(std::optional<QString>());  // cancelled
  Printing().ExportDocument(1, report_id_, 0, false);
  EXPECT_EQ(prompter_->asked().back().file.filter_index, 3);

  const auto file = Work("Накладна.pdf");
  // Answers are used in the order they are queued: first the file name, then OK for the closing
  // message.
  prompter_->Queue(std::optional<QString>(QString::fromStdString(file.string())));
  prompter_->Queue(gui::Answer::kOk);  // "Експорт завершено."
  Printing().ExportDocument(1, report_id_, 0, false);
  EXPECT_NE(PdfText(file).find("Накладна № П-7"), std::string::npos);
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Експорт завершено."));
  EXPECT_NE(LogText().find("Розпочато експорт у файл " + file.string()), std::string::npos);

  // With the last argument true no file name is asked for: only the OK is queued, and the
  // spreadsheet lands in the exports folder of the work folder.
  prompter_->Queue(gui::Answer::kOk);
  Printing().ExportDocument(1, report_id_, 0, true);
  EXPECT_TRUE(std::filesystem::exists(Printing().WorkFolder() / "exports" / "Накладна.xlsx"));
}

TEST_F(ReportPrintingTest, DesignStoresTheEditedTemplateAndNewOnesStartOnA4) {
  // The designer edits the XML in place and returns true to have it stored. Lengths are in UTF-8
  // bytes, as find and replace count them; if the text were missing, replace would throw and fail
  // the test.
  Printing().SetTemplateDesigner([](std::string& xml, const QString&) {
    const auto at = xml.find("Накладна №");
    xml.replace(at, std::string("Накладна №").size(), "Видаткова №");
    return true;
  });
  Printing().DesignDocument(1, report_id_, "");
  EXPECT_NE(LoadReportTemplateRow(main_->ftrRead(), report_id_)->body.find("Видаткова №"), std::string::npos);

  std::string started;
  Printing().SetTemplateDesigner([&](std::string& xml, const QString& name) {
    started = xml;
    EXPECT_EQ(name, QStringLiteral("Акт приймання"));
    return true;
  });
  // Id -1 with a name asks for a new template. DesignDocument gets no id below, so the choice
  // comes from here, and the designer starts on an empty page of 210 by 297.
  Printing().SetReportChooser([](int) { return TReportPrinting::TChoice{-1, "Акт приймання"}; });
  Printing().DesignDocument(1);
  EXPECT_NE(started.find("width=\"210\" height=\"297\""), std::string::npos);
  fb::Statement query(main_->ftrRead(),
                      "select report_doc from s_reports where report_name = 'Акт приймання'");
  query.Execute();
  ASSERT_TRUE(query.Fetch());
  // The new row carries the document type that was passed to DesignDocument.
  EXPECT_EQ(query.Get(0).AsInt64(), 1);
}

TEST_F(ReportPrintingTest, MailSendsTheSpreadsheetAndRemembersTheReceiver) {
  fakes::SmtpFake smtp;
  // Plays the user: first checks what the dialog was filled with, then overwrites sender, server,
  // password and receiver. Returning true sends the letter.
  Printing().SetMailDialogShower([&](TdlgSendMail& dialog) {
    EXPECT_EQ(dialog.MailReceiver(), QStringLiteral("sales@molsvit.example"));
    EXPECT_EQ(dialog.MailSubject(), QString::fromStdString(note_->DocumentName));
    EXPECT_EQ(dialog.MailHTMLBody(), QStringLiteral("Дивіться документ у додатку."));
    EXPECT_TRUE(dialog.MailAttachFileName().endsWith(QStringLiteral("exports/1_2.xlsx")));
    dialog.edtSender()->setText(QStringLiteral("Склад <sklad@zatyshok.example>"));
    dialog.edtServer()->setText(QString::fromStdString(smtp.HostPort()));
    dialog.edtSenderPass()->setText(QStringLiteral("секрет"));
    // The trailing separator is deliberate: the letter must go to one receiver with no empty
    // second one, while the database keeps the text exactly as typed.
    dialog.SetMailReceiver(QStringLiteral("buh@molsvit.example, "));
    return true;
  });
  Printing().MailDocument(1, report_id_);
  QElapsedTimer waited;
  waited.start();
  // Sending goes on after MailDocument returns, so the event loop is kept running until the letter
  // arrives or 30 seconds pass; the check after it then fails on a timeout.
  while (smtp.Letters().empty() && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_EQ(smtp.Letters().size(), 1u);
  const auto letter = smtp.Letters()[0];
  EXPECT_EQ(letter.mail_from, "sklad@zatyshok.example");
  EXPECT_EQ(letter.rcpt_to, std::vector<std::string>{"buh@molsvit.example"});
  EXPECT_EQ(letter.auth, "sklad@zatyshok.example:секрет");
  // A file name of plain characters may stand with or without quotes.
  EXPECT_TRUE(std::regex_search(letter.data, std::regex("filename=\"?1_2\\.xlsx\"?\r\n"))) << letter.data;
  EXPECT_NE(letter.data.find("Content-Type: text/html"), std::string::npos);
  // Another receiver is stored at once, without asking.
  fb::Statement query(main_->ftrRead(), "select email from r_contragents where id = 2");
  query.Execute();
  ASSERT_TRUE(query.Fetch());
  EXPECT_EQ(query.Get(0).AsString(), "buh@molsvit.example, ");
  // The mail thread reports after the server has the letter; under load that takes a while.
  waited.restart();
  // The log files are read anew on each pass, as the line may be written at any moment.
  while (LogText().find("Mail sent successfuly.") == std::string::npos && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_NE(LogText().find("Mail sent successfuly."), std::string::npos);
  // LogText decodes the logs to UTF-8, so the Cyrillic password would be found if it had been
  // written there.
  EXPECT_EQ(LogText().find("секрет"), std::string::npos);
}

TEST_F(ReportPrintingTest, CompositeAppendsThePagesOfEveryWindowIntoOnePreview) {
  std::vector<NoteWindow*> opened;
  const auto open = [&](int doc_type) -> TfrmParentChild* {
    if (doc_type == 22) {
      return nullptr;  // a type that opens no window
    }
    auto* window = new NoteWindow();
    main_->MdiArea()->AddChild(window);
    opened.push_back(window);
    return window;
  };
  // Starts at -1, so a preview that never opened can't be taken for one with no pages.
  int pages = -1;
  Printing().SetPreviewShower([&](report::PreviewWindow& preview) { pages = preview.PageCount(); });
  // Of the four entries, 22 opens no window and 999 has no template. Three windows are therefore
  // opened, for 1, 999 and 1, but only the first and the last add a page.
  Printing().PreviewComposite({{1, report_id_}, {22, report_id_}, {1, 999}, {1, report_id_}},
                              QDate(2026, 12, 1), QDate(2026, 12, 17), open);
  EXPECT_EQ(pages, 2);  // two found templates, one page each; the missing template adds none
  ASSERT_EQ(opened.size(), 3u);
  // The windows opened for the job have left the area again, so the pointers in opened are only
  // counted and must not be followed.
  EXPECT_EQ(main_->MdiArea()->Forms().size(), 1);  // the note window of the fixture stays
}

TEST_F(ReportPrintingTest, AFailedLetterIsLoggedAndShown) {
  fakes::SmtpFake smtp;
  smtp.RefuseRecipient("nobody@example.com");
  // The failure message appears later, while the loop below processes events, so its answer is
  // queued before sending.
  prompter_->Queue(gui::Answer::kOk);
  main_->SendMail({smtp.HostPort(), "Тест", "nobody@example.com", "", "a@b.c", "", "<p>x</p>", "", "", ""});
  QElapsedTimer waited;
  waited.start();
  while (prompter_->asked().empty() && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_EQ(prompter_->asked().size(), 1u);
  EXPECT_EQ(
      prompter_->asked()[0].question.text,
      QStringLiteral("Не вдалось відправити пошту. Перевірте службові налаштування відправника та адресу "
                     "одержувача."));
  EXPECT_NE(LogText().find("Error while sending email."), std::string::npos);
}

// Any local user can read a program's command line: the mailer reads the password from its input.
TEST_F(ProgramTest, TheExternalMailerTakesThePasswordOnItsInputNotItsCommandLine) {
  const std::filesystem::path fifo = program_dir_.path() / "mailer.fifo";
  // A fifo lets the test wait for the mailer without polling: each side's open blocks until the
  // other side opens it too.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    std::ofstream mailer(program_dir_.path() / "mailer.sh");
    // The script writes each argument on its own line, then "---", then whatever comes on its
    // input. The timeout ends it even if the input is never closed.
    mailer << "#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo ---; timeout 10 cat; } > '" << fifo.string() << "'\n";
  }
  std::filesystem::permissions(program_dir_.path() / "mailer.sh", std::filesystem::perms::owner_all);
  // Adds a line to the settings block of the address that SetUp puts in TORNEL_SUBSTIP. It has to
  // be stored before the main window starts, which is why this test uses ProgramTest and creates
  // TestMain itself.
  Execute(
      "update s_blockyaml set block_content = block_content || ascii_char(10) || "
      "'extmailer: {enabled: true, binary: mailer.sh, smtp: smtp.example.com}' "
      "where block_type = 'host' and block_name = '192.168.1.21'");
  TestMain main(Place());
  main.FormCreate();
  main.SendMail({"smtp.example.com:587", "Звіт", "boss@example.com", "", "shop@example.com", "", "<p>x</p>",
                 "shop@example.com", "pass word 7", ""});
  // Reads until the script closes its end, so the whole output is there without a waiting loop.
  std::ifstream in(fifo);
  const std::string received(std::istreambuf_iterator<char>(in), {});
  // Everything before the separator is the command line. The rest, compared below from "---" on,
  // must be the password alone on one line, spaces included.
  const std::string arguments = received.substr(0, received.find("---\n"));
  EXPECT_NE(arguments.find("-user\nshop@example.com\n"), std::string::npos) << received;
  EXPECT_EQ(arguments.find("pass word 7"), std::string::npos) << received;
  EXPECT_EQ(arguments.find("-pass"), std::string::npos) << received;
  EXPECT_EQ(received.substr(arguments.size()), "---\npass word 7\n");
  // The built-in sender logs "Mail sent successfuly." with another spelling, so the two texts are
  // not interchangeable in these tests.
  EXPECT_NE(LogText().find("Mail sent successfully"), std::string::npos);
  // The setting names a program of the program folder, nothing beyond it.
  EXPECT_EQ(main.MailerProgram("bin/mailer"), program_dir_.path() / "bin/mailer");
  // Refused are an absolute path, a climb out at the start, a climb hidden in the middle
  // ("bin/../../sh" ends one folder above) and an empty name.
  for (const char* elsewhere : {"/bin/sh", "../bin/sh", "bin/../../sh", ""}) {
    EXPECT_THROW(main.MailerProgram(elsewhere), std::runtime_error) << elsewhere;
  }
}

TEST(MailDialogTexts, SenderLoginAndServerPresets) {
  struct Case {
    const char* sender;
    const char* login;
    const char* server;
  };
  // The login is the address, taken from angle brackets or from the last word, in its own letter
  // case. Known mail domains have a preset server; otherwise it is "smtp." and the domain in lower
  // case, so Shop.Example gives smtp.shop.example:587. Without an "@" the whole text serves as
  // both login and domain.
  for (const Case& c : {Case{"Склад <sklad@gmail.com>", "sklad@gmail.com", "smtp.gmail.com:587"},
                        Case{"Склад sklad@hotmail.com", "sklad@hotmail.com", "smtp-mail.outlook.com:587"},
                        Case{"sklad@Shop.Example", "sklad@Shop.Example", "smtp.shop.example:587"},
                        Case{"Sklad", "Sklad", "smtp.sklad:587"}}) {
    SCOPED_TRACE(c.sender);
    EXPECT_EQ(MailSenderLoginOf(c.sender), c.login);
    EXPECT_EQ(SmtpServerForSender(c.sender), c.server) << c.sender;
  }
  EXPECT_EQ(DecodeMailPassword(EncodeMailPassword("пароль 1")), "пароль 1");
  // A stored text that isn't in the encoded form comes back unchanged, so passwords kept as plain
  // text still work.
  EXPECT_EQ(DecodeMailPassword("old plain"), "old plain");
  EXPECT_EQ(EncodeMailPassword("x").find('x'), std::string::npos);
}

}  // namespace
}  // namespace common
