/*
 * Runs the window of incoming deliveries over two datasets, headers from vw_inc_delivery and lines
 * from vw_inc_deliverybody. The constructor gives them their SQL and event hooks, and InitChild()
 * later sets up their fields and the reactions to header changes. Ordinary edits are posted
 * through the datasets, while mark-ups, corrections of posted lines and serial numbers go through
 * separate statements, after which the datasets are reloaded. Scanned codes are stored as serials
 * of the current line, and prev_serial_ keeps the last one so that a second scan can close a
 * range.
 */
#include "warehouse/documents/incoming_delivery.h"

#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "common/core/program/abort.h"
#include "common/core/settings/app_settings.h"
#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/core/sql/unchanged_guard.h"
#include "common/ui/documents/closed_doc_correction_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "data/macro.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/keys/hot_keys.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// Lists the same fields as kHeaderColumns. The table is used twice, for the default grid columns
// in the constructor and for the field labels in InitChild(), so a new column belongs in both
// places.
constexpr common::TFieldLabel kHeaderLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"INT_CONTRAGENT", "Вн.контрагент", false},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false},
    {"ALIAS", "Постачальник", true, 150},
    {"REASON", "Причина", false},
    {"DOC_NUMBER", "Номер", true},
    {"DOC_DATE", "Дата приходу", true, 120},
    {"EXT_DATE", "Дата виписки", true, 110},
    {"AMOUNT", "Кількість", false},
    {"PRICE", "Сума", true},
    {"CORRECT_PRICE", "Корегуюча сума", false},
    {"C_SUMM", "Сума у валюті", false},
    {"S_SUMM", "Продажна сума", true, 120},
    {"EXT_PRICE", "Витрати", false},
    {"CALC_PDV", "Нарахувати ПДВ", false},
    {"PDV", "Сума ПДВ", false},
    {"SENDER", "Відправив", false},
    {"RECEIVER", "Одержав", false},
    {"OPERATOR", "ІД оператора", false},
    {"OPERATOR_NAME", "Імя оператора", true, 150},
    {"NOTE", "Примітка", true, 150},
    {"COMMITED", "Завершена", false},
    {"STORAGE", "Склад", true},
    {"CURRENCY", "Валюта", false},
    {"COURCE", "Курс", false},
    {"CLOSECOUNT", "К-ть редагувань", true, 130},
    {"AVGADDON", "Націнка", false},
    {"REDUCE", "Знижка", false},
    {"DAILY_INC", "Денна прихід.сума", false},
    {"DAILY_OUT", "Денна продаж.сума", false},
    {"IS_EXCISE", "Акциз", false},
    {"DELETED", "Видалено", false},
    {"FLD_SERVICE", "", false},
};

// Lists the same fields as kLineColumns and is used in the same two places as the header table.
constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "ІД", false},
    {"DELIVERY_ID", "ІД накладної", false},
    {"PAPER_POS", "№ п/п", true, 50},
    {"TOVAR_ID", "ІД товару", false},
    {"NAME", "Назва товару", true, 250},
    {"SEC_NAME", "Додаткова назва", false},
    {"AMOUNT", "Кількість", true},
    {"PRICE", "Ціна", true},
    {"C_PRICE", "Ціна у валюті", false},
    {"SELL_PRICE", "Відпускна ціна", true, 120},
    {"ADDON", "Націнка", true},
    {"PDV", "ПДВ", false},
    {"SUMM", "Сума", true},
    {"SPDV", "Сума ПДВ", false},
    {"SPRC", "Відпускна сума", true, 120},
    {"C_SUMM", "Сума у валюті", false},
    {"INT_EAN13", "Внутрішній код", false},
    {"EXT_EAN13", "Зовнішній код", true, 120},
    {"NOTE", "Примітка", true},
    {"TERM_GOOD", "Придатний до", false},
    {"TERM_WARN", "Попереджувати з", false},
    {"SERIALS", "Серійні номери", false},
    {"PTYPE", "Тип позиції", false},
    {"PRINT_LABELS", "Друк етикеток", true, 120},
    {"REAPPRISED_STOR", "Дооцінено по складу", false},
    {"REAPPRISED_GLOB", "Дооцінено всього", false},
    {"REST_STORAGE", "Залишок по відділу", true, 140},
    {"CONCURRENCE_TYPE", "Тип співпадіння", false},
    {"RELEVANTS", "Подібні", false},
    {"PRICE_CHANGED", "Ціна змінилась", false},
    {"TOVAR_EXTARTICLE", "Артикул постачальника", false},
    {"GROUP_ID", "Ідентифікатор групи", false},
    {"GROUP_NAME", "Назва групи", false},
    {"TOVAR_STATE", "Стан товару", true},
    {"SER_NUMB", "Серійний номер", false},
    {"DELETED", "Видалено", false},
    {"FLD_SERVICE", "", false},
};

// Shared by the select and the refresh statement, so a reloaded row has the same columns as a
// listed one. The trailing space matters, because a where clause is appended directly.
const char* const kHeaderColumns =
    "select id, int_contragent, ext_contragent, alias, reason, doc_number, doc_date, ext_date, amount, "
    "price, "
    "correct_price, c_summ, s_summ, ext_price, calc_pdv, pdv, sender, receiver, operator, operator_name, "
    "note, "
    "commited, storage, currency, cource, closecount, avgaddon, reduce, daily_inc, daily_out, is_excise, "
    "deleted, fld_service from vw_inc_delivery ";

// Ends with a space for the same reason as the header text. Code below looks some of these columns
// up by name, such as PRICE_CHANGED for the row colour and TOVAR_STATE for the pick list.
const char* const kLineColumns =
    "select id, delivery_id, paper_pos, tovar_id, name, sec_name, amount, price, c_price, sell_price, addon, "
    "pdv, summ, spdv, sprc, c_summ, int_ean13, ext_ean13, note, term_good, term_warn, serials, ptype, "
    "print_labels, reapprised_stor, reapprised_glob, rest_storage, concurrence_type, relevants, "
    "price_changed, tovar_extarticle, group_id, group_name, tovar_state, ser_numb, deleted, fld_service "
    "from vw_inc_deliverybody ";

// Computed by the database: shown, never written.
const char* const kComputedLineColumns[] = {"NAME",
                                            "SEC_NAME",
                                            "ADDON",
                                            "PDV",
                                            "SUMM",
                                            "SPDV",
                                            "SPRC",
                                            "C_SUMM",
                                            "TERM_GOOD",
                                            "TERM_WARN",
                                            "REST_STORAGE",
                                            "REAPPRISED_STOR",
                                            "REAPPRISED_GLOB",
                                            "SERIALS",
                                            "PRICE_CHANGED",
                                            "GROUP_ID",
                                            "GROUP_NAME",
                                            "TOVAR_EXTARTICLE"};
// The header's counterpart of the list above: InitChild() makes these fields read-only, and
// neither the header insert nor the header update names them.
const char* const kComputedHeaderColumns[] = {"ALIAS",         "AMOUNT",    "PRICE",     "C_SUMM",
                                              "S_SUMM",        "PDV",       "DAILY_INC", "DAILY_OUT",
                                              "OPERATOR_NAME", "CLOSECOUNT"};

// A correction needs more than a storekeeper's rights.
constexpr int kCorrectionRights = 2;
// Serials that differ only in this many last digits form a range.
constexpr int kRangeDigits = 5;

}  // namespace

// Prepares both datasets before FormCreate() is called. The header hooks keep the handler they
// find as base and call it first; the line hooks are assigned without calling an earlier handler.
TfrmDIDelivery::TfrmDIDelivery(QWidget* parent)
    : common::TfrmParentDoc(QLatin1String(window_class::kTfrmDIDelivery), QStringLiteral("frmDIDelivery"),
                            parent) {
  setWindowTitle(QStringLiteral("Прихідні накладні"));
  fdsContragents().SetMacro("CTYPE", data::MacroValue::InIntList("CTYPE", {0, 2, 5}));

  data::SqlDataSet& headers = fdsHeaders();
  // An ID of -1 stands for all suppliers and switches the supplier condition off. The cast drops
  // the time of day, so a delivery entered at 17:40 on the last day of the period is still listed.
  // Deleted headers appear when SHOWDEL is 1, and the id orders deliveries with equal dates.
  headers.SetSelectSql(std::string(kHeaderColumns) +
                       "where (ext_contragent = :ID or :ID = -1) and int_contragent = :INT_CA and "
                       "cast(doc_date as date) between :START_DATE and :STOP_DATE and "
                       "(deleted = 0 or :SHOWDEL = 1) order by doc_date desc, id desc");
  // Looks the row up by id alone, so a header can be reloaded even when its new date or supplier
  // no longer fits the list's filter.
  headers.SetRefreshSql(std::string(kHeaderColumns) + "where id = :ID");
  // Leaves out avgaddon, reduce, is_excise and deleted, which the update statement does write.
  headers.SetInsertSql(
      "insert into vw_inc_delivery (id, int_contragent, ext_contragent, reason, doc_number, doc_date, "
      "ext_date, "
      "correct_price, ext_price, calc_pdv, sender, receiver, operator, note, commited, storage, currency, "
      "cource) "
      "values (:ID, :INT_CONTRAGENT, :EXT_CONTRAGENT, :REASON, :DOC_NUMBER, :DOC_DATE, :EXT_DATE, "
      ":CORRECT_PRICE, :EXT_PRICE, :CALC_PDV, :SENDER, :RECEIVER, :OPERATOR, :NOTE, :COMMITED, :STORAGE, "
      ":CURRENCY, :COURCE)");
  // OLD_ID finds the row by the id it was read with. The columns handed to UnchangedSinceRead()
  // are exactly those of the set list, and its text continues the where clause, so a column added
  // to one list belongs in the other too.
  headers.SetUpdateSql(
      std::string(
          "update vw_inc_delivery set int_contragent = :INT_CONTRAGENT, ext_contragent = :EXT_CONTRAGENT, "
          "reason = :REASON, doc_number = :DOC_NUMBER, doc_date = :DOC_DATE, ext_date = :EXT_DATE, "
          "correct_price = :CORRECT_PRICE, ext_price = :EXT_PRICE, calc_pdv = :CALC_PDV, sender = :SENDER, "
          "receiver = :RECEIVER, operator = :OPERATOR, note = :NOTE, commited = :COMMITED, storage = "
          ":STORAGE, "
          "currency = :CURRENCY, cource = :COURCE, avgaddon = :AVGADDON, reduce = :REDUCE, is_excise = "
          ":IS_EXCISE, "
          "deleted = :DELETED where id = :OLD_ID") +
      common::UnchangedSinceRead({"INT_CONTRAGENT", "EXT_CONTRAGENT", "REASON",    "DOC_NUMBER", "DOC_DATE",
                                  "EXT_DATE",       "CORRECT_PRICE",  "EXT_PRICE", "CALC_PDV",   "SENDER",
                                  "RECEIVER",       "OPERATOR",       "NOTE",      "COMMITED",   "STORAGE",
                                  "CURRENCY",       "COURCE",         "AVGADDON",  "REDUCE",     "IS_EXCISE",
                                  "DELETED"}));
  headers.SetDeleteSql("delete from vw_inc_delivery where id = :OLD_ID");
  headers.set_refresh_deleted_rows(true);
  headers.SetGenerator("ID", "GEN_INC_DELIVERY_ID", data::GeneratorApply::kOnPost);
  // A header of the "all" row goes to the first counterparty of type 0.
  headers.before_post = [this, base = headers.before_post](data::DataSet& dataset) {
    base(dataset);
    data::Field* outside = dataset.IsEditing() ? dataset.FindField("EXT_CONTRAGENT") : nullptr;
    if (outside != nullptr && (outside->Value().IsNull() || outside->AsInteger() == -1)) {
      fb::Statement first(common::ParentMainForm()->ftrRead(),
                          "select first 1 id from r_contragents where ctype = 0 order by id");
      first.Execute();
      // Without any counterparty of type 0 the field keeps its null or -1.
      if (first.Fetch()) {
        outside->SetValue(first.Get(0));
      }
    }
  };

  // At the cash desk every new delivery names the worker who takes the goods in.
  headers.on_new_record = [this, base = headers.on_new_record](data::DataSet& dataset) {
    // The base handler runs first, so the worker set below replaces any OPERATOR it may have
    // filled in.
    base(dataset);
    if (MainForm() == nullptr || MainForm()->AppCodeName() != "app_vesk") {
      return;
    }
    const std::optional<int> worker = common::SharedDialog<common::TdlgLogin>(this).Login(QString());
    if (!worker) {
      // A login that gives no worker leaves the hook by exception, before OPERATOR is set.
      throw common::AbortError();
    }
    dataset.FieldByName("OPERATOR").SetAsInteger(*worker);
  };

  data::SqlDataSet& lines = fdsContents();
  // ID is the id of the delivery whose lines are shown. Lines follow their position on the paper
  // invoice, and the id settles equal positions.
  lines.SetSelectSql(std::string(kLineColumns) +
                     "where delivery_id = :ID and (deleted = 0 or :SHOWDEL = 1) order by paper_pos, id");
  lines.SetRefreshSql(std::string(kLineColumns) + "where id = :ID");
  lines.SetInsertSql(
      "insert into vw_inc_deliverybody (id, delivery_id, paper_pos, tovar_id, int_ean13, ext_ean13, amount, "
      "price, c_price, sell_price, ser_numb, note, print_labels, tovar_state, ptype, concurrence_type, "
      "relevants) "
      "values (:ID, :DELIVERY_ID, :PAPER_POS, :TOVAR_ID, :INT_EAN13, :EXT_EAN13, :AMOUNT, :PRICE, :C_PRICE, "
      ":SELL_PRICE, :SER_NUMB, :NOTE, :PRINT_LABELS, :TOVAR_STATE, :PTYPE, :CONCURRENCE_TYPE, :RELEVANTS)");
  // Does not write delivery_id, so an edit cannot move a line to another delivery. As with the
  // headers, the set list and the guarded columns name the same fields.
  lines.SetUpdateSql(
      std::string(
          "update vw_inc_deliverybody set paper_pos = :PAPER_POS, tovar_id = :TOVAR_ID, int_ean13 = "
          ":INT_EAN13, "
          "ext_ean13 = :EXT_EAN13, amount = :AMOUNT, price = :PRICE, c_price = :C_PRICE, sell_price = "
          ":SELL_PRICE, "
          "ser_numb = :SER_NUMB, note = :NOTE, print_labels = :PRINT_LABELS, tovar_state = :TOVAR_STATE, "
          "ptype = :PTYPE, concurrence_type = :CONCURRENCE_TYPE, relevants = :RELEVANTS where id = :OLD_ID") +
      common::UnchangedSinceRead({"PAPER_POS", "TOVAR_ID", "INT_EAN13", "EXT_EAN13", "AMOUNT", "PRICE",
                                  "C_PRICE", "SELL_PRICE", "SER_NUMB", "NOTE", "PRINT_LABELS", "TOVAR_STATE",
                                  "PTYPE", "CONCURRENCE_TYPE", "RELEVANTS"}));
  lines.SetDeleteSql("delete from vw_inc_deliverybody where id = :OLD_ID");
  lines.SetGenerator("ID", "GEN_INC_DELIVERYBODY_ID", data::GeneratorApply::kOnPost);
  lines.before_post = [this](data::DataSet& dataset) {
    // Fills in the current document only when the line has no delivery yet; a line that already
    // names one keeps it.
    data::Field& delivery = dataset.FieldByName("DELIVERY_ID");
    if (delivery.Value().IsNull()) {
      delivery.SetAsInteger(DocumentID());
    }
  };
  lines.after_scroll = [this](data::DataSet& dataset) {
    const data::Field* id = dataset.IsEmpty() ? nullptr : dataset.FindField("ID");
    const int line = id == nullptr || id->Value().IsNull() ? 0 : static_cast<int>(id->AsInteger());
    if (line != serial_line_) {
      prev_serial_.clear();
      serial_line_ = line;
    }
  };
  lines.after_post = [this](data::DataSet&) {
    MainForm()->DrawStatusRest(LineText("EXT_EAN13").toStdString(), LineText("NAME").toStdString());
  };
  HotKeys().Bind(Qt::CTRL | Qt::Key_M, [this] { CorrectPostedLine(); });
  BuildOwnButtons();
  SetDefaultColumns(kHeaderLabels, kLineLabels);
  FormCreate();
}

// Sets DocumentType before the base InitChild() runs, so that the base already works with this
// kind of document. The fields are looked up and changed after that call.
void TfrmDIDelivery::InitChild() {
  DocumentType = kDocumentType;
  common::TfrmParentDoc::InitChild();
  SetConvertDocs({2, 8, 10});
  prev_serial_.clear();
  common::ApplyFieldLabels(fdsHeaders(), kHeaderLabels);
  common::ApplyFieldLabels(fdsContents(), kLineLabels);
  // A supplier's price may carry more than kopecks.
  for (const char* price : {"PRICE", "SELL_PRICE"}) {
    // Shows at least two and at most four decimals: 12.5 appears as 12.50 and 12.3456 in full.
    fdsContents().FieldByName(price).set_display_format("0.00##");
  }
  for (const char* name : kComputedLineColumns) {
    if (data::Field* field = fdsContents().FindField(name)) {
      field->set_read_only(true);
    }
  }
  for (const char* name : kComputedHeaderColumns) {
    if (data::Field* field = fdsHeaders().FindField(name)) {
      field->set_read_only(true);
    }
  }
  HookHeaderChanges();
  // Colours the row light pink when PRICE_CHANGED is neither null nor 0. The value is read by row
  // number, not from the current record, so painting does not depend on where the cursor stands;
  // rows outside the dataset keep the default style.
  edbContents()->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* changed = fdsContents().FindField("PRICE_CHANGED");
    if (changed != nullptr && row >= 0 && row < fdsContents().RecordCount()) {
      const fb::Value& value = fdsContents().ValueAt(row, changed->index());
      if (!value.IsNull() && value.AsInt64() != 0) {
        style.background = QColor(255, 182, 193);
      }
    }
    return style;
  });
}

// Makes three header fields act on the whole delivery: AVGADDON asks which lines to mark up,
// COURCE and REDUCE store the header and reload the lines. All three stay quiet while
// IgnorePostChanges is set, so code that fills these fields can do so without dialogs or extra
// posts.
void TfrmDIDelivery::HookHeaderChanges() {
  data::SqlDataSet& headers = fdsHeaders();
  // The database prices the lines again after a new course or discount.
  const auto store_and_reload = [this] {
    // The call may come from a timer, when the dataset has been closed or emptied since the
    // change.
    if (!fdsHeaders().Active() || fdsHeaders().IsEmpty()) {
      return;
    }
    if (fdsHeaders().IsEditing()) {
      fdsHeaders().Post();
    }
    // The post must come before the reloads, since the new prices and totals can be read back only
    // once the database has the changed header.
    fdsHeaders().Refresh();
    fdsContents().FullRefresh();
  };
  if (data::Field* avgaddon = headers.FindField("AVGADDON")) {
    avgaddon->on_change = [this](data::Field& field) {
      if (!IgnorePostChanges && !field.Value().IsNull()) {
        ApplyMarkup(static_cast<int>(field.AsInteger()));
      }
    };
  }
  if (data::Field* cource = headers.FindField("COURCE")) {
    // After the change that set it: a copy of a delivery writes the course among other values.
    cource->on_change = [this, store_and_reload](data::Field&) {
      if (!IgnorePostChanges) {
        // A delay of 0 runs the call once control is back in the event loop, after the code that
        // is still filling in the record. Passing this as the context drops the call if the window
        // is destroyed first.
        QTimer::singleShot(0, this, store_and_reload);
      }
    };
  }
  if (data::Field* reduce = headers.FindField("REDUCE")) {
    reduce->on_change = [this, store_and_reload](data::Field&) {
      // The flag is tested first, so no question appears when code sets the discount. The header
      // is stored here after a Yes.
      if (!IgnorePostChanges &&
          gui::CurrentPrompter().ConfirmYesNo(
              QStringLiteral("Ви справді хочете задати знижку на ЗАКУПІВЕЛЬНІ ЦІНИ для всієї накладної?"))) {
        store_and_reload();
      }
    };
  }
}

// Offers the goods states as a pick list in the TOVAR_STATE column. The column stays as the base
// left it when there are no settings, no such column, or the TovarStates node is missing or not
// enabled.
void TfrmDIDelivery::FillPickLists() {
  common::TfrmParentDoc::FillPickLists();
  const common::TAppSettings* settings = MainForm() != nullptr ? MainForm()->CurrentSettings() : nullptr;
  const int column = edbContents()->ColumnIndex(QStringLiteral("TOVAR_STATE"));
  if (settings == nullptr || column < 0) {
    return;
  }
  const common::TSettingsNode states = settings->BehaviourNode().Node("TovarStates");
  if (states.IsNil() || !states.GetBool("enabled", false)) {
    return;
  }
  // States are found by their keys State1, State2, ... and numbered by them.
  QStringList keys;
  QStringList names;
  // Counting stops at the first missing number: with State1, State2 and State4 present, only 1 and
  // 2 are offered. A state without a name gets an empty caption but keeps its place.
  for (int number = 1; !states.Node("State" + std::to_string(number)).IsNil(); ++number) {
    keys << QString::number(number);
    names << QString::fromStdString(states.Node("State" + std::to_string(number)).GetStr("name", ""));
  }
  // Both lists are filled in the same pass, so the key and the name at one index belong together.
  edbContents()->UpdateColumn(column, [&](gui::GridColumn& c) {
    c.pick_keys = keys;
    c.pick_items = names;
  });
}

// --- mark-ups -------------------------------------------------------------------------------------

void TfrmDIDelivery::ApplyMarkup(int percent) {
  // Asks for the scope of the mark-up and lets the database apply it to the lines.
  // HookHeaderChanges() calls this while the header is still being edited with the new percentage.
  auto& options = common::SharedDialog<common::TdlgSelOptions>(this);
  const QString value = QString::number(percent);
  options.SetOptionsTitle(QStringLiteral("Націнку ") + value + QStringLiteral("% застосувати до"));
  // The order of the three choices is part of the contract with the database, because the chosen
  // position is what gets written below.
  options.SetOptionsItems(QStringLiteral("\"всіх позицій накладної\",\"позицій з націнкою меншою за ") +
                          value + QStringLiteral("%\",\"позицій з нульовою націнкою\""));
  options.SetSelectedOption(0);
  const bool chosen = options.exec() == QDialog::Accepted && options.SelectedOption() >= 0;
  // The id is read before the pending edit is dropped. Cancel() runs whether or not a choice was
  // made, since the statement below writes the mark-up itself; other unposted header changes are
  // dropped along with it.
  const int id = DocumentID();
  fdsHeaders().Cancel();
  if (!chosen) {
    return;
  }
  common::InOwnTransaction(common::ParentMainForm()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement markup(
        transaction, "update vw_inc_delivery set avgaddon = :AVGADDON, fld_service = :SCOPE where id = :ID");
    markup.SetParam("AVGADDON", percent);
    // Choices count from 0 and the stored scope from 1. Picking the second choice at 15 percent
    // writes avgaddon 15 and fld_service 2, meaning the lines whose mark-up is below 15 percent.
    markup.SetParam("SCOPE", options.SelectedOption() + 1);
    markup.SetParam("ID", id);
    markup.Execute();
  });
  // The statement bypassed the datasets, so both are read again to show the new mark-up and sale
  // prices.
  fdsHeaders().Refresh();
  fdsContents().FullRefresh();
}

// --- correction of a posted line ------------------------------------------------------------------

void TfrmDIDelivery::CorrectPostedLine() {
  // Goes on only for a header marked as posted that has lines; a null COMMITED counts as not
  // posted. Otherwise the hot key does nothing.
  const data::Field* posted = fdsHeaders().FindField("COMMITED");
  if (posted == nullptr || posted->Value().IsNull() || !posted->AsBoolean() || fdsContents().IsEmpty()) {
    return;
  }
  auto& correction = common::SharedDialog<common::TdlgCorrectClosedDoc>(this);
  data::SqlDataSet& lines = fdsContents();
  // Gives 0 for a null field, so the dialog starts with a number in each box.
  const auto number = [&](const char* name) {
    const data::Field& field = lines.FieldByName(name);
    return field.Value().IsNull() ? 0.0 : field.AsFloat();
  };
  // Clears the reason, so one typed for an earlier correction is not carried into this one.
  correction.SetReason(QString());
  correction.SetAmount(number("AMOUNT"));
  correction.SetIncPrice(number("PRICE"));
  correction.SetOutPrice(number("SELL_PRICE"));
  // The rights must be above 2, so a worker with exactly 2 is turned away. A failed login ends the
  // method before the rights are read, and in both cases nothing is written.
  if (!correction.Login(QString()) || correction.UserRights() <= kCorrectionRights) {
    return;
  }
  const int line = static_cast<int>(lines.FieldByName("ID").AsInteger());
  const std::string note = lines.FieldByName("NOTE").AsString();
  common::InOwnTransaction(common::ParentMainForm()->fdbMain(), [&](fb::Transaction& transaction) {
    // In SQL a null joined to text gives null, so coalesce keeps the name of a worker without a
    // surname, and trim removes the space left behind. If no worker is found, the name in the note
    // is empty.
    fb::Statement worker(transaction,
                         "select trim(name || ' ' || coalesce(surname, '')) from r_workers where id = :ID");
    worker.SetParam("ID", correction.UserID());
    worker.Execute();
    const std::string name = worker.Fetch() && !worker.IsNull(0) ? worker.Get(0).AsString() : std::string();
    // The corrected values, the note and fld_service go in one update, so the view receives them
    // together.
    fb::Statement update(transaction,
                         "update vw_inc_deliverybody set fld_service = 1, amount = :AMOUNT, price = :PRICE, "
                         "sell_price = :SELL_PRICE, note = :NOTE where id = :ID");
    update.SetParam("AMOUNT", correction.Amount());
    update.SetParam("PRICE", correction.IncPrice());
    update.SetParam("SELL_PRICE", correction.OutPrice());
    // Extends the old note instead of replacing it: note A, worker B and reason C give "A.
    // Виправлено працівником B по причині C". Earlier corrections therefore stay readable in the
    // line.
    update.SetParam("NOTE", note + ". Виправлено працівником " + name + " по причині " +
                                correction.Reason().toStdString());
    update.SetParam("ID", line);
    update.Execute();
  });
  // The header is reloaded as well, because its sums depend on the corrected line.
  fdsHeaders().Refresh();
  lines.FullRefresh();
}

// --- serial numbers -------------------------------------------------------------------------------

void TfrmDIDelivery::InsertSerial(const std::string& serial) {
  // Stores one serial for the current line in a transaction of its own, so a failure does not undo
  // serials stored before it. Errors go to the caller: StoreSerial() reports them and
  // StoreSerialRange() passes over them. The line's codes are handed on as field values, so a null
  // code stays null.
  data::SqlDataSet& lines = fdsContents();
  common::InOwnTransaction(common::ParentMainForm()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement insert(transaction,
                         "insert into c_eanserial (ean13, serial, doc_id, doc_type, pos_id, code) "
                         "values (:EAN13, :SERIAL, :DOC_ID, 1, :POS_ID, :CODE)");
    insert.SetParam("EAN13", lines.FieldByName("EXT_EAN13").Value());
    insert.SetParam("SERIAL", serial);
    insert.SetParam("DOC_ID", DocumentID());
    insert.SetParam("POS_ID", lines.FieldByName("ID").Value());
    insert.SetParam("CODE", lines.FieldByName("INT_EAN13").Value());
    insert.Execute();
  });
}

// Stores every serial between two scanned ones, both ends included. From AB1200007 to AB1200010
// the tails are 7 and 10 and the prefix is AB12, so the serials ending in 00007, 00008, 00009 and
// 00010 are tried. A tail that is not a number throws before anything is stored.
void TfrmDIDelivery::StoreSerialRange(const QString& from, const QString& to) {
  bool ok_a = false;
  bool ok_b = false;
  const int a = from.right(kRangeDigits).toInt(&ok_a);
  const int b = to.right(kRangeDigits).toInt(&ok_b);
  if (!ok_a || !ok_b) {
    throw std::runtime_error("Серійний номер не закінчується числом: " + to.toStdString());
  }
  const QString prefix = from.left(from.size() - kRangeDigits);
  // min and max let the ends be scanned in either order. Padding to five digits restores the
  // leading zeros that toInt() dropped, so 7 is written as 00007. ScanOtherCode() lets the ends
  // differ in the last four characters only, which keeps the loop within 10,000 steps.
  for (int n = std::min(a, b); n <= std::max(a, b); ++n) {
    try {
      InsertSerial((prefix + QStringLiteral("%1").arg(n, kRangeDigits, 10, QLatin1Char('0'))).toStdString());
    } catch (const std::exception&) {
      // The serials stored already (the first end of the range) stay as they are.
    }
  }
  fdsContents().Refresh();
}

// Stores a single scanned serial. A failure is logged and shown in the status bar instead of being
// thrown, and prev_serial_ stays as it was, so a rejected code does not become the start of a
// range.
void TfrmDIDelivery::StoreSerial(const QString& serial) {
  try {
    InsertSerial(serial.toStdString());
  } catch (const std::exception& error) {
    WriteToLog(std::string("Error processing insert into c_eanserial: ") + error.what(),
               common::LogLevel::kError);
    common::ParentMainForm()->DrawStatusMessage(QStringLiteral("Не вдалось додати серійний номер ") + serial);
    return;
  }
  fdsContents().Refresh();
  // Set after the reload, because after_scroll clears the value when it meets a different line id.
  prev_serial_ = serial;
}

void TfrmDIDelivery::ScanOtherCode(const QString& code) {
  // The base class handles the code first. Without an open dataset and a current line there is
  // nothing to attach a serial to, so the scan ends there.
  common::TfrmParentDoc::ScanOtherCode(code);
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  const int length = static_cast<int>(code.size());
  // Two codes suggest a range when they have equal length and match in all but the last four
  // characters. AB1200007 and AB1200010 share AB120, so the question is asked; after a change of
  // line prev_serial_ is empty and it is not.
  const bool same_form = !prev_serial_.isEmpty() && prev_serial_.size() == code.size() &&
                         prev_serial_.left(length - 4) == code.left(length - 4);
  if (same_form) {
    gui::Question question;
    question.kind = gui::MessageKind::kConfirmation;
    question.buttons = gui::Buttons::kYesNo;
    question.text = QStringLiteral("Попередній відсканований серійний номер '") + prev_serial_ +
                    QStringLiteral("'\nЩойно відсканований серійний номер '") + code +
                    QStringLiteral("'\nВи хочете занести в базу всі проміжні серійні номери?");
    // A Yes stores the whole range, which already contains the new code, hence the return. Any
    // other answer falls through and stores just the new code, which then becomes the previous
    // serial.
    if (gui::CurrentPrompter().Ask(question) == gui::Answer::kYes) {
      StoreSerialRange(prev_serial_, code);
      return;
    }
  }
  StoreSerial(code);
}

}  // namespace warehouse
