/*
 * Ties a client card and a search pop-up to two datasets, one with the shown client's row and one
 * with the search results. ShowClient copies the row into the controls; leaving a field or picking
 * a date sends the controls back through StoreCard, which edits that row or appends a new client
 * and reports its id. Search fills the pop-up, and TakePrediction passes the picked id to the
 * chosen event without loading the card itself. The flag showing_ keeps values being loaded from
 * being stored again. LoadCategories has to run before ShowClient, or the box has no entry to
 * select.
 */
#include "cashdesk/vet/vet_client_panel.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSizeGrip>
#include <QVBoxLayout>

#include "cashdesk/vet/vet_desk.h"
#include "common/ui/windows/window_base.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"

namespace cashdesk {
namespace {

// Gives an empty string for a closed dataset, no row, an unknown column or a null, so callers can
// fill the controls without checks of their own.
QString TextOf(const data::DataSet& dataset, const char* field) {
  const data::Field* found = dataset.Active() && !dataset.IsEmpty() ? dataset.FindField(field) : nullptr;
  return found == nullptr || found->IsNull() ? QString() : QString::fromStdString(found->AsString());
}

// The date edit shows no date at its lowest date.
QDate NoDate() {
  return QDate(1900, 1, 1);
}

}  // namespace

// The model is built on fds_predictions_, which works because the header declares the datasets
// before the model and the grid. Destruction runs the other way, so the grid goes first and the
// dataset last; keep that order of members.
TVetClientPanel::TVetClientPanel(common::TfrmParentBase& window, std::function<TVetDesk()> desk,
                                 TEvents events, QWidget* parent)
    : QWidget(parent),
      desk_(std::move(desk)),
      events_(std::move(events)),
      predictions_model_(std::make_unique<gui::DataSetModel>(fds_predictions_)),
      egr_predictions_(std::make_unique<gui::DataGrid>()) {
  setObjectName(QStringLiteral("pnlClient"));
  ConfigureVetClient(fds_cagent_);
  ConfigureVetClientSearch(fds_predictions_);
  window.RegisterDataSet(fds_cagent_);
  window.RegisterDataSet(fds_predictions_);
  BuildControls();
  // Over the window's grids, not inside this short panel.
  predict_panel_ = new QFrame(&window);
  predict_panel_->setObjectName(QStringLiteral("PredictPanel"));
  predict_panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* popup = new QVBoxLayout(predict_panel_);
  popup->setContentsMargins(1, 1, 1, 1);
  egr_predictions_->setObjectName(QStringLiteral("egrPredictions"));
  egr_predictions_->SetReadOnly(true);
  // The layout makes the grid a child of the pop-up while the unique_ptr still owns it, so this
  // panel must be destroyed before the pop-up.
  popup->addWidget(egr_predictions_.get(), 1);
  popup->addWidget(new QSizeGrip(predict_panel_), 0, Qt::AlignRight | Qt::AlignBottom);
  predict_panel_->resize(200, 400);
  predict_panel_->hide();
  // The filter sits on the inner view because that is the widget given the focus by the Down key,
  // and so the one receiving the key presses.
  egr_predictions_->view()->installEventFilter(this);
  connect(egr_predictions_.get(), &gui::DataGrid::DoubleClicked, this, [this](int) { TakePrediction(); });
}

TVetClientPanel::~TVetClientPanel() {
  // The grid goes with the members, while this panel's filter would still see its view's events.
  egr_predictions_->view()->removeEventFilter(this);
  // Focus may move while the members are being destroyed; without this, a FocusOut from the notes
  // could still run StoreCard on them.
  edt_search_->removeEventFilter(this);
  mem_notes_->removeEventFilter(this);
}

void TVetClientPanel::BuildControls() {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(5, 2, 5, 2);
  const auto line = [this](const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
  };
  const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  edt_search_ = line("edtSearch");
  edt_search_->setPlaceholderText(QStringLiteral("частина прізвища або імені"));
  edt_client_name_ = line("edtClientName");
  common::TfrmParentBase::CapitalizeKeyPress(edt_client_name_);
  edt_client_address_ = line("edtClientAddress");
  edt_phone_ = line("edtPhone");
  cmb_client_category_ = new QComboBox(this);
  cmb_client_category_->setObjectName(QStringLiteral("cmbClientCategory"));
  mem_notes_ = new QPlainTextEdit(this);
  mem_notes_->setObjectName(QStringLiteral("memNotes"));
  mem_notes_->setMaximumHeight(60);
  ede_mem_date_ = new QDateEdit(this);
  ede_mem_date_->setObjectName(QStringLiteral("edeMemDate"));
  ede_mem_date_->setCalendarPopup(true);
  ede_mem_date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  ede_mem_date_->setMinimumDate(NoDate());
  // A single space, since Qt takes an empty special text as none and would display the lowest date
  // itself.
  ede_mem_date_->setSpecialValueText(QStringLiteral(" "));
  ede_mem_date_->setDate(NoDate());
  grid->addWidget(label("Пошук"), 0, 0);
  grid->addWidget(edt_search_, 0, 1);
  grid->addWidget(label("Дата первинного огляду"), 0, 2);
  grid->addWidget(ede_mem_date_, 0, 3);
  grid->addWidget(label("Прізвище, імя"), 1, 0);
  grid->addWidget(edt_client_name_, 1, 1);
  grid->addWidget(label("Категорія клієнта"), 1, 2);
  grid->addWidget(cmb_client_category_, 1, 3);
  grid->addWidget(label("Адреса"), 2, 0);
  grid->addWidget(edt_client_address_, 2, 1);
  grid->addWidget(label("Телефон"), 2, 2);
  grid->addWidget(edt_phone_, 2, 3);
  grid->addWidget(label("Нотатки"), 3, 0);
  grid->addWidget(mem_notes_, 3, 1, 1, 3);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(3, 1);

  // Qt emits editingFinished on Enter and on loss of focus, so a field is stored when it is left,
  // not at each key.
  for (QLineEdit* edit : {edt_client_name_, edt_client_address_, edt_phone_}) {
    connect(edit, &QLineEdit::editingFinished, this, &TVetClientPanel::StoreCard);
  }
  // A plain text edit has no editingFinished signal; eventFilter stores the notes on FocusOut
  // instead.
  mem_notes_->installEventFilter(this);
  connect(ede_mem_date_, &QDateEdit::editingFinished, this, &TVetClientPanel::StoreCard);
  // A date chosen in the calendar is stored once the edit holds it.
  connect(ede_mem_date_->calendarWidget(), &QCalendarWidget::clicked, this,
          [this] { QMetaObject::invokeMethod(this, &TVetClientPanel::StoreCard, Qt::QueuedConnection); });
  connect(cmb_client_category_, &QComboBox::activated, this, [this] { StoreCategory(); });
  // textEdited fires for the user's typing only, so clearing the box in TakePrediction does not
  // start another search.
  connect(edt_search_, &QLineEdit::textEdited, this, &TVetClientPanel::Search);
  edt_search_->installEventFilter(this);
}

void TVetClientPanel::LoadCategories() {
  cmb_client_category_->clear();
  // The blank entry carries an invalid QVariant, which StoreCategory turns into no category. It
  // has to stay at index 0, where ShowClient falls back to.
  cmb_client_category_->addItem(QString(), QVariant());
  for (const auto& [id, name] : desk_().ClientCategories()) {
    cmb_client_category_->addItem(QString::fromStdString(name), id);
  }
}

void TVetClientPanel::ShowClient(int client_id) {
  client_id_ = client_id;
  fds_cagent_.Close();
  fds_cagent_.SetParam("CAGENT", client_id);
  fds_cagent_.Open();
  // From here until the flag is lowered, StoreCard and StoreCategory return at once, so a
  // half-filled card cannot overwrite the row.
  showing_ = true;
  edt_client_name_->setText(TextOf(fds_cagent_, "NAME"));
  edt_client_address_->setText(TextOf(fds_cagent_, "ADRESS"));
  edt_phone_->setText(TextOf(fds_cagent_, "PHONE"));
  mem_notes_->setPlainText(TextOf(fds_cagent_, "NOTE"));
  const data::Field* mem_date = fds_cagent_.IsEmpty() ? nullptr : fds_cagent_.FindField("MEM_DATE");
  const fb::Value mem_day = mem_date != nullptr ? mem_date->Value() : fb::Value();
  // The pointer points into mem_day, which therefore has to be a named local. It is null when the
  // value holds no date, and the edit then shows blank.
  const auto* day = std::get_if<fb::Date>(&mem_day.storage());
  ede_mem_date_->setDate(day != nullptr ? QDate(day->year, day->month, day->day) : NoDate());
  const std::optional<int> category =
      IsVetClient(client_id) ? desk_().ClientCategory(client_id) : std::nullopt;
  // findData gives -1 for a category missing from the box; that case and a client without a
  // category both end at the blank entry 0.
  const int index = category ? cmb_client_category_->findData(*category) : 0;
  cmb_client_category_->setCurrentIndex(index < 0 ? 0 : index);
  showing_ = false;
}

// Fields already left have been stored by their own signals, so just the one with the focus can
// hold unsaved text. An action that does not move the focus would otherwise work with the old
// card.
void TVetClientPanel::StorePending() {
  if (edt_client_name_->hasFocus() || edt_client_address_->hasFocus() || edt_phone_->hasFocus() ||
      mem_notes_->hasFocus()) {
    StoreCard();
  }
}

// Writes the whole card, not just the field that was left. With client_id_ at -1 and a name typed,
// it appends a row, posts it, takes over the new ID, then stores the category and fires the
// created event.
void TVetClientPanel::StoreCard() {
  if (showing_) {
    return;
  }
  const QString name = edt_client_name_->text().trimmed();
  // Editing needs an id above 3 and a loaded row; in any other case the card goes in as a new
  // client.
  const bool known = IsVetClient(client_id_) && fds_cagent_.Active() && !fds_cagent_.IsEmpty();
  // A card without a name is no new client yet: what was typed waits for the name.
  if (!known && name.isEmpty()) {
    return;
  }
  if (known) {
    fds_cagent_.Edit();
  } else {
    fds_cagent_.Append();
  }
  // Empty text is stored as null. That is why a known client's cleared name is passed as a single
  // space.
  const auto set = [this](const char* field, const QString& text) {
    data::Field& target = fds_cagent_.FieldByName(field);
    if (text.isEmpty()) {
      target.Clear();
    } else {
      target.SetAsString(text.toStdString());
    }
  };
  set("NAME", name.isEmpty() ? QStringLiteral(" ") : name);
  // The alias is filled from the name only while it is empty, so a later change of name leaves it
  // as it was.
  if (TextOf(fds_cagent_, "ALIAS").isEmpty()) {
    set("ALIAS", name);
  }
  set("ADRESS", edt_client_address_->text().trimmed());
  set("PHONE", edt_phone_->text().trimmed());
  set("NOTE", mem_notes_->toPlainText());
  const QDate date = ede_mem_date_->date();
  data::Field& mem_date = fds_cagent_.FieldByName("MEM_DATE");
  // The placeholder date 01.01.1900 is written as null, matching how ShowClient reads a null back.
  if (date == NoDate()) {
    mem_date.Clear();
  } else {
    mem_date.SetValue(fb::Value(fb::Date{date.year(), date.month(), date.day()}));
  }
  // A failed post must not leave the dataset in its edit or insert state. The error goes on to the
  // caller, while client_id_ and the typed text stay unchanged.
  try {
    fds_cagent_.Post();
  } catch (...) {
    fds_cagent_.Cancel();
    throw;
  }
  // The id has to be set before StoreCategory, which ignores ids of 3 and below; a category picked
  // before the client existed is saved here. The event comes last, when the client is complete.
  if (!known) {
    client_id_ = static_cast<int>(fds_cagent_.FieldByName("ID").AsInteger());
    StoreCategory();
    if (events_.created) {
      events_.created(client_id_);
    }
  }
}

void TVetClientPanel::StoreCategory() {
  if (showing_ || !IsVetClient(client_id_)) {
    return;
  }
  const QVariant category = cmb_client_category_->currentData();
  desk_().SetClientCategory(client_id_,
                            category.isValid() ? std::optional<int>(category.toInt()) : std::nullopt);
}

// Runs at each edit of the search box. Two characters or fewer, or no match, hide the pop-up.
void TVetClientPanel::Search(const QString& typed) {
  fds_predictions_.Close();
  const std::optional<std::string> text = VetSearchText(typed.toStdString());
  if (!text) {
    predict_panel_->hide();
    return;
  }
  fds_predictions_.SetParam("SEARCH", *text);
  fds_predictions_.Open();
  if (fds_predictions_.IsEmpty()) {
    predict_panel_->hide();
    return;
  }
  // The model is attached at the first non-empty result, when the dataset is open and its columns
  // can be found by name. Later searches skip this, so hiding and titling the columns happens
  // once.
  if (egr_predictions_->source_model() == nullptr) {
    egr_predictions_->SetModel(predictions_model_.get());
    const int id = egr_predictions_->ColumnIndex(QStringLiteral("ID"));
    if (id >= 0) {
      egr_predictions_->SetColumnVisible(id, false);
    }
    const int name = egr_predictions_->ColumnIndex(QStringLiteral("NAME"));
    if (name >= 0) {
      egr_predictions_->SetColumnTitle(name, QStringLiteral("Клієнт"));
    }
  }
  // The pop-up's parent is the window, so positions are mapped to it; mapTo requires this panel to
  // lie inside that window. A panel 700 wide gives a pop-up 660 wide, one 220 wide gives the
  // minimum of 200. If 134 pixels remain down to the panel's lower edge, the height is still 200
  // and covers what lies below.
  QWidget* window = predict_panel_->parentWidget();
  const QPoint under = edt_search_->mapTo(window, QPoint(0, edt_search_->height() + 1));
  const int bottom = mapTo(window, QPoint(0, height())).y();
  predict_panel_->setGeometry(under.x(), under.y(), std::max(width() - 40, 200),
                              std::max(bottom - under.y(), 200));
  predict_panel_->show();
  predict_panel_->raise();
}

void TVetClientPanel::TakePrediction() {
  // The results stay open after the pop-up is hidden, so Enter must not take a client from a list
  // no longer shown.
  if (predict_panel_->isHidden() || !fds_predictions_.Active() || fds_predictions_.IsEmpty()) {
    return;
  }
  const int id = static_cast<int>(fds_predictions_.FieldByName("ID").AsInteger());
  predict_panel_->hide();
  edt_search_->clear();
  if (events_.chosen) {
    events_.chosen(id);
  }
}

bool TVetClientPanel::eventFilter(QObject* watched, QEvent* event) {
  // The event is not consumed, so the editor still handles its own loss of focus.
  if (watched == mem_notes_ && event->type() == QEvent::FocusOut) {
    StoreCard();
  }
  if ((watched == edt_search_ || watched == egr_predictions_->view()) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Escape and Enter are consumed even with the pop-up hidden, so they do not travel on to the
    // window.
    if (key == Qt::Key_Escape) {
      predict_panel_->hide();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      TakePrediction();
      return true;
    }
    // Moves from the box into the list. Once the view has the focus, Down is left to it and moves
    // through the rows.
    if (watched == edt_search_ && key == Qt::Key_Down && !predict_panel_->isHidden()) {
      egr_predictions_->view()->setFocus();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace cashdesk
