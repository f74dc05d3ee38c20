/*
 * Turns stored report templates and the data of the active child window into previews, printouts,
 * files and mail. An entry point that takes a document type without a template id asks Choose for
 * one and passes it to the overload that does the work. That overload sets up a Job, which binds
 * the window's datasets to the engine, loads the template row and prepares the pages. The prepared
 * report then goes to a preview, a printer, an export file or the mail dialog. The Job has to stay
 * alive for as long as its row or its window is used, because its destructor gives the window's
 * grids and positions back. Templates can also call functions registered by
 * InitializeValueGetters, which read the host's state at the moment of the call.
 */
#include "common/ui/reports/report_printing.h"

#include <QCoreApplication>
#include <QDate>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <filesystem>

#include "base/time/date_serial.h"
#include "common/core/settings/app_settings.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/text/money_words.h"
#include "common/core/text/string_utils.h"
#include "common/ui/host/main_hardware.h"
#include "common/ui/host/main_host.h"
#include "common/ui/mail/mail_dialog.h"
#include "common/ui/mail/send_mail.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "report/database_component.h"
#include "report/dataset_bindings.h"
#include "report/engine.h"
#include "report/export/export_format.h"
#include "report/qt_text_measurer.h"
#include "report/template_xml.h"
#include "report/ui/preview_window.h"
#include "report/ui/template_designer.h"

namespace common {

namespace {

constexpr const char* kTemplateNotFound = "Бланк в базі даних не знайдено.";
constexpr const char* kDefaultMailBody = "Дивіться документ у додатку.";
// 0001-01-01: what date functions give where there is no fiscal receipt or payment.
constexpr base::TDateTime kNoDate = -693594;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Ids stand between tildes, so a search for 2 cannot hit 12: "~12~15~" contains "~12~" but not
// "~2~". "~all~" counts when it is the whole string, and an empty list matches nothing.
bool HasTildeEntry(const std::string& list, int report_id) {
  return list == "~all~" || list.find("~" + std::to_string(report_id) + "~") != std::string::npos;
}

// Money and whole numbers are converted directly, which keeps them exact; other values pass
// through a double.
report::Money ToMoney(const report::Value& value) {
  if (const auto* money = std::get_if<report::Money>(&value.data())) {
    return *money;
  }
  if (const auto* whole = std::get_if<std::int64_t>(&value.data())) {
    return report::Money::FromInt64(*whole);
  }
  return report::Money::FromDouble(value.AsFloat());
}

// A template may pass either a date value or a plain number, which is then taken as the date
// serial itself.
base::TDateTime ToSerial(const report::Value& value) {
  if (const auto* date = std::get_if<report::DateTime>(&value.data())) {
    return date->serial;
  }
  return value.AsFloat();
}

// An invalid QDate becomes an empty value instead of being encoded as some date.
report::Value DateValue(const QDate& date) {
  if (!date.isValid()) {
    return {};
  }
  return report::DateTime{base::EncodeDate(date.year(), date.month(), date.day())};
}

// Lets a getter read arguments by position when the template passed fewer. The null value is
// static because a reference to it is returned.
const report::Value& Arg(const std::vector<report::Value>& args, std::size_t index) {
  static const report::Value kNull;
  return index < args.size() ? args[index] : kNull;
}

// The datasets a child window prints, under the names the templates use.
void BindChild(report::DataSetBindings& bindings, const TfrmParentChild& child) {
  // Stored templates refer to the data by these names, so renaming one here would cut off the
  // templates that use it. HeadersDS and HeaderDS are different datasets: the first is bound as
  // "Звіт", the second as "frdMaster".
  const std::pair<const char*, const data::DataSet*> sources[] = {
      {"Звіт", child.HeadersDS},           {"frdMaster", child.HeaderDS},
      {"frdDetail", child.PrintingDS},     {"frdIntCAgent", child.IntCAgentDS},
      {"frdExtCAgent", child.ExtCAgentDS}, {"frdFiltered", child.FilteredDS},
  };
  for (const auto& [name, dataset] : sources) {
    // A window leaves the datasets it does not have at null, and those names are simply not bound.
    if (dataset != nullptr) {
      bindings.Bind(name, *dataset);
    }
  }
}

}  // namespace

// No row gives nullopt. Null columns become an empty string or 0, so callers can use the fields
// without further tests.
std::optional<TReportTemplateRow> LoadReportTemplateRow(fb::Transaction& read, int report_id) {
  fb::Statement query(read, "select id, report_name, report_body, report_doc from s_reports where id = :id");
  query.SetParam("id", report_id);
  query.Execute();
  if (!query.Fetch()) {
    return std::nullopt;
  }
  TReportTemplateRow row;
  row.id = static_cast<int>(query.Get(0).AsInt64());
  row.name = query.IsNull(1) ? "" : query.Get(1).AsString();
  row.body = query.IsNull(2) ? "" : query.Get(2).AsString();
  row.doc_type = query.IsNull(3) ? 0 : static_cast<int>(query.Get(3).AsInt64());
  query.Close();
  return row;
}

// An id of -1 asks for a new row; any other id updates an existing one. The method commits the
// caller's transaction, so other work pending in it is committed as well.
int StoreReportTemplateRow(fb::Transaction& write, const TReportTemplateRow& row) {
  int id = row.id;
  if (id == -1) {
    // The id is drawn before the insert so that it can be returned. A Firebird generator works
    // outside transactions, so a failed insert leaves a gap in the numbers.
    fb::Statement next(write, "select gen_id(gen_s_reports_id, 1) from rdb$database");
    next.Execute();
    next.Fetch();
    id = static_cast<int>(next.Get(0).AsInt64());
    next.Close();
    fb::Statement insert(write,
                         "insert into s_reports (id, report_name, report_body, report_doc) "
                         "values (:id, :name, :body, :doc)");
    insert.SetParam("id", id);
    insert.SetParam("name", row.name);
    insert.SetParam("body", row.body);
    insert.SetParam("doc", row.doc_type);
    insert.Execute();
  } else {
    // An existing row has its body replaced and nothing else; changes to row.name or row.doc_type
    // are not written here.
    fb::Statement update(write, "update s_reports set report_body = :body where id = :id");
    update.SetParam("body", row.body);
    update.SetParam("id", id);
    update.Execute();
  }
  write.Commit();
  return id;
}

// The PDF list is tested first, so a template in both lists goes to PDF. With ForcePDF "~7~" and
// ForceBMP "~7~8~", template 7 gives kPdf, 8 gives kBitmap and 9 gives kPrinter. Without a printer
// node the answer is the printer.
TPrintRoute PrintRouteFor(const TSettingsNode& printer_node, int report_id) {
  if (printer_node.IsNil()) {
    return TPrintRoute::kPrinter;
  }
  if (HasTildeEntry(printer_node.GetStr("ForcePDF"), report_id)) {
    return TPrintRoute::kPdf;
  }
  if (HasTildeEntry(printer_node.GetStr("ForceBMP"), report_id)) {
    return TPrintRoute::kBitmap;
  }
  return TPrintRoute::kPrinter;
}

// One operation on the active child: its datasets bound to an engine, their grids quiet while it
// runs and, where asked, the positions the user had restored at the end, also on failure.
class TReportPrinting::Job {
 public:
  Job(TReportPrinting& owner, TfrmParentChild& child, bool keep_positions)
      : owner_(owner),
        child_(child),
        keep_positions_(keep_positions),
        engine_(owner.functions_, measurer_),
        bindings_(engine_) {
    // Positions are saved before the engine gets the datasets, since preparing a report moves
    // through their rows.
    if (keep_positions_) {
      child_.DocSavePos();
    }
    // Each dataset that is disabled goes into quiet_, so the destructor makes exactly as many
    // enabling calls, even if one dataset fills two of these roles.
    for (data::DataSet* dataset : {child_.HeaderDS, child_.PrintingDS, child_.FilteredDS}) {
      if (dataset != nullptr) {
        dataset->DisableControls();
        quiet_.push_back(dataset);
      }
    }
    BindChild(bindings_, child_);
  }

  // The grids are switched on again before the positions are loaded, so they are live when the
  // current rows move back. The child window must still exist at this point.
  ~Job() {
    for (data::DataSet* dataset : quiet_) {
      dataset->EnableControls();
    }
    if (keep_positions_) {
      child_.DocLoadPos();
    }
  }

  // False when S_REPORTS has no such template.
  bool Load(int report_id) {
    row_ = LoadReportTemplateRow(owner_.main_.ftrRead(), report_id);
    return row_.has_value();
  }
  // Valid once Load has returned true: the optional is dereferenced without a test, here and in
  // Prepare.
  TReportTemplateRow& Row() { return *row_; }
  TfrmParentChild& Child() { return child_; }

  // Rereads the header from the database so that the output shows its stored state. A header that
  // is null, closed or not an SqlDataSet is left alone.
  void RefreshHeader() {
    if (auto* header = dynamic_cast<data::SqlDataSet*>(child_.HeaderDS); header && header->Active()) {
      header->Refresh();
    }
  }

  // The template is parsed from row_, so Load must have succeeded first. RefuseOwnConnections
  // stands before the engine's Prepare so that a refusal comes before any data is read.
  report::PreparedReport Prepare() {
    engine_.SetPictureFolder(owner_.main_.ProgramDir() / "images");
    const report::Template report_template = report::LoadTemplate(row_->body);
    report::RefuseOwnConnections(report_template);
    return engine_.Prepare(report_template);
  }

 private:
  TReportPrinting& owner_;
  TfrmParentChild& child_;
  bool keep_positions_;
  // The order of these three members matters: the engine is constructed with the measurer and the
  // bindings with the engine. Destruction runs the other way, so none of them outlives what it was
  // built on.
  report::QtTextMeasurer measurer_;
  report::ReportEngine engine_;
  report::DataSetBindings bindings_;
  std::vector<data::DataSet*> quiet_;
  std::optional<TReportTemplateRow> row_;
};

namespace {

// Every forced-PDF job reuses one file, so lp must have copied it into the spool before the call
// returns: a detached lp could read the next job's file, and could fail unnoticed.
bool HandToThePrintSpooler(const QString& file) {
  // The file is passed as an argument of its own, without a shell, so blanks in the path need no
  // quoting. The result is true when lp ended within 30 seconds, normally and with exit code 0; an
  // lp that cannot be started gives false.
  QProcess lp;
  lp.start(QStringLiteral("lp"), {file});
  return lp.waitForFinished(30000) && lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
}

}  // namespace

// The steps that need a user, a printer or a window are held as functions, and these are their
// defaults. Several of them, like the registered getters, reach the host through a reference, so
// main has to outlive this object.
TReportPrinting::TReportPrinting(TMainHost& main)
    : main_(main),
      choose_printer_(report::ChoosePrinterInDialog),
      print_file_(HandToThePrintSpooler),
      show_preview_([](report::PreviewWindow& preview) { preview.exec(); }),
      design_([&main](std::string& xml, const QString& name) {
        return report::DesignTemplate(xml, name, main.Widget());
      }),
      show_mail_dialog_([](TdlgSendMail& dialog) { return dialog.exec() == QDialog::Accepted; }) {
  InitializeValueGetters();
}

TReportPrinting::~TReportPrinting() = default;

std::filesystem::path TReportPrinting::WorkFolder() const {
  return main_.DataDir();
}

// Null means that there is no work area, no window in it, or a window of another class. Callers
// take that as nothing to work on.
TfrmParentChild* TReportPrinting::ActiveChild() const {
  gui::MdiArea* area = main_.MdiArea();
  if (area == nullptr) {
    return nullptr;
  }
  // Without a focused window (a minimised program) the current one counts.
  QWidget* form = area->ActiveForm();
  if (form == nullptr && area->currentSubWindow() != nullptr) {
    form = area->currentSubWindow()->widget();
  }
  return dynamic_cast<TfrmParentChild*>(form);
}

// A missing chooser is logged and then looks to the caller like a cancelled choice.
std::optional<TReportPrinting::TChoice> TReportPrinting::Choose(int doc_type) const {
  if (!choose_report_) {
    main_.WriteToLog("No template choice is installed for document type " + std::to_string(doc_type),
                     LogLevel::kNormal);
    return std::nullopt;
  }
  return choose_report_(doc_type);
}

// Looks the receipt up anew on each call, for the window active at that moment. Without a source
// or a receipt it returns a shared default object, so the getters can read fields without testing
// for null.
const kelvarn::TFiscalReceiptParams& TReportPrinting::Receipt() const {
  static const kelvarn::TFiscalReceiptParams kNone;
  const kelvarn::TFiscalReceiptParams* receipt = receipt_source_ ? receipt_source_(ActiveChild()) : nullptr;
  return receipt != nullptr ? *receipt : kNone;
}

// Registers the functions templates may call. What is stored is a way to get the value, not the
// value, so a report reads the state at the time it is prepared. The stored functions capture this
// object and have to go no later than it does.
void TReportPrinting::InitializeValueGetters() {
  const auto add = [this](std::string name, std::string signature, std::string description,
                          std::function<report::Value(const std::vector<report::Value>&)> getter) {
    // A copy for the log line, because the name itself is moved into the registration just below.
    const std::string logged = name;
    functions_.Register({std::move(name), std::move(signature), "Tornel", std::move(description),
                         [this, logged, getter = std::move(getter)](const std::vector<report::Value>& args) {
                           main_.WriteToLog("Got user function request for '" + logged + "'",
                                            LogLevel::kDetail);
                           return getter(args);
                         }});
  };
  // The fiscal register and the last payment: only where the program has them for the active window
  // (the cash desk with its register; in the warehouse program a sales check or a payment).
  const auto available_for = [this](int warehouse_doc_type) {
    // In app_vesk the availability of the register decides and the window does not matter. In
    // app_tarvo the active window must have the given type, so with a sales check open the payment
    // functions return their fallbacks. Under other code names the fallbacks are returned
    // throughout.
    return [this, warehouse_doc_type] {
      const TfrmParentChild* child = ActiveChild();
      return (main_.AppCodeName() == "app_vesk" && main_.Hardware().PRROStatus().Available) ||
             (main_.AppCodeName() == "app_tarvo" && child != nullptr &&
              child->DocumentType == warehouse_doc_type);
    };
  };
  const std::function<bool()> receipt_window = available_for(CodeOf(DocType::kSalesCheck));
  const std::function<bool()> payment_window = available_for(CodeOf(DocType::kPayment));
  // The fallbacks have the kind of value the function declares, so a template expression gets
  // text, a number or a date even when there is no receipt or payment.
  const report::Value no_text("--------");
  const report::Value no_number(-1);
  const report::Value no_sum(-1.0);
  const report::Value no_date(report::DateTime{kNoDate});
  // Both are kept as references, so getters see later changes of the hardware state without being
  // registered again.
  const auto& prro = main_.Hardware().PRROStatus();
  const auto& pay = main_.Hardware().LastPaymentParams();
  struct TFiscalFunction {
    const char* name;
    const char* signature;
    const char* description;
    // A reference to one of the two local conditions above, valid merely while this method runs.
    const std::function<bool()>& available;
    std::function<report::Value()> value;
    report::Value fallback;
  };
  const TFiscalFunction fiscal_functions[] = {
      {"PRROFiscalNumber", "function PRROFiscalNumber: string", "Повертає фіскальний номер поточного ПРРО.",
       receipt_window, [&prro] { return report::Value(prro.FiscalNum); }, no_text},
      {"PRROOrgName", "function PRROOrgName: string",
       "Повертає назву організації (підприємця) на котру зареєстровано ПРРО.", receipt_window,
       [&prro] { return report::Value(prro.OrgName); }, no_text},
      {"PRROShiftID", "function PRROShiftID: integer", "Повертає ідентифікатор поточної фіскальної зміни.",
       receipt_window, [&prro] { return report::Value(prro.ActiveShiftID); }, no_number},
      {"PRROShiftStatus", "function PRROShiftStatus: Integer",
       "Повертає статус поточної фіскальної зміни (0 - активна, 1 - закрита).", receipt_window,
       [&prro] { return report::Value(prro.ActiveShiftStatus); }, no_number},
      {"PRROCurrentNumber", "function PRROCurrentNumber: String",
       "Повертає фіскальний номер поточного фіскального чеку.", receipt_window,
       [this] { return report::Value(Receipt().FiscalNumber); }, no_text},
      {"PRROCurrentDate", "function PRROCurrentDate: TDate",
       "Повертає дату фіскалізації поточного фіскального чеку.", receipt_window,
       [this] { return report::Value(report::DateTime{Receipt().FiscalDate}); }, no_date},
      {"PRROCurrentTime", "function PRROCurrentTime: TTime",
       "Повертає час фіскалізації поточного фіскального чеку.", receipt_window,
       [this] { return report::Value(report::DateTime{Receipt().FiscalTime}); },
       report::Value(report::DateTime{0})},
      {"PRROCurrentSumm", "function PRROCurrentSumm: Double", "Повертає суму поточного фіскального чеку.",
       receipt_window, [this] { return report::Value(Receipt().Summ); }, no_sum},
      {"PRROCurrentCheckURL", "function PRROCurrentCheckURL: string",
       "Повертає УРЛ для перевірки поточного фіскального чеку.", receipt_window,
       [this] { return report::Value(Receipt().CheckURL); }, no_text},
      {"LastPaymentID", "function LastPaymentID: Integer", "Повертає ІД поточного платежу.", payment_window,
       [&pay] { return report::Value(pay.PaymentID); }, no_number},
      {"LastPaymentContragentID", "function LastPaymentContragentID: Integer",
       "Повертає ІД контрагента поточного платежу.", payment_window,
       [&pay] { return report::Value(pay.ContragentID); }, no_number},
      {"LastPaymentStorageID", "function LastPaymentStorageID: Integer",
       "Повертає ІД складу для поточного платежу.", payment_window,
       [&pay] { return report::Value(pay.StorageID); }, no_number},
      {"LastPaymentCashdeskID", "function LastPaymentCashdeskID: Integer",
       "Повертає ІД каси для поточного платежу.", payment_window,
       [&pay] { return report::Value(pay.CashdeskID); }, no_number},
      {"LastPaymentOperatorID", "function LastPaymentOperatorID: Integer",
       "Повертає ІД оператора для поточного платежу.", payment_window,
       [&pay] { return report::Value(pay.OperatorID); }, no_number},
      {"LastPaymentSumm", "function LastPaymentSumm: Double", "Повертає суму поточного платежу.",
       payment_window, [&pay] { return report::Value(pay.PaySumm); }, no_sum},
      {"LastPaymentReason", "function LastPaymentReason: String",
       "Повертає текст призначення поточного платежу.", payment_window,
       [&pay] { return report::Value(pay.PayReason); }, no_text},
      {"LastPaymentDate", "function LastPaymentDate: TDate", "Повертає дату поточного платежу.",
       payment_window, [&pay] { return report::Value(report::DateTime{pay.PayDate}); }, no_date},
      {"LastPaymentType", "function LastPaymentType: Integer", "Повертає тип поточного платежу.",
       payment_window, [&pay] { return report::Value(pay.PayType); }, no_number},
      {"LastPaymentIncoming", "function LastPaymentIncoming: Boolean",
       "Повертає TRUE вхідного поточного платежу i FALSE для вихідної оплати.", payment_window,
       [&pay] { return report::Value(pay.Incoming); }, report::Value(false)},
  };
  for (const TFiscalFunction& f : fiscal_functions) {
    // The lambda copies the condition, the getter and the fallback, since the table and the
    // conditions end with this method while the functions are called later. The getter runs only
    // if the condition holds at that moment.
    add(f.name, f.signature, f.description,
        [available = f.available, value = f.value, fallback = f.fallback](const auto&) {
          return available() ? value() : fallback;
        });
  }
  add("GetDB8", "function GetDB8: String", "Повертає останніх 8 байт UUID бази даних.",
      [this](const auto&) { return report::Value(main_.DatabaseUUID8()); });
  add("GetDBUUID", "function GetDBUUID: String", "Повертає UUID бази даних.",
      [this](const auto&) { return report::Value(main_.DatabaseUUID()); });
  add("GetStartDate", "function GetStartDate: date", "Початок робочого проміжку для активного вікна.",
      [this](const auto&) {
        // Without an active child window the start date is an empty value, and the same goes for a
        // window whose date is invalid.
        const TfrmParentChild* child = ActiveChild();
        return child ? DateValue(child->StartDate()) : report::Value();
      });
  add("GetStopDate", "function GetStopDate: date", "Кінець робочого проміжку для активного вікна.",
      [this](const auto&) {
        const TfrmParentChild* child = ActiveChild();
        return child ? DateValue(child->StopDate()) : report::Value();
      });
  add("GetStorage", "function GetStorage: integer", "Ідентифікатор поточного складу.",
      [this](const auto&) { return report::Value(main_.StorageID()); });
  add("GetCashdesk", "function GetCashdesk: integer", "Ідентифікатор поточного касового місця.",
      [this](const auto&) { return report::Value(main_.CachedeskID()); });
  add("MoneyToString", "function MoneyToString(S: Currency; kpk:boolean; usd:boolean):string",
      "Повертає суму прописом. S - власне сума, kpk - чи друкувати копійки цифрами; usd - чи писати долари "
      "замість гривень.",
      [](const auto& args) {
        // Arguments go through Arg, so a template that passes just the sum hands null for both
        // flags instead of reading past the end.
        return report::Value(
            MoneyToString(ToMoney(Arg(args, 0)), Arg(args, 1).AsBool(), Arg(args, 2).AsBool()));
      });
  // Through ToSerial this accepts a date field as well as a numeric expression.
  add("DateForDocs", "function DateForDocs(d: TDateTime): string",
      "Повертає дату у родовому відмінку для документів.",
      [](const auto& args) { return report::Value(DateForDocs(ToSerial(Arg(args, 0)))); });
  add("GetInitials", "function GetInitials(s: string): string",
      "Повертає прізвище і ініціали для S якщо S - повне ім'я людини.",
      [](const auto& args) { return report::Value(GetInitials(Arg(args, 0).AsString())); });
}

// Returns null when there is no active child window, and that case is silent. A missing template
// also gives null, with a warning if the caller asked for one.
std::unique_ptr<TReportPrinting::Job> TReportPrinting::StartJob(int report_id, bool keep_positions,
                                                                TMissingTemplate missing) {
  TfrmParentChild* child = ActiveChild();
  if (child == nullptr) {
    return nullptr;
  }
  // The job is built before the template is looked up. If the lookup fails, its destructor has
  // already restored the window by the time the caller sees null.
  auto job = std::make_unique<Job>(*this, *child, keep_positions);
  if (!job->Load(report_id)) {
    if (missing == TMissingTemplate::kWarn) {
      gui::CurrentPrompter().Warn(kTemplateNotFound);
    }
    return nullptr;
  }
  return job;
}

// The pages are prepared before the window opens. The job stays alive until the preview has been
// shown and closed: both handlers refer to it, and the user's positions come back when it ends.
void TReportPrinting::PreviewDocument(int /*doc_type*/, int report_id) {
  const std::unique_ptr<Job> job = StartJob(report_id, true, TMissingTemplate::kWarn);
  if (!job) {
    return;
  }
  job->RefreshHeader();
  report::PreviewWindow preview(job->Prepare(), Q(job->Row().name), main_.Widget());
  // An empty preview shows itself as empty; its blank sheets and files would not.
  preview.SetPrintHandler([this, &job](const report::PreparedReport& prepared) {
    if (WarnIfNoRows(prepared, job->Row().name)) {
      PrintOnPrinter(prepared, {});
    }
  });
  // Runs from inside the preview, so the warning, the file question and the export all work on the
  // pages the window passes in, without preparing them again.
  preview.SetExportHandler([this, &job](const report::PreparedReport& prepared) {
    if (!WarnIfNoRows(prepared, job->Row().name)) {
      return;
    }
    if (const auto file = AskExportFile(job->Row().name)) {
      WriteExport(prepared, *file, job->Row().name);
    }
  });
  show_preview_(preview);
}

// A refused printer choice prints nothing. The preview handlers pass an empty document name, while
// PrintDocument passes the template's name.
void TReportPrinting::PrintOnPrinter(const report::PreparedReport& prepared, const QString& doc_name) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(doc_name);
  if (choose_printer_(printer, main_.Widget())) {
    report::PrintReport(prepared, printer);
  }
}

// Opens a window for each entry in turn, prepares its report for the given period and joins the
// pages in the order of the entries. An entry whose window does not open or whose template is
// missing adds no pages, and the rest go on.
void TReportPrinting::PreviewComposite(const std::vector<TCompositeEntry>& entries, const QDate& start,
                                       const QDate& stop, const WindowOpener& open) {
  report::PreparedReport all;
  for (const TCompositeEntry& entry : entries) {
    TfrmParentChild* child = open(entry.doc_type);
    if (child == nullptr) {
      continue;
    }
    // The period is set before the job starts, so the report is prepared for these dates and not
    // for the window's own.
    child->SetStartDate(start);
    child->SetStopDate(stop);
    {
      // The inner block ends the job before the window is closed, because the job's destructor
      // still touches the window's datasets. Positions are not saved, as the window goes away
      // right after.
      Job job(*this, *child, false);
      if (job.Load(entry.report_id)) {
        report::PreparedReport part = job.Prepare();
        // Just the pages are carried over, not the band and row counts that WarnIfNoRows looks at.
        // The print handler below therefore prints without that test.
        std::move(part.pages.begin(), part.pages.end(), std::back_inserter(all.pages));
      }
    }
    // The window lives in a sub-window of the work area: closing that closes both.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget())) {
      frame->close();
    } else {
      child->close();
    }
    // Lets the events of the closed window run before the next one is opened.
    QCoreApplication::processEvents();
  }
  report::PreviewWindow preview(std::move(all), QStringLiteral("Композитний звіт"), main_.Widget());
  preview.SetPrintHandler([this](const report::PreparedReport& prepared) { PrintOnPrinter(prepared, {}); });
  show_preview_(preview);
}

// Asks for the template first and does nothing if the choice is cancelled. Of the choice just the
// id is used; new_name matters to DesignDocument alone.
void TReportPrinting::PreviewDocument(int doc_type) {
  if (const auto choice = Choose(doc_type)) {
    PreviewDocument(doc_type, choice->report_id);
  }
}

// Prepares the report once and then sends it by the route that the printer settings give for this
// template. The row check comes before the routes, so an empty report neither reaches the printer
// nor overwrites the work file of an earlier one.
void TReportPrinting::PrintDocument(int /*doc_type*/, int report_id) {
  const std::unique_ptr<Job> job = StartJob(report_id, true, TMissingTemplate::kWarn);
  if (!job) {
    return;
  }
  job->RefreshHeader();
  const report::PreparedReport prepared = job->Prepare();
  if (!WarnIfNoRows(prepared, job->Row().name)) {
    return;
  }
  const TAppSettings* settings = main_.CurrentSettings();
  // Without settings a default node stands in, so the route is still worked out in one place.
  const TSettingsNode printer_node = settings ? settings->BehaviourNode().Node("printer") : TSettingsNode();
  switch (PrintRouteFor(printer_node, report_id)) {
    case TPrintRoute::kPdf: {
      const std::filesystem::path file = WorkFolder() / "tmpprint.pdf";
      report::ExportReport(prepared, report::ExportFormat::kPdf, file, job->Row().name);
      if (!print_file_(Q(file.string()))) {
        main_.WriteToLog("lp did not take the print job " + file.string(), LogLevel::kError);
      }
      return;
    }
    // This route ends with the file in the work folder; nothing is sent to a printer from here.
    case TPrintRoute::kBitmap:
      report::WriteMonochromeBitmap(prepared, WorkFolder() / "tmpprint.bmp");
      return;
    case TPrintRoute::kPrinter:
      PrintOnPrinter(prepared, Q(job->Row().name));
      return;
  }
}

// True means go on. A template with no data bands, such as a fixed form, has no rows by nature and
// passes. With 2 data bands and 0 rows the user is warned and the caller has to stop; with 2 bands
// and 1 row it goes on.
bool TReportPrinting::WarnIfNoRows(const report::PreparedReport& prepared, const std::string& name) {
  if (prepared.data_bands == 0 || prepared.data_rows > 0) {
    return true;
  }
  // Blank sheets out of the printer say nothing of why.
  QString text = QStringLiteral("Немає чого друкувати: шаблон «") + Q(name) +
                 QStringLiteral("» не отримав жодного рядка даних.");
  if (const TfrmParentChild* child = ActiveChild()) {
    // The window may know why it has nothing to print; its reason is added on a second line, both
    // in the log and in the warning.
    if (const QString reason = child->NoPrintDataReason(); !reason.isEmpty()) {
      text += QStringLiteral("\n") + reason;
    }
  }
  main_.WriteToLog(text.toStdString(), LogLevel::kNormal);
  gui::CurrentPrompter().Warn(text);
  return false;
}

// Type 0 stands for the type of the active window. With no such window it stays 0 and is passed to
// the chooser like that.
void TReportPrinting::PrintDocument(int doc_type) {
  if (doc_type == 0) {
    if (const TfrmParentChild* child = ActiveChild()) {
      doc_type = child->DocumentType;
    }
  }
  if (const auto choice = Choose(doc_type)) {
    PrintDocument(doc_type, choice->report_id);
  }
}

// Edits a copy of the template row, and design_ changes the body in place. The row is stored when
// design_ returns true, so a cancelled design leaves the database as it was. The job lasts until
// then, which keeps the window's grids quiet while the designer is open.
void TReportPrinting::DesignDocument(int doc_type, int report_id, const std::string& report_name) {
  TfrmParentChild* child = ActiveChild();
  if (child == nullptr) {
    return;
  }
  Job job(*this, *child, false);
  TReportTemplateRow row;
  if (job.Load(report_id)) {
    row = job.Row();
  } else {
    // No such template yet: the given name and type go with an empty starting layout. The row's id
    // is not set here, and StoreReportTemplateRow inserts a row when it finds -1 there.
    row.name = report_name;
    row.doc_type = doc_type;
    row.body = report::kNewTemplateXml;
  }
  if (design_(row.body, Q(row.name))) {
    StoreReportTemplateRow(main_.ftrWrite(), row);
  }
}

void TReportPrinting::DesignDocument(int doc_type) {
  if (const auto choice = Choose(doc_type)) {
    DesignDocument(doc_type, choice->report_id, choice->new_name);
  }
}

// Nullopt means that the user cancelled. The template's name is offered as the file name, and the
// path returned has passed through WithExportExtension for the chosen format.
std::optional<std::filesystem::path> TReportPrinting::AskExportFile(const std::string& report_name) const {
  gui::FileQuestion question{QString(), Q(report::ExportFilterText()), QString(), Q(report_name)};
  question.filter_index = 3;
  const auto file = gui::CurrentPrompter().SaveFile(question);
  if (!file) {
    return std::nullopt;
  }
  std::filesystem::path path = file->toStdString();
  // The format is taken from the file name, with the one of the selected filter given as the
  // fallback.
  const auto format = report::ExportFormatOfFile(path, report::ExportFormatAt(question.filter_index).format);
  return report::WithExportExtension(path, format);
}

// The file name decides the format, with the spreadsheet as the fallback. The closing messages
// come after ExportReport returns, so an exception from it leaves the start message as the last
// one.
void TReportPrinting::WriteExport(const report::PreparedReport& prepared, const std::filesystem::path& file,
                                  const std::string& title) {
  const QString started = QStringLiteral("Розпочато експорт у файл ") + Q(file.string());
  main_.DrawStatusMessage(started);
  main_.WriteToLog(started.toStdString(), LogLevel::kNormal);
  report::ExportReport(prepared, report::ExportFormatOfFile(file, report::ExportFormat::kSpreadsheet), file,
                       title);
  const QString done = QStringLiteral("Експорт завершено.");
  main_.DrawStatusMessage(done);
  main_.WriteToLog(done.toStdString(), LogLevel::kNormal);
  gui::CurrentPrompter().Inform(done);
}

// Prepares the report and checks it for rows before asking for a file, so the user is not asked to
// name a file for an empty report. A true show_options is the branch without a dialog.
void TReportPrinting::ExportDocument(int /*doc_type*/, int report_id, int /*export_type*/,
                                     bool show_options) {
  const std::unique_ptr<Job> job = StartJob(report_id, false, TMissingTemplate::kWarn);
  if (!job) {
    return;
  }
  const report::PreparedReport prepared = job->Prepare();
  if (!WarnIfNoRows(prepared, job->Row().name)) {
    return;
  }
  std::filesystem::path file;
  if (show_options) {
    // No save dialog: the template's name as the file, in the selected (spreadsheet) format.
    std::filesystem::create_directories(WorkFolder() / "exports");
    // With ".x" added, that is what counts as the path's extension: for a template named "Act 1.2"
    // the "2" stays part of the name.
    file = report::WithExportExtension(WorkFolder() / "exports" / (job->Row().name + ".x"),
                                       report::ExportFormat::kSpreadsheet);
  } else {
    const auto chosen = AskExportFile(job->Row().name);
    if (!chosen) {
      return;
    }
    file = *chosen;
  }
  WriteExport(prepared, file, job->Row().name);
}

// Mind the overloads: with three arguments the second is the export type, while with four it is
// the template id.
void TReportPrinting::ExportDocument(int doc_type, int export_type, bool show_options) {
  if (const auto choice = Choose(doc_type)) {
    ExportDocument(doc_type, choice->report_id, export_type, show_options);
  }
}

// A shared dialog is preferred; otherwise one is created at first use and kept. Repeated calls
// return the same object, and StoreReceiver relies on that to read what the user left in the
// fields.
TdlgSendMail& TReportPrinting::MailDialog() {
  if (shared_mail_dialog_ != nullptr) {
    return *shared_mail_dialog_;
  }
  if (!mail_dialog_) {
    mail_dialog_ = std::make_unique<TdlgSendMail>(main_.Widget());
  }
  return *mail_dialog_;
}

// Exports the report to a spreadsheet, offers it in the mail dialog and afterwards compares the
// address and text with the stored ones. A missing template ends the call without a message.
void TReportPrinting::MailDocument(int /*doc_type*/, int report_id) {
  const std::unique_ptr<Job> job = StartJob(report_id, true, TMissingTemplate::kSilent);
  if (!job) {
    return;
  }
  TfrmParentChild* child = &job->Child();
  const std::filesystem::path folder = WorkFolder() / "exports";
  std::filesystem::create_directories(folder);
  const int counterparty = child->ExtCagent();
  // The name is built from the document type and the counterparty: type 5 and counterparty 120
  // give "5_120.xlsx", so a later mail of the same pair reuses the file.
  const std::filesystem::path file =
      folder / (std::to_string(child->DocumentType) + "_" + std::to_string(counterparty) + ".xlsx");
  // Removes the file of an earlier mail, so a failed export cannot leave old data to be attached.
  // A file that does not exist is no error here.
  std::filesystem::remove(file);

  // These two keep the stored values apart from the dialog's, because StoreReceiver needs them at
  // the end to see what the user changed.
  std::string receiver;
  std::string body = kDefaultMailBody;
  try {
    fb::Statement query(main_.ftrRead(), "select email, text_email from r_contragents where id = :id");
    query.SetParam("id", counterparty);
    query.Execute();
    if (query.Fetch()) {
      receiver = query.IsNull(0) ? "" : query.Get(0).AsString();
      // A null text is replaced by the default here too, so sending the default unchanged does not
      // count as an edit.
      body = query.IsNull(1) ? kDefaultMailBody : query.Get(1).AsString();
      query.Close();
    }
  } catch (const fb::Error& error) {
    // A failed read does not stop the mail: the dialog opens with the values held so far, and the
    // user can type the address.
    main_.WriteToLog(std::string("The counterparty's mail settings cannot be read: ") + error.what(),
                     LogLevel::kNormal);
  }
  report::ExportReport(job->Prepare(), report::ExportFormat::kSpreadsheet, file, job->Row().name);

  TdlgSendMail& dialog = MailDialog();
  // The dialog may still hold the previous mail, so the attachment, receiver, subject and text are
  // all set again. The server and the sender are left as the dialog has them.
  dialog.SetMailAttachFileName(Q(file.string()));
  dialog.SetMailReceiver(Q(receiver));
  dialog.SetMailSubject(Q(child->DocumentName));
  dialog.SetMailHTMLBody(Q(body));
  if (show_mail_dialog_(dialog)) {
    TSendMailArgs args;
    args.Host = dialog.MailServer().toStdString();
    args.Subject = dialog.MailSubject().toStdString();
    args.pTo = dialog.MailReceiver().toStdString();
    args.From = dialog.MailSenderLogin().toStdString();
    args.HTMLBody = dialog.MailHTMLBody().toStdString();
    // The sender's address serves as the login name as well.
    args.login = args.From;
    args.password = dialog.MailSenderPassw().toStdString();
    args.attach = dialog.MailAttachFileName().toStdString();
    main_.SendMail(args);
    if (child->DocumentType == CodeOf(DocType::kOutgoingDelivery) && child->HeaderDS != nullptr) {
      // Counts the sending on the delivery itself once SendMail has returned. The coalesce makes
      // the first one work on a null column: null becomes 1, and 4 becomes 5.
      fb::Statement update(main_.ftrWrite(),
                           "update out_delivery set email_sent = coalesce(email_sent, 0) + 1, "
                           "email_operator = :operator, email_user = :receiver where id = :id");
      update.SetParam("operator", main_.UserID());
      update.SetParam("receiver", args.pTo);
      update.SetParam("id", child->HeaderDS->FieldByName("ID").Value());
      update.Execute();
      main_.ftrWrite().Commit();
    }
  }
  // Runs after a cancelled dialog as well, so changes to the address or the text are dealt with
  // whether or not the mail was sent.
  StoreReceiver(counterparty, receiver, body);
}

// Compares the dialog's fields with the values read before it opened. If neither differs, nothing
// is written; if just the text differs, the user is asked first; a changed address is stored
// without a question.
void TReportPrinting::StoreReceiver(int counterparty, const std::string& stored_receiver,
                                    const std::string& stored_body) {
  TdlgSendMail& dialog = MailDialog();
  const std::string receiver = dialog.MailReceiver().toStdString();
  const std::string body = dialog.MailHTMLBody().toStdString();
  const bool receiver_changed = receiver != stored_receiver;
  if (!receiver_changed && body == stored_body) {
    return;
  }
  if (!receiver_changed &&
      !gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Ви змінили налаштування пошти одержувача. Запамятати ці зміни у базу даних?"))) {
    return;
  }
  // Both columns are written together, so a new address also stores the text now in the dialog.
  fb::Statement update(main_.ftrWrite(),
                       "update r_contragents set email = :email, text_email = :body where id = :id");
  update.SetParam("email", receiver);
  update.SetParam("body", body);
  update.SetParam("id", counterparty);
  update.Execute();
  main_.ftrWrite().Commit();
}

void TReportPrinting::MailDocument(int doc_type) {
  if (const auto choice = Choose(doc_type)) {
    MailDocument(doc_type, choice->report_id);
  }
}

}  // namespace common
