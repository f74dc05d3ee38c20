// Lines of a document window: goods added by scanning and by picking, the check of large numbers,
// and the documents that scanned cards open.
#include <QDialog>
#include <cmath>

#include "common/core/program/abort.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/documents/document_window.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"

namespace common {
namespace {

// Codes from 29 are weight codes of this shop's own scales.
const QString kWeightPrefix = QStringLiteral("29");
// The comparison is strict: 1000000 itself passes without a question, 1000001 is asked about.
constexpr double kLargeNumber = 1000000;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A missing field, a null and an empty string all count as having no value.
bool HasValue(const data::Field* field) {
  return field != nullptr && !field->Value().IsNull() && !field->AsString().empty();
}

// Apostrophes in the name are doubled because the name itself stands between apostrophes: м'ята is
// shown as 'м''ята'.
QString DuplicateQuestion(const std::string& name) {
  QString quoted = Q(name);
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral("Товар '") + quoted + QStringLiteral("' вже є в документі. Додати ще одну позицію?");
}

}  // namespace

// Confirms an unusually large number and then posts the record at once. Answering No, which is the
// default, cancels all pending edits of the record, not just this field; the dataset is then no
// longer editing, so the post below is skipped. Code that sets several fields before posting
// raises IgnorePostChanges to keep this from happening after each one.
void TfrmParentDoc::CheckFieldValue(data::Field& field) {
  if (IgnorePostChanges) {
    return;
  }
  data::DataSet& dataset = field.dataset();
  const data::FieldKind kind = field.kind();
  const bool numeric = kind == data::FieldKind::kSmallInt || kind == data::FieldKind::kInteger ||
                       kind == data::FieldKind::kLargeInt || kind == data::FieldKind::kFloat ||
                       kind == data::FieldKind::kBcd;
  if (numeric && !field.Value().IsNull() && field.AsFloat() > kLargeNumber) {
    gui::Question question;
    question.kind = gui::MessageKind::kWarning;
    question.buttons = gui::Buttons::kYesNo;
    question.default_answer = gui::Answer::kNo;
    question.text = Q(field.display_label()) + QStringLiteral(" справді має бути ") + Q(field.AsString()) +
                    QStringLiteral("?");
    if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
      dataset.Cancel();
    }
  }
  if (dataset.IsEditing()) {
    dataset.Post();
  }
}

// --- lines ----------------------------------------------------------------------------------------

void TfrmParentDoc::EditContentsField(const char* field_name) {
  edbContents()->setFocus();
  const int column = edbContents()->ColumnIndex(QString::fromLatin1(field_name));
  if (column >= 0 && fdsContents().RecNo() >= 0) {
    const QModelIndex index = edbContents()->view()->model()->index(edbContents()->CurrentShownRow(), column);
    edbContents()->view()->setCurrentIndex(index);
  }
  if (!fdsContents().IsEmpty() && !fdsContents().IsEditing()) {
    fdsContents().Edit();
  }
}

// A line already open is reused, so goods picked or scanned next fill it instead of starting a
// second one.
void TfrmParentDoc::AppendLineUnlessEditing() {
  if (!fdsContents().IsEditing()) {
    fdsContents().Append();
  }
}

// True means the caller may add the line: the column is missing, the code is empty, the code is
// not in the document yet, or the user wants another line. On a refusal the cursor stays on the
// line Locate found, with its AMOUNT opened, so the quantity can be changed there instead.
bool TfrmParentDoc::AskDuplicate(const char* code_field, const QString& code, const char* name_field) {
  if (!HasField(fdsContents(), code_field) || code.isEmpty() ||
      !fdsContents().Locate(code_field, fb::Value(code.toStdString()))) {
    return true;
  }
  // Read after Locate, so this is the name on the line that already has the code.
  const data::Field* name = fdsContents().FindField(name_field);
  if (gui::CurrentPrompter().ConfirmYesNo(
          DuplicateQuestion(name == nullptr ? std::string() : name->AsString()))) {
    return true;
  }
  EditContentsField("AMOUNT");
  return false;
}

// A group id of 0 or below means no restriction, and no query is run. Otherwise the goods belong
// if at least one of their group links matches a row that generate_groupstree returns for the
// group.
bool TfrmParentDoc::TovarInGroup(int group_id, int tovar_id) {
  if (group_id <= 0) {
    return true;
  }
  fb::Statement count(Host()->ftrRead(),
                      "select count(*) from c_grouptovar c join generate_groupstree(:GROUP_ID) g on g.oid = "
                      "c.group_id where c.tovar_id = :TOVAR_ID");
  count.SetParam("GROUP_ID", group_id);
  count.SetParam("TOVAR_ID", tovar_id);
  count.Execute();
  return count.Fetch() && count.Get(0).AsInt64() > 0;
}

// Adds goods through the picker. Pending edits are posted first, but an open line without an
// amount stays open so that the picked goods go into it. The duplicate and group checks come
// before EnsureHeader and the append, so declining a duplicate adds nothing.
void TfrmParentDoc::SelectTovar() {
  edbContents()->setFocus();
  if (fdsHeaders().IsEditing()) {
    fdsHeaders().Post();
  }
  if (fdsContents().IsEditing() && HasValue(fdsContents().FindField("AMOUNT"))) {
    fdsContents().Post();
  }
  auto& picker = SharedDialog<TdlgSelTovar>(this);
  picker.SetAllowEdits(true);
  // The picker starts from the goods of the current line, if it has some.
  const data::Field* current = fdsContents().IsEmpty() ? nullptr : fdsContents().FindField("TOVAR_ID");
  if (current != nullptr && !current->Value().IsNull()) {
    picker.SetTovarID(static_cast<int>(current->AsInteger()));
  }
  if (picker.exec() != QDialog::Accepted) {
    return;
  }
  const int tovar_id = picker.TovarID();
  const QString code = picker.TovarCode();
  const DocType type = static_cast<DocType>(DocumentType);
  // Incoming deliveries are searched by the external code, other types by TOVAR_CODE. Inventories
  // and both kinds of orders skip the question.
  if (type == DocType::kIncomingDelivery) {
    if (!AskDuplicate("EXT_EAN13", code, "NAME")) {
      return;
    }
  } else if (type != DocType::kInventory && type != DocType::kSupplierOrder && type != DocType::kBuyerOrder) {
    if (!AskDuplicate("TOVAR_CODE", code, "TOVAR_NAME")) {
      return;
    }
  }
  if (type == DocType::kInventory) {
    const data::Field* group = fdsHeaders().FindField("GROUP_ID");
    if (group != nullptr && !group->Value().IsNull() &&
        !TovarInGroup(static_cast<int>(group->AsInteger()), tovar_id)) {
      Refuse(QStringLiteral("Цей товар не входить в інвентаризовану групу"));
    }
  }
  EnsureHeader();
  AppendLineUnlessEditing();
  fdsContents().FieldByName("TOVAR_ID").SetAsInteger(tovar_id);
  if (!code.isEmpty()) {
    // The code goes into whichever of the two columns the document has, or into both.
    for (const char* name : {"EXT_EAN13", "TOVAR_CODE"}) {
      if (data::Field* field = fdsContents().FindField(name)) {
        field->SetValue(fb::Value(code.toStdString()));
      }
    }
  }
  if (!picker.TovarSerial().isEmpty()) {
    if (data::Field* serial = AnyField(fdsContents(), {"TOV_SERIAL", "SER_NUMB"})) {
      serial->SetAsString(picker.TovarSerial().toStdString());
    }
  }
  if (type == DocType::kPriceList) {
    if (data::Field* name = fdsContents().FindField("TOVAR_EXTNAME")) {
      name->SetAsString(picker.TovarName().toStdString());
    }
    if (data::Field* concurrence = fdsContents().FindField("CONCURRENCE_TYPE")) {
      concurrence->SetAsInteger(1);
    }
  }
  // An inventory line is posted without an amount, which is still to be entered; other documents
  // start from 1. Either way the user ends up in AMOUNT.
  if (type == DocType::kInventory) {
    fdsContents().Post();
  } else if (data::Field* amount = AnyField(fdsContents(), {"AMOUNT", "TOVAR_AMOUNT"})) {
    amount->SetAsInteger(1);
  }
  EditContentsField("AMOUNT");
}

// Only moves the cursor and changes no data. When TOVAR_CODE exists it alone decides; otherwise
// INT_EAN13 is tried first and EXT_EAN13 only if that finds nothing.
void TfrmParentDoc::LocateInPostedDocument(const QString& code) {
  const fb::Value value(code.toStdString());
  if (HasField(fdsContents(), "TOVAR_CODE")) {
    fdsContents().Locate("TOVAR_CODE", value);
    return;
  }
  if (!(HasField(fdsContents(), "INT_EAN13") && fdsContents().Locate("INT_EAN13", value)) &&
      HasField(fdsContents(), "EXT_EAN13")) {
    fdsContents().Locate("EXT_EAN13", value);
  }
}

// Turns a scanned code into a line: looks up the goods, runs the checks for the document type,
// then fills and posts a line and leaves the user in AMOUNT. In a posted document the scan only
// finds the line.
void TfrmParentDoc::ScanBarcode(const QString& code) {
  TfrmHeadLines::ScanBarcode(code);
  if (!fdsContents().Active() && fdsHeaders().Active() && !fdsContents().select_sql().empty()) {
    fdsContents().Open();
  }
  EnsureHeader();
  fdsContents().SetFiltered(false);
  edbContents()->setFocus();

  fsp_get_info_by_ean_.SetParam("EAN13", fb::Value(code.toStdString()));
  fsp_get_info_by_ean_.ExecProc();
  // Null here means that the code is unknown; the branches below depend on it.
  const fb::Value tovar = fsp_get_info_by_ean_.Output("TOVAR_ID");

  const data::Field* commited = fdsHeaders().FindField("COMMITED");
  if (commited != nullptr && !commited->Value().IsNull() && commited->AsBoolean()) {
    LocateInPostedDocument(code);
    return;
  }
  // A complete line is posted first, otherwise AppendLineUnlessEditing would reuse it and the new
  // code would overwrite its goods. A line still lacking goods or an amount stays open and takes
  // this scan.
  if (fdsContents().IsEditing() && HasValue(fdsContents().FindField("TOVAR_ID")) &&
      HasValue(fdsContents().FindField("AMOUNT"))) {
    fdsContents().Post();
  }
  const DocType type = static_cast<DocType>(DocumentType);
  if (type == DocType::kIncomingDelivery && code.startsWith(kWeightPrefix)) {
    Refuse(QStringLiteral("Коди що починаються на 29 не можна реєструвати як вхідні."));
  }
  if (type == DocType::kInventory && !tovar.IsNull()) {
    const data::Field* group = fdsHeaders().FindField("GROUP_ID");
    if (group != nullptr && !group->Value().IsNull() &&
        !TovarInGroup(static_cast<int>(group->AsInteger()), static_cast<int>(tovar.AsInt64()))) {
      Refuse(QStringLiteral("Цей товар не входить в інвентаризовану групу"));
    }
  }
  // Asked only when the current line has an amount. Unlike in SelectTovar, orders are asked as
  // well.
  if (!fdsContents().IsEmpty() && HasValue(fdsContents().FindField("AMOUNT"))) {
    if (type == DocType::kIncomingDelivery) {
      if (!AskDuplicate("EXT_EAN13", code, "NAME")) {
        return;
      }
    } else if (type != DocType::kInventory && !AskDuplicate("TOVAR_CODE", code, "TOVAR_NAME")) {
      return;
    }
  }
  AppendLineUnlessEditing();
  if (data::Field* field =
          fdsContents().FindField(type == DocType::kIncomingDelivery ? "EXT_EAN13" : "TOVAR_CODE")) {
    field->SetValue(fb::Value(code.toStdString()));
  }
  // Keeps CheckFieldValue from posting between the writes to TOVAR_ID and AMOUNT; the line is
  // posted once, further down. The guard clears the flag on each return below.
  IgnorePostChanges = true;
  struct Restore {
    bool& flag;
    ~Restore() { flag = false; }
  } restore{IgnorePostChanges};
  if (tovar.IsNull()) {
    if (type == DocType::kInventory) {
      // The line already holds the scanned code, so it is dropped before the unknown code is
      // handed on.
      fdsContents().Cancel();
      ProcessUnknownCode(code);
      return;
    }
    auto& picker = SharedDialog<TdlgSelTovar>(this);
    if (type == DocType::kIncomingDelivery) {
      picker.SetQueryCode(code);
      picker.SetAllowEdits(true);
    }
    if (picker.exec() != QDialog::Accepted) {
      // A line without goods cannot be stored.
      fdsContents().Cancel();
      return;
    }
    fdsContents().FieldByName("TOVAR_ID").SetAsInteger(picker.TovarID());
  } else {
    fdsContents().FieldByName("TOVAR_ID").SetValue(tovar);
  }
  if (data::Field* amount = fdsContents().FindField("AMOUNT")) {
    if (type == DocType::kInventory) {
      // The amount stays null until it is entered, so the scan is not taken as one counted piece.
      amount->SetValue(fb::Value());
    } else {
      amount->SetAsInteger(1);
    }
  }
  if (fdsContents().IsEditing()) {
    fdsContents().Post();
  }
  EditContentsField("AMOUNT");
}

// Does nothing here: an unknown code in an inventory ends with its line cancelled.
void TfrmParentDoc::ProcessUnknownCode(const QString&) {}

// Writes the code as the serial number of the current line and posts it at once, which is why a
// line must exist first. Without a SER_NUMB column only the base class handles the code.
void TfrmParentDoc::ScanOtherCode(const QString& code) {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    gui::CurrentPrompter().Inform(QStringLiteral("Виберіть товар перш ніж задавати серійний номер."));
    return;
  }
  TfrmHeadLines::ScanOtherCode(code);
  if (data::Field* serial = fdsContents().FindField("SER_NUMB")) {
    if (!fdsContents().IsEditing()) {
      fdsContents().Edit();
    }
    serial->SetAsString(code.toStdString());
    fdsContents().Post();
  }
}

// After the base class, three kinds of scanned card act on the current document: a counterparty
// moves the header cursor to its ID, a worker goes to the staff card, and a market agent is linked
// to the document by a new c_netmarket row.
void TfrmParentDoc::OpenScannedDocument(int doc_type, int doc_id) {
  TfrmHeadLines::OpenScannedDocument(doc_type, doc_id);
  switch (doc_type) {
    case CodeOf(DocType::kCounterparty):
      fdsHeaders().Locate("ID", fb::Value(doc_id));
      break;
    case CodeOf(DocType::kWorker):
      staff_card_.Post(doc_id);
      break;
    case CodeOf(DocType::kMarketAgent):
      InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
        fb::Statement link(
            transaction,
            "insert into c_netmarket (cagent_id, doc_id, doc_type) values (:CAGENT, :DOC, :TYPE)");
        link.SetParam("CAGENT", doc_id);
        link.SetParam("DOC", DocumentID());
        link.SetParam("TYPE", DocumentType);
        link.Execute();
      });
      break;
    default:
      break;
  }
}

}  // namespace common
