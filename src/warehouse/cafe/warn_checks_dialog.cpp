/*
 * Lists a day's café order copies with warnings in two stacked read-only grids, the copies above
 * and the goods lines of the current one below. The constructor prepares both queries, ties the
 * lines to the copies as detail to master and lays out the grids, but sets no day and opens
 * nothing itself. SetCheckDate does that: it fills the parameters, opens the copies, labels the
 * fields and, on its first call, gives the grids their models. It can be called again for another
 * day.
 */
#include "warehouse/cafe/warn_checks_dialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using common::TFieldLabel;

// Names must match the columns of the select, aliases included, such as INT_NAME and EXT_NAME.
// DOC_ID and DOC_TYPE are not for display, but the lines query takes its parameters from them.
constexpr TFieldLabel kCheckLabels[] = {
    {"ID", "ІД", false},
    {"DOC_ID", "ІД документу", false},
    {"DOC_TYPE", "Тип документу", false},
    {"DOC_DATE", "Дата", true, 90},
    {"DOC_INTCAGENT", "Вн.кагент", false},
    {"INT_NAME", "Вн.контрагент", true, 140},
    {"DOC_EXTCAGENT", "Зовн.кагент", false},
    {"EXT_NAME", "Зовн.контрагент", true, 140},
    {"DOC_NUMBER", "Номер документу", true, 80},
    {"DOC_AMOUNT", "Кількість", false},
    {"DOC_INCPRICE", "Собівартість", false},
    {"DOC_OUTPRICE", "Рекоменд.сума", true, 90},
    {"DOC_SLLPRICE", "Сума продажу", true, 90},
    {"DOC_STORAGE", "ІД Складу", false},
    {"STORAGE_NAME", "Склад", true, 100},
    {"DOC_OPERATOR", "ІД оператора", false},
    {"OPERATOR_NAME", "Оператор", true, 140},
    {"CHANGE_TIMESTAMP", "Момент зміни", true, 130},
};
constexpr TFieldLabel kLineLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 120},
    {"NAME", "Назва товару", true, 240},
    {"AMOUNT", "Кількість", true, 70},
    {"INC_PRICE", "Собівартість", false},
    {"OUT_PRICE", "Рекоменд.ціна", true, 90},
    {"SELL_PRICE", "Ціна продажу", true, 90},
    {"DOC_ID", "DOC_ID", false},
    {"DOC_TYPE", "DOC_TYPE", false},
    {"CHANGE_TIMESTAMP", "Момент зміни", true, 130},
};

}  // namespace

TdlgWarnChecks::TdlgWarnChecks(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgWarnChecks), QStringLiteral("dlgWarnChecks"),
                            parent),
      checks_model_(std::make_unique<gui::DataSetModel>(fds_checks_)),
      lines_model_(std::make_unique<gui::DataSetModel>(fds_lines_)),
      edb_checks_(std::make_unique<gui::DataGrid>()),
      edb_lines_(std::make_unique<gui::DataGrid>()) {
  setWindowTitle(QStringLiteral("Тривожні чеки"));
  // An order is picked as soon as one of its copies has doc_outprice above the order's out_summ,
  // and then its other copies are listed too: with out_summ 100 and copies of 120 and 100, both
  // rows appear. The coalesce keeps the operator's name when SURNAME is null, since joining null
  // to text gives null.
  fds_checks_.SetSelectSql(
      "select h.ID, h.DOC_ID, h.DOC_TYPE, h.DOC_DATE, h.DOC_INTCAGENT, i.ALIAS as INT_NAME, h.DOC_EXTCAGENT, "
      "e.ALIAS as EXT_NAME, h.DOC_NUMBER, h.DOC_AMOUNT, h.DOC_INCPRICE, h.DOC_OUTPRICE, h.DOC_SLLPRICE, "
      "h.DOC_STORAGE, s.ALIAS as STORAGE_NAME, h.DOC_OPERATOR, "
      "w.NAME || ' ' || coalesce(w.SURNAME, '') as OPERATOR_NAME, h.CHANGE_TIMESTAMP "
      "from h_docum h left join r_storages s on s.id = h.doc_storage "
      "left join r_contragents i on i.id = h.doc_intcagent left join r_contragents e on e.id = "
      "h.doc_extcagent "
      "left join r_workers w on w.id = h.doc_operator "
      "where h.doc_type = :CHECK_ORDER and h.doc_id in (select o.id from cbr_order_head o where o.shift_date "
      "= "
      ":SHIFT_DATE "
      "and exists (select 1 from h_docum x where x.doc_type = :CHECK_ORDER and x.doc_id = o.id "
      "and x.doc_outprice > o.out_summ)) order by h.change_timestamp desc");
  RegisterDataSet(fds_checks_);
  // Parameters named after the copy's fields: the lines printed with it, within one second.
  fds_lines_.SetSelectSql(
      "select t.ID, t.TOVAR_ID, t.TOVAR_CODE, r.NAME, t.AMOUNT, t.INC_PRICE, t.OUT_PRICE, t.SELL_PRICE, "
      "t.DOC_ID, "
      "t.DOC_TYPE, t.CHANGE_TIMESTAMP from h_tovar t left join r_tovar r on r.id = t.tovar_id "
      "where t.doc_id = :DOC_ID and t.doc_type = :DOC_TYPE "
      "and t.change_timestamp between :CHANGE_TIMESTAMP and dateadd(1 second to cast(:CHANGE_TIMESTAMP as "
      "timestamp))");
  // The current copy supplies the parameters from here on. Both ends of the between count: a copy
  // stamped 12:00:05 takes lines stamped up to and including 12:00:06.
  fds_lines_.SetMaster(&fds_checks_);
  RegisterDataSet(fds_lines_);
  edb_checks_->setObjectName(QStringLiteral("edbChecks"));
  edb_checks_->SetReadOnly(true);
  edb_lines_->setObjectName(QStringLiteral("edbLines"));
  edb_lines_->SetReadOnly(true);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(edb_checks_.get());
  split->addWidget(edb_lines_.get());
  ContentLayout()->addWidget(split, 1);
  // Four fifths of the screen the program is on.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->availableSize();
    resize(qRound(size.width() * 0.8), qRound(size.height() * 0.8));
  }
  FormCreate();
}

// Defined here because the header only forward-declares the grid and model types, and unique_ptr
// needs them complete to delete them. The grids, declared last, are destroyed first: before their
// models, and before the splitter, which would otherwise delete them as its children.
TdlgWarnChecks::~TdlgWarnChecks() = default;

void TdlgWarnChecks::SetCheckDate(const QDate& day) {
  // A repeated call saves the settings while the old rows are still open, because LoadSettings
  // below reads them back.
  if (fds_checks_.Active()) {
    SaveSettings();
    fds_checks_.Close();
  }
  fds_checks_.SetParam("SHIFT_DATE", fb::Date{day.year(), day.month(), day.day()});
  fds_checks_.SetParam("CHECK_ORDER", common::CodeOf(common::DocType::kCheckOrder));
  fds_checks_.Open();
  common::ApplyFieldLabels(fds_checks_, kCheckLabels);
  common::ApplyFieldLabels(fds_lines_, kLineLabels);
  // Attached once, after the first Open and the labelling; later days reuse the same models, which
  // stay bound to the same datasets.
  if (edb_checks_->source_model() == nullptr) {
    edb_checks_->SetModel(checks_model_.get());
    edb_lines_->SetModel(lines_model_.get());
  }
  LoadSettings();
  ApplyDefaultColumns(*edb_checks_, kCheckLabels);
  ApplyDefaultColumns(*edb_lines_, kLineLabels);
}

}  // namespace warehouse
