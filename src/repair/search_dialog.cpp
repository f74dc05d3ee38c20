/*
 * Searches repair orders by text and shows the lines of the one selected. btnGoClick runs the
 * search query and fills the left grid; a listener on fds_result_ calls ResultScrolled when the
 * current record changes or the result is reset, and that reads the lines for ResultID() into the
 * right grid and writes the labels. Each grid gets its model once, after its query is first
 * opened, while the queries are closed and opened again behind them.
 */
#include "repair/search_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "base/numbers/format_settings.h"
#include "base/time/format_datetime.h"
#include "common/core/shop/field_labels.h"
#include "data/field.h"
#include "gui/grid/data_grid.h"
#include "repair/phone_names_model.h"
#include "repair/repair_texts.h"
#include "repair/window_classes.h"

namespace repair {
namespace {

constexpr double kScreenShare = 0.8;

// Names the 28 columns of the search query in the same order, so a column added there needs its
// entry here. The entries flagged true are the ones that carry a width.
constexpr common::TFieldLabel kResultLabels[] = {
    {"ID", "ІД", false},
    {"INT_CONTRAGENT", "Вн.контрагент", false},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false},
    {"INC_OPERATOR_ID", "ІД прийому", false},
    {"INC_OPERATOR", "Прийняв", false},
    {"OUT_OPERATOR_ID", "ІД видачі", false},
    {"OUT_OPERATOR", "Видав", false},
    {"REPEAT", "Повторно", false},
    {"INC_REPAIR_TIME", "Час прийому", true, 130},
    {"OUT_REPAIR_TIME", "Час видачі", false},
    {"REPAIR_NUMBER", "Номер квитанції", true, 90},
    {"REPAIR_DEFECT", "Заявлений дефект", false},
    {"REPAIR_NOTE", "Примітка", false},
    {"CLIENT_NAME", "Клієнт", true, 160},
    {"CLIENT_PHONE", "Телефон", true, 110},
    {"TOVAR_ID", "ІД виробу", false},
    {"TOVAR_NAME", "Назва виробу", true, 200},
    {"TOVAR_STATE", "Стан виробу", false},
    {"TOVAR_SERIAL", "Серійний номер", true, 130},
    {"TOVAR_SERIAL_NEW", "Новий серійний номер", false},
    {"TOVAR_CODE", "Код товару", false},
    {"COMPLECTATION", "Комплектація", false},
    {"INC_PRICE", "Собівартість ремонту", false},
    {"OUT_PRICE", "Вартість ремонту", false},
    {"SLL_PRICE", "Оплачено за ремонт", true, 90},
    {"COMMITED", "Видано", false},
    {"SUCCESS", "Ремонт успішний", false},
    {"FINISHED", "Завершено", false},
};

constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "ІД", false},
    {"REPAIR_ID", "ІД ремонту", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_NAME", "Назва товару (послуги)", true, 220},
    {"TOVAR_CODE", "Код товару (послуги)", false},
    {"TOVAR_AMOUNT", "Кількість", true, 70},
    {"TOVAR_INC", "Прихід.ціна", false},
    {"TOVAR_OUT", "Відпуск.ціна", false},
    {"TOVAR_SLL", "Ціна продажу", true, 90},
    {"TOVAR_SERIAL", "Серійний номер", false},
    {"OPERATOR_ID", "ІД майстра", false},
    {"OPERATOR_NAME", "Майстер", true, 150},
    {"NOTE", "Примітка", false},
};

// A field missing from the result reads like a null one, as an empty string, so the labels can be
// built without it.
std::string Text(const data::DataSet& dataset, const char* field) {
  const data::Field* f = dataset.FindField(field);
  return f == nullptr || f->IsNull() ? std::string() : f->AsString();
}

// In this format minutes are nn, since mm is the month.
std::string Moment(const data::DataSet& dataset, const char* field) {
  const data::Field* f = dataset.FindField(field);
  return f == nullptr || f->IsNull()
             ? std::string()
             : base::FormatDateTime("dd.mm.yyyy hh:nn", f->AsDateTime(), base::UkrainianFormatSettings());
}

bool Flag(const data::DataSet& dataset, const char* field) {
  const data::Field* f = dataset.FindField(field);
  return f != nullptr && !f->IsNull() && f->AsInteger() != 0;
}

}  // namespace

// The models are built on the datasets and the grids show the models, so the order of members in
// the header matters: datasets are made first and destroyed last. The layouts make the grids
// children of the dialog as well; being members, they are deleted before the QWidget base would
// delete its children.
TdlgSearchRepared::TdlgSearchRepared(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgSearchRepared),
                            QStringLiteral("dlgSearchRepared"), parent),
      result_model_(std::make_unique<TPhoneNamesModel>(fds_result_)),
      contents_model_(std::make_unique<gui::DataSetModel>(fds_contents_)),
      edb_result_(std::make_unique<gui::DataGrid>()),
      edb_contents_(std::make_unique<gui::DataGrid>()),
      edt_search_(new QLineEdit(this)),
      btn_go_(new QPushButton(QStringLiteral("Шукати"), this)),
      btn_clone_(new QPushButton(QStringLiteral("Прийняти повторно"), this)),
      lbl_selected_(new QLabel(QStringLiteral("Знайдено"), this)),
      lbl_add_info_(new QLabel(QStringLiteral("Додаткова інформація"), this)) {
  setWindowTitle(QStringLiteral("Пошук"));
  fds_result_.SetSelectSql(
      "select ID, INT_CONTRAGENT, EXT_CONTRAGENT, INC_OPERATOR_ID, INC_OPERATOR, OUT_OPERATOR_ID, "
      "OUT_OPERATOR, "
      "\"REPEAT\", INC_REPAIR_TIME, OUT_REPAIR_TIME, REPAIR_NUMBER, REPAIR_DEFECT, REPAIR_NOTE, CLIENT_NAME, "
      "CLIENT_PHONE, TOVAR_ID, TOVAR_NAME, TOVAR_STATE, TOVAR_SERIAL, TOVAR_SERIAL_NEW, TOVAR_CODE, "
      "COMPLECTATION, "
      "INC_PRICE, OUT_PRICE, SLL_PRICE, COMMITED, SUCCESS, FINISHED from search_repairs(:SEARCH_STRING)");
  // The ID parameter is the order chosen on the left. Lines marked deleted stay out, and id
  // settles the order of lines with the same paper_pos.
  fds_contents_.SetSelectSql(
      "select ID, REPAIR_ID, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT, "
      "TOVAR_SLL, "
      "TOVAR_SERIAL, OPERATOR_ID, OPERATOR_NAME, NOTE from vw_int_repairbody where repair_id = :ID and "
      "deleted = 0 "
      "order by paper_pos, id");
  RegisterDataSet(fds_result_);
  RegisterDataSet(fds_contents_);
  edt_search_->setObjectName(QStringLiteral("edtSearch"));
  btn_go_->setObjectName(QStringLiteral("btnGo"));
  btn_go_->setDefault(true);
  btn_clone_->setObjectName(QStringLiteral("btnCloneRep"));
  lbl_selected_->setObjectName(QStringLiteral("lblSelectedTovar"));
  lbl_add_info_->setObjectName(QStringLiteral("lblAddInfo"));
  lbl_add_info_->setWordWrap(true);
  edb_result_->setObjectName(QStringLiteral("edbSearchResult"));
  edb_result_->SetReadOnly(true);
  edb_contents_->setObjectName(QStringLiteral("edbContents"));
  edb_contents_->SetReadOnly(true);
  connect(btn_go_, &QPushButton::clicked, this, &TdlgSearchRepared::btnGoClick);
  connect(edt_search_, &QLineEdit::returnPressed, this, &TdlgSearchRepared::btnGoClick);
  // Ends the dialog with 12, distinct from Accepted (1) and Rejected (0), so the caller can tell a
  // request to accept the order again from a plain closing.
  connect(btn_clone_, &QPushButton::clicked, this, [this] { done(kClone); });

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("Що шукаємо"), this));
  search->addWidget(edt_search_, 1);
  search->addWidget(btn_go_);
  search->addWidget(btn_clone_);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Результат пошуку"), this));
  left->addWidget(edb_result_.get(), 1);
  auto* right = new QVBoxLayout;
  right->addWidget(lbl_selected_);
  right->addWidget(lbl_add_info_);
  right->addWidget(edb_contents_.get(), 1);
  auto* halves = new QHBoxLayout;
  halves->addLayout(left, 1);
  halves->addLayout(right, 1);
  ContentLayout()->addLayout(search);
  ContentLayout()->addLayout(halves, 1);
  // Without a screen the dialog keeps its default size. Otherwise it takes 0.8 of each side of the
  // available area: 1920 by 1040 gives 1536 by 832.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->availableSize();
    resize(qRound(size.width() * kScreenShare), qRound(size.height() * kScreenShare));
  }
  fds_result_.AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged || event.kind == data::DataEvent::Kind::kReset) {
      ResultScrolled();
    }
  });
  FormCreate();
}

// Defined here because the header only declares the grid and model classes, and unique_ptr needs
// their full types to delete them.
TdlgSearchRepared::~TdlgSearchRepared() = default;

void TdlgSearchRepared::FormShow() {
  TfrmParentDlg::FormShow();
  edt_search_->setFocus();
}

// Goes through the edit field because btnGoClick reads its text from there; the user then sees
// what was searched for.
void TdlgSearchRepared::DoSearch(const QString& text) {
  edt_search_->setText(text);
  btnGoClick();
}

void TdlgSearchRepared::btnGoClick() {
  if (fds_result_.Active()) {
    // Settings are saved while the old result is still open, and loaded again below once the new
    // one is open and has its model.
    SaveSettings();
    fds_result_.Close();
  }
  fds_result_.SetParam("SEARCH_STRING", fb::Value(edt_search_->text().trimmed().toStdString()));
  fds_result_.Open();
  common::ApplyFieldLabels(fds_result_, kResultLabels);
  for (const char* money : {"INC_PRICE", "OUT_PRICE", "SLL_PRICE"}) {
    fds_result_.FieldByName(money).set_display_format("0.00");
  }
  if (edb_result_->source_model() == nullptr) {
    edb_result_->SetModel(result_model_.get());
  }
  LoadSettings();
  ApplyDefaultColumns(*edb_result_, kResultLabels);
  // The direct call does not depend on an event having come: after an empty result it puts the
  // labels back to their opening text and asks for the lines of order 0.
  ResultScrolled();
  ApplyDefaultColumns(*edb_contents_, kLineLabels);
}

// Answers 0 for a closed or empty result, a missing ID field or a null one, so callers need a
// single check.
int TdlgSearchRepared::ResultID() const {
  const data::Field* id =
      fds_result_.Active() && !fds_result_.IsEmpty() ? fds_result_.FindField("ID") : nullptr;
  return id == nullptr || id->IsNull() ? 0 : static_cast<int>(id->AsInteger());
}

void TdlgSearchRepared::ResultScrolled() {
  // The grid is told once, when the lines are read again whole: its columns stay as they were.
  fds_contents_.DisableControls();
  // The query runs even for order 0: fds_contents_ stays open with its fields, which the labels
  // and the amount format below need, and the grid can get its columns before an order is chosen.
  fds_contents_.Close();
  fds_contents_.SetParam("ID", ResultID());
  fds_contents_.Open();
  common::ApplyFieldLabels(fds_contents_, kLineLabels);
  fds_contents_.FieldByName("TOVAR_AMOUNT").set_display_format("0.000");
  fds_contents_.EnableControls();
  if (edb_contents_->source_model() == nullptr) {
    edb_contents_->SetModel(contents_model_.get());
    ApplyDefaultColumns(*edb_contents_, kLineLabels);
  }
  if (ResultID() == 0) {
    lbl_selected_->setText(QStringLiteral("Знайдено"));
    lbl_add_info_->setText(QStringLiteral("Додаткова інформація"));
    return;
  }
  lbl_selected_->setText(
      QString::fromStdString(Text(fds_result_, "REPAIR_NUMBER") + ".  " + Text(fds_result_, "TOVAR_NAME")));
  // The values go in by position, and the last three are flags: FINISHED, SUCCESS, COMMITED.
  // Swapping them would still compile and give the wrong text.
  lbl_add_info_->setText(QString::fromStdString(FoundRepairInfo(
      {Text(fds_result_, "REPAIR_DEFECT"), Text(fds_result_, "COMPLECTATION"),
       Moment(fds_result_, "INC_REPAIR_TIME"), Moment(fds_result_, "OUT_REPAIR_TIME"),
       Text(fds_result_, "CLIENT_NAME"), Text(fds_result_, "CLIENT_PHONE"), Flag(fds_result_, "FINISHED"),
       Flag(fds_result_, "SUCCESS"), Flag(fds_result_, "COMMITED")})));
}

}  // namespace repair
