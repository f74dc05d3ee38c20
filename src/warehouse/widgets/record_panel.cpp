/*
 * Keeps a group of Qt editors and the current record of a dataset in step, in both directions.
 * Each Bind method connects an editor's signal to Write, which puts the record in edit state and
 * stores the value, and adds a closure to bindings_ that reads the field back. Dataset events run
 * those closures through Show, except while writing_ is set. Binding alone fills nothing: an
 * editor gets its first value at the next Show.
 */
#include "warehouse/widgets/record_panel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalBlocker>

#include "data/dataset.h"
#include "data/field.h"

namespace warehouse {

TRecordPanel::TRecordPanel(data::DataSet& dataset, QObject* parent) : QObject(parent), dataset_(dataset) {
  listener_ = dataset_.AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kDestroyed) {
      // A destroyed dataset must not be touched again; -1 makes the destructor skip
      // RemoveListener.
      listener_ = -1;
      return;
    }
    // Events raised while Write runs are ignored, otherwise setText would replace the text under
    // the user's cursor in mid-typing.
    if (!writing_) {
      Show();
    }
  });
}

TRecordPanel::~TRecordPanel() {
  if (listener_ >= 0) {
    dataset_.RemoveListener(listener_);
  }
}

bool TRecordPanel::HasRecord() const {
  // Edit state is tested first, so while a row is being edited or appended neither emptiness nor
  // RecNo matters.
  return dataset_.Active() && (dataset_.IsEditing() || (!dataset_.IsEmpty() && dataset_.RecNo() >= 0));
}

void TRecordPanel::Write(const std::string& field, const std::function<void(data::DataSet&)>& set) {
  if (!dataset_.Active() || dataset_.FindField(field) == nullptr) {
    return;
  }
  writing_ = true;
  try {
    if (!dataset_.IsEditing()) {
      // An empty dataset has no row to edit, so the first input appends one.
      if (dataset_.IsEmpty()) {
        dataset_.Append();
      } else {
        dataset_.Edit();
      }
    }
    set(dataset_);
  } catch (...) {
    // Left set after an exception, the flag would keep the listener from ever showing the record
    // again.
    writing_ = false;
    throw;
  }
  writing_ = false;
}

void TRecordPanel::BindLine(QLineEdit* edit, std::string field) {
  connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
    Write(field, [&](data::DataSet& dataset) {
      data::Field& target = dataset.FieldByName(field);
      if (text.isEmpty()) {
        target.SetValue(fb::Value());
      } else {
        target.SetAsString(text.toStdString());
      }
    });
  });
  bindings_.push_back({field, [this, edit, field] {
                         const data::Field* source = dataset_.FindField(field);
                         const QSignalBlocker quiet(edit);
                         edit->setText(HasRecord() && source != nullptr && !source->IsNull()
                                           ? QString::fromStdString(source->AsString())
                                           : QString());
                       }});
}

void TRecordPanel::BindCombo(QComboBox* combo, std::string field) {
  connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
    Write(field, [&](data::DataSet& dataset) {
      dataset.FieldByName(field).SetAsInteger(combo->itemData(index).toInt());
    });
  });
  bindings_.push_back({field, [this, combo, field] {
                         const data::Field* source = dataset_.FindField(field);
                         const QSignalBlocker quiet(combo);
                         // A value that no item carries gives -1 from findData and shows as no
                         // selection, just as null does.
                         combo->setCurrentIndex(HasRecord() && source != nullptr && !source->IsNull()
                                                    ? combo->findData(static_cast<int>(source->AsInteger()))
                                                    : -1);
                       }});
}

void TRecordPanel::BindDate(QDateEdit* edit, std::string field) {
  connect(edit, &QDateEdit::dateChanged, this, [this, edit, field](const QDate& date) {
    Write(field, [&](data::DataSet& dataset) {
      data::Field& target = dataset.FieldByName(field);
      if (date == edit->minimumDate()) {
        target.SetValue(fb::Value());
      } else {
        target.SetValue(fb::Value(fb::Date{date.year(), date.month(), date.day()}));
      }
    });
  });
  bindings_.push_back({field, [this, edit, field] {
                         const data::Field* source = dataset_.FindField(field);
                         QDate date = edit->minimumDate();
                         if (HasRecord() && source != nullptr && !source->IsNull()) {
                           const fb::Value value = source->Value();
                           if (const auto* day = std::get_if<fb::Date>(&value.storage())) {
                             date = QDate(day->year, day->month, day->day);
                           }
                         }
                         // dateChanged fires for setDate too, so without the blocker merely
                         // showing a record would call Write and put it in edit state.
                         const QSignalBlocker quiet(edit);
                         edit->setDate(date);
                       }});
}

void TRecordPanel::Show() {
  for (const Binding& binding : bindings_) {
    binding.show();
  }
}

}  // namespace warehouse
