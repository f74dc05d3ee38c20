/*
 * Runs the stock count window on top of the general stock document. Scrolling to another act
 * reloads its parts, scrolling to another line moves the part selector, and posting a line
 * completes its goods name and part. A scanned barcode takes the base's path and may then be set
 * to amount 1; a scanned serial is matched to a line, or brings a line of its goods through that
 * same barcode path. The scroll hook shares filling_parts_ with the methods that rebuild the
 * parts, so the selector does not follow the lines meanwhile.
 */
#include "warehouse/documents/stock_count_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/codes_list_dialog.h"
#include "common/ui/windows/window_classes.h"
#include "data/macro.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/keys/hot_keys.h"
#include "warehouse/labels/label_print_dialog.h"
#include "warehouse/widgets/money_grids.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

const QColor kCountedRed(255, 0, 0);
const QColor kCountedBlue(0, 0, 255);

}  // namespace

TfrmDIRevision::TfrmDIRevision(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDIRevision), parent,
                           Creation::kByDescendant) {
  AddBarButton("btnCommitDoc", "btnCheckRevision", "Перевірити інвентаризацію", "Перевірити", "view-refresh",
               [this] { CheckRevision(); });
  AddBarButton("btnCommitDoc", "btnMakeEmptyInv", "Сформувати порожній інвентаризаційний акт", "Залишки",
               "document-new", [this] { MakeEmptyInv(); });
  AddBarButton("btnSelectTovar", "btnAddLabel", "Додати етикетку в чергу друку", "Етикетка", "document-print",
               [this] { AddLabel(); });
  // The controls come before the handlers below, because the scroll handlers reach
  // cmb_revision_part_, which is null until this call.
  BuildPartControls();
  HotKeys().Bind(Qt::CTRL | Qt::Key_U, [this] { ShowUnknownCodes(); });

  // The part filter is a condition on the part only; the macro holds nothing else.
  data::SqlDataSet& lines = fdsContents();
  // The condition is put right before the ordering, so the base select must already have a where
  // clause and contain " order by " in exactly this form. If the text is not found, insert gets
  // npos as its position and throws std::out_of_range. The macro's default, 1 = 1, lets every line
  // through until ShowOnePart sets a part.
  std::string select = lines.select_sql();
  select.insert(select.find(" order by "), " and ({{REVISIONPART|1 = 1}})");
  lines.SetSelectSql(select);

  // The capture copies the handler already installed before the assignment replaces it, so the
  // base behaviour runs first and the parts are reloaded after it. Assigning without the chain
  // would drop the base's own work on a scroll.
  fdsHeaders().after_scroll = [this, base = fdsHeaders().after_scroll](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    ReloadParts();
  };
  lines.after_scroll = [this, base = lines.after_scroll](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    FollowLinePart();
  };
  lines.before_post = [this, base = lines.before_post](data::DataSet& dataset) {
    base(dataset);
    data::Field& name = dataset.FieldByName("TOVAR_NAME");
    // The name is looked up only when it is missing and the goods id is known, so a name already
    // on the line is kept. An id without a row in r_tovar leaves the name null.
    if (name.Value().IsNull() && !dataset.FieldByName("TOVAR_ID").Value().IsNull()) {
      fb::Statement goods(Main().ftrRead(), "select name from r_tovar where id = :ID");
      goods.SetParam("ID", dataset.FieldByName("TOVAR_ID").Value());
      goods.Execute();
      if (goods.Fetch()) {
        name.SetValue(goods.Get(0));
      }
    }
    // A line counted while a part is shown belongs to that part.
    data::Field& part = dataset.FieldByName("REVISION_PART");
    if (part.Value().IsNull() && ChosenPart() > 0) {
      part.SetAsInteger(ChosenPart());
    }
  };
  // The base was constructed with kByDescendant, so the creation step is called here, after the
  // select text, the controls and the handlers are in place.
  FormCreate();
}

// Puts the part controls on the bar that holds btnSelectTovar. That button must exist by now, and
// its bar must be laid out by a QHBoxLayout, since the cast is not checked at run time.
void TfrmDIRevision::BuildPartControls() {
  QWidget* bar = Button("btnSelectTovar")->parentWidget();
  auto* layout = static_cast<QHBoxLayout*>(bar->layout());
  // Inserts before the last item of the bar, which therefore stays last: with 6 items the new
  // widget takes index 5 and the old last one moves to 6. Repeated calls keep the widgets in call
  // order.
  const auto add = [&](QWidget* widget) { layout->insertWidget(layout->count() - 1, widget); };

  btn_all_one_mode_ = new QPushButton(QStringLiteral("1"), bar);
  btn_all_one_mode_->setObjectName(QStringLiteral("btnAllOneMode"));
  btn_all_one_mode_->setToolTip(QStringLiteral("Все по одному: кожне сканування — одна одиниця товару"));
  btn_all_one_mode_->setFixedWidth(32);
  connect(btn_all_one_mode_, &QPushButton::clicked, this, [this] { ToggleAllOneMode(); });
  add(btn_all_one_mode_);

  chk_show_one_part_ = new QCheckBox(QStringLiteral("Показувати лише одну частину"), bar);
  chk_show_one_part_->setObjectName(QStringLiteral("chkShowOnePart"));
  // clicked comes from the user and not from setChecked, so ShowOnePart can set the box itself
  // without being called again.
  connect(chk_show_one_part_, &QCheckBox::clicked, this, [this](bool on) { ShowOnePart(on); });
  add(chk_show_one_part_);

  cmb_revision_part_ = new QComboBox(bar);
  cmb_revision_part_->setObjectName(QStringLiteral("cmbRevisionPart"));
  cmb_revision_part_->setToolTip(QStringLiteral("Частина інвентаризації"));
  cmb_revision_part_->setMinimumWidth(160);
  // activated is emitted for a choice by the user, not for setCurrentIndex. ReloadParts and
  // FollowLinePart can thus move the selector without moving the line cursor through SelectPart.
  connect(cmb_revision_part_, &QComboBox::activated, this, [this](int index) { SelectPart(index); });
  add(cmb_revision_part_);

  auto* add_part = new QToolButton(bar);
  add_part->setObjectName(QStringLiteral("btnAddPart"));
  add_part->setText(QStringLiteral("+"));
  add_part->setToolTip(QStringLiteral("Додати частину інвентаризації"));
  connect(add_part, &QToolButton::clicked, this, [this] { AddPart(); });
  add(add_part);
}

void TfrmDIRevision::InitChild() {
  common::TfrmStockDoc::InitChild();
  // A shortage in red, a surplus in blue.
  edbContents()->SetCellStyler([this](int row, int) {
    // The base style is taken first and only its text colour is replaced. An OFFSET_AMOUNT of -2
    // gives red and 3 gives blue, while 0 or null keeps the base colour.
    gui::CellStyle style = RowStyle(fdsContents(), row, false);
    const data::Field* offset = fdsContents().FindField("OFFSET_AMOUNT");
    // The grid may ask for a row the data set does not hold; ValueAt is reached only for an
    // existing row and an existing column.
    if (offset == nullptr || row < 0 || row >= fdsContents().RecordCount()) {
      return style;
    }
    const fb::Value& value = fdsContents().ValueAt(row, offset->index());
    const double difference = value.IsNull() ? 0.0 : value.AsDouble();
    if (difference < 0) {
      style.foreground = kCountedRed;
    } else if (difference > 0) {
      style.foreground = kCountedBlue;
    }
    return style;
  });
  // Fills the selector and the part column for the act that is current when the window starts.
  ReloadParts();
}

void TfrmDIRevision::FillPickLists() {
  common::TfrmStockDoc::FillPickLists();
  FillPickList(edbHeaders(), "GROUP_ID", "select oid, oname from generate_groupstree(0)");
}

void TfrmDIRevision::ProcessUnknownCode(const QString& code) {
  common::TfrmStockDoc::ProcessUnknownCode(code);
  // The code is added on each call, so one scanned twice is listed twice. The list lives as long
  // as the window, unless ShowUnknownCodes clears it.
  unknown_codes_ << code;
}

// --- parts -------------------------------------------------------------------------------------------

int TfrmDIRevision::ChosenPart() const {
  // 0 means that no part is chosen. Callers test for a value above 0 before they use it as a part
  // id.
  return cmb_revision_part_->currentIndex() < 0 ? 0 : cmb_revision_part_->currentData().toInt();
}

void TfrmDIRevision::ReloadParts() {
  // Set while the list is rebuilt, so that FollowLinePart does not react to a half-filled
  // selector.
  filling_parts_ = true;
  cmb_revision_part_->clear();
  fb::Statement parts(Main().ftrRead(),
                      "select id, part_name from int_revisionparts where revision_id = :RID order by id");
  parts.SetParam("RID", DocumentID());
  parts.Execute();
  while (parts.Fetch()) {
    // The part id travels as item data; ChosenPart reads it back and FollowLinePart searches by
    // it.
    cmb_revision_part_->addItem(QString::fromStdString(parts.Get(1).AsString()),
                                static_cast<int>(parts.Get(0).AsInt64()));
  }
  // An act without parts gets index -1, which ChosenPart reports as 0.
  cmb_revision_part_->setCurrentIndex(cmb_revision_part_->count() > 0 ? 0 : -1);
  filling_parts_ = false;
  FillPickList(edbContents(), "REVISION_PART",
               "select id, part_name from int_revisionparts where revision_id = " +
                   std::to_string(DocumentID()) + " order by id");
  // The filter still names the part chosen before the reload, so it is applied again with the part
  // chosen now. If the act has no parts, ShowOnePart resets it.
  if (chk_show_one_part_->isChecked()) {
    ShowOnePart(true);
  }
}

void TfrmDIRevision::AddPart() {
  // A part row refers to its act by id, so an act without an id cannot have parts.
  if (DocumentID() == 0) {
    return;
  }
  const std::optional<QString> name = gui::CurrentPrompter().Input(
      QStringLiteral("Нова частина"), QStringLiteral("Введіть назву для нової частини"), QString());
  // A cancelled prompt and a name of spaces alone both add nothing.
  if (!name || name->trimmed().isEmpty()) {
    return;
  }
  ExecuteOwn("insert into int_revisionparts (revision_id, part_name) values (:RID, :PNAME)",
             {{"RID", fb::Value(DocumentID())}, {"PNAME", fb::Value(name->trimmed().toStdString())}});
  ReloadParts();
  // The new part is the last one; it stays chosen while the lines are read again.
  cmb_revision_part_->setCurrentIndex(cmb_revision_part_->count() - 1);
  // Reading the lines again moves their cursor, and the scroll hook would then pull the selector
  // to the part of the current line. The flag holds the new part in place until the refresh is
  // done.
  filling_parts_ = true;
  SaveSettings();
  fdsContents().FullRefresh();
  LoadSettings();
  filling_parts_ = false;
}

void TfrmDIRevision::SelectPart(int index) {
  // The index is set here as well, so that a call from code chooses the part just as a click does.
  // Without lines the choice alone is kept.
  cmb_revision_part_->setCurrentIndex(index);
  data::SqlDataSet& lines = fdsContents();
  if (!lines.Active() || lines.IsEmpty()) {
    return;
  }
  lines.CheckBrowseMode();
  // Locate leaves the cursor on a line of the part when it finds one; the last line is the
  // fallback.
  if (!lines.Locate("REVISION_PART", fb::Value(ChosenPart()))) {
    lines.Last();
  }
}

void TfrmDIRevision::ShowOnePart(bool on) {
  // Keeps the box in step when the call comes from code, as in ReloadParts.
  chk_show_one_part_->setChecked(on);
  data::SqlDataSet& lines = fdsContents();
  // With part 7 chosen the macro becomes the condition REVISION_PART = 7. Switching off, or having
  // no part chosen, returns it to its default. The refresh below is needed because a changed macro
  // acts only when the select runs again.
  if (on && ChosenPart() > 0) {
    lines.SetMacro("REVISIONPART", data::MacroValue::IntEquals("REVISION_PART", ChosenPart()));
  } else {
    lines.ResetMacro("REVISIONPART");
  }
  if (lines.Active()) {
    lines.FullRefresh();
  }
}

void TfrmDIRevision::FollowLinePart() {
  const data::SqlDataSet& lines = fdsContents();
  // A line being edited is left alone: before_post reads the selector for a line that has no part
  // yet, so the selector must not change under it.
  if (filling_parts_ || cmb_revision_part_->count() == 0 || !lines.Active() || lines.IsEmpty() ||
      lines.IsEditing()) {
    return;
  }
  const data::Field& part = lines.FieldByName("REVISION_PART");
  if (!part.Value().IsNull()) {
    const int index = cmb_revision_part_->findData(static_cast<int>(part.AsInteger()));
    // A part id that the selector does not list leaves the choice as it is.
    if (index >= 0) {
      cmb_revision_part_->setCurrentIndex(index);
    }
  }
}

// --- counting ----------------------------------------------------------------------------------------

void TfrmDIRevision::ToggleAllOneMode() {
  all_one_mode_ = !all_one_mode_;
  // The caption is red while the mode is on.
  btn_all_one_mode_->setStyleSheet(all_one_mode_ ? QStringLiteral("color: rgb(255, 0, 0);")
                                                 : QStringLiteral("color: rgb(0, 0, 0);"));
}

void TfrmDIRevision::ScanBarcode(const QString& code) {
  // The base scan goes first because it decides which line is current; the amount and the stock
  // message below both work on that line.
  common::TfrmStockDoc::ScanBarcode(code);
  data::SqlDataSet& lines = fdsContents();
  if (all_one_mode_ && lines.Active() && !lines.IsEmpty()) {
    SetLineValues({{"AMOUNT", fb::Value(1)}});
  }
  ShowScannedRest();
}

void TfrmDIRevision::ShowScannedRest() {
  try {
    // The goods code comes from the current line, not from the scanned text, so the message
    // describes the line the scan ended on.
    const std::string code = LineText("TOVAR_CODE").toStdString();
    fb::Statement rest(Main().ftrRead(),
                       "select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = :CODE and "
                       "storage_id = :STORAGE");
    rest.SetParam("CODE", code);
    rest.SetParam("STORAGE", Main().StorageID());
    rest.Execute();
    // A sum without grouping gives exactly one row, and coalesce turns an empty sum into 0, so the
    // result of Fetch needs no test.
    rest.Fetch();
    // The amount is padded to eight characters with three decimals, so 12.5 is shown as "12.500"
    // after two extra spaces. The UTF-8 copy of the name lives until the whole call ends, which
    // keeps the pointer valid.
    Main().DrawStatusMessage(QString::asprintf("На даний момент на залишку є %8.3f одиниць товару '%s'.",
                                               rest.Get(0).AsDouble(),
                                               LineText("TOVAR_NAME").toUtf8().constData()));
  } catch (const std::exception&) {
    Main().DrawStatusMessage(QStringLiteral("Товару немає на залишку."));
  }
}

void TfrmDIRevision::ScanOtherCode(const QString& code) {
  // The document base asks for a goods line first; a serial counted here may bring its own goods.
  common::TfrmParentBase::ScanOtherCode(code);
  if (fdsHeaders().IsEmpty()) {
    return;
  }
  CountSerial(code, false);
}

std::string TfrmDIRevision::SerialGoodsCode(const QString& serial) {
  // Both tables are searched, and source ranks them: a match in c_eanserial wins over one in
  // c_eansn even if its id is higher, and within one table the lowest id wins. Rows without a
  // barcode are skipped. An empty result tells CountSerial that the goods are unknown.
  fb::Statement known(
      Main().ftrRead(),
      "select first 1 ean13 from (select ean13, 0 as source, id from c_eanserial where serial = "
      ":SERIAL union all select ean13, 1, id from c_eansn where ser_numb = :SERIAL) "
      "where ean13 is not null order by source, id");
  known.SetParam("SERIAL", serial.toStdString());
  known.Execute();
  return known.Fetch() ? known.Get(0).AsString() : std::string();
}

void TfrmDIRevision::SetLineSerial(const QString& serial) {
  // A serial number stands for one piece, so the amount is set to 1 together with it.
  SetLineValues({{"SERIAL", fb::Value(serial.toStdString())}, {"AMOUNT", fb::Value(1)}});
}

// Tries the cases in order: a line that has the serial, a serial of unknown goods, the current
// line if it holds the right goods without a serial, and last a new scan of the goods. A serial
// counted before only moves the cursor to its line, so scanning it twice does not count it twice.
void TfrmDIRevision::CountSerial(const QString& serial, bool again) {
  data::SqlDataSet& lines = fdsContents();
  lines.CheckBrowseMode();
  if (!lines.IsEmpty() && lines.Locate("SERIAL", fb::Value(serial.toStdString()))) {
    return;
  }
  const std::string goods_code = SerialGoodsCode(serial);
  // Without known goods the serial goes to the current line, so there has to be one; on an empty
  // act the user is asked to choose goods first.
  if (goods_code.empty()) {
    if (lines.IsEmpty()) {
      gui::CurrentPrompter().Inform(QStringLiteral("Виберіть товар перш ніж задавати серійний номер."));
      return;
    }
    SetLineSerial(serial);
    return;
  }
  if (!lines.IsEmpty() && LineText("TOVAR_CODE").toStdString() == goods_code &&
      LineText("SERIAL").isEmpty()) {
    SetLineSerial(serial);
    return;
  }
  // The second pass ends here if the barcode scan did not leave a suitable line under the cursor.
  // Without this stop the two calls would repeat each other endlessly.
  if (again) {
    return;
  }
  // Another piece: a line of its goods as if their barcode was scanned, and the serial on it.
  ScanBarcode(QString::fromStdString(goods_code));
  CountSerial(serial, true);
}

void TfrmDIRevision::ShowUnknownCodes() {
  auto& codes = common::SharedDialog<common::TdlgCodesList>(this);
  codes.SetCodesList(unknown_codes_);
  // Only the clear choice empties the list; closing the dialog in another way keeps the codes for
  // next time.
  if (codes.exec() == common::TdlgCodesList::kClearList) {
    unknown_codes_.clear();
  }
}

void TfrmDIRevision::AddLabel() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  auto& labels = common::SharedDialog<TdlgPrintLabels>(this);
  labels.SetTovarCode(LineText("TOVAR_CODE"));
  labels.SetTovarName(LineText("TOVAR_NAME"));
  labels.SetTovarPrice(LineNumber("PRICE"));
  // The cast drops the fraction, so a line of 2.7 proposes 2 labels.
  labels.SetTovarAmount(static_cast<int>(LineNumber("AMOUNT")));
  if (labels.exec() != QDialog::Accepted) {
    return;
  }
  // The values are read back from the dialog, so what the user changed there is what gets queued.
  ExecuteOwn("execute procedure addlabel_to_spool(:CODE, :AMOUNT, :PRINT_ID, null)",
             {{"CODE", fb::Value(labels.TovarCode().toStdString())},
              {"AMOUNT", fb::Value(labels.TovarAmount())},
              {"PRINT_ID", fb::Value(labels.LabelType())}});
  Main().DrawStatusMessage(QStringLiteral("В чергу друку додано %1 шт етикеток %2")
                               .arg(labels.TovarAmount())
                               .arg(labels.TovarCode()));
}

// --- filling and checking ----------------------------------------------------------------------------

void TfrmDIRevision::MakeEmptyInv() {
  // A missing field or a null counts as not posted; only the value 1 does.
  const data::Field* posted = fdsHeaders().IsEmpty() ? nullptr : fdsHeaders().FindField("COMMITED");
  const bool is_posted = posted != nullptr && !posted->Value().IsNull() && posted->AsInteger() == 1;
  const bool has_lines = fdsContents().Active() && !fdsContents().IsEmpty();
  // An act with no id, a posted act, or one that already has lines is left alone and a new one is
  // started. An open act with an id and no lines is filled itself.
  if (DocumentID() == 0 || is_posted || has_lines) {
    fdsHeaders().Insert();
  }
  // The header has to be stored before the fill, because the new lines refer to its id.
  if (fdsHeaders().IsEditing()) {
    fdsHeaders().Post();
  }
  // Reads the stored header back, since the group, storage and date of the fill are taken from it.
  fdsHeaders().Refresh();
  const data::SqlDataSet& act = fdsHeaders();
  try {
    // Lives as long as the try block, so it ends on success and on an exception alike.
    const TSqlWaitCursor wait;
    ExecuteOwn(
        // The positions are numbered here: the database would look for the last one at every line.
        "insert into int_revisionbody (revision_id, paper_pos, tovar_id, tovar_code, tovar_name, amount, "
        "inc_price, price) "
        "select :RID, row_number() over (order by r.tovar_code), r.tovar_id, r.tovar_code, t.name, "
        "r.tovar_amount, r.inc_price, r.out_price "
        "from select_rests_ondate(:GROUP_ID, null, :STORAGE, :DOC_DATE) r "
        "join r_tovar t on t.id = r.tovar_id where r.tovar_amount > 0",
        {{"RID", fb::Value(DocumentID())},
         {"GROUP_ID", act.FieldByName("GROUP_ID").Value()},
         {"STORAGE", act.FieldByName("STORAGE").Value()},
         {"DOC_DATE", act.FieldByName("DOC_DATE").Value()}});
  } catch (const std::exception&) {
    // A failed fill leaves the lines as they were.
    return;
  }
  fdsContents().FullRefresh();
}

void TfrmDIRevision::CheckRevision() {
  try {
    // The check is done in the database, so the header and then the lines are read again to show
    // its results. On an error neither is refreshed.
    ExecuteOwn("execute procedure check_revision :ID", {{"ID", fb::Value(DocumentID())}});
  } catch (const std::exception&) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось провести звірку інвентаризації."));
    return;
  }
  fdsHeaders().Refresh();
  fdsContents().FullRefresh();
}

}  // namespace warehouse
