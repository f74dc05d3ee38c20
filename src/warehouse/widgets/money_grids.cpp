/*
 * Shared helpers for windows that show money: a read-only grid paired with its model, column
 * captions and formats, button rows, a wait cursor bound to a scope, and small text and parameter
 * conversions. A grid is built unbound; ApplyMoneyColumns sets captions and formats first and then
 * binds it, so the first display already has them.
 */
#include "warehouse/widgets/money_grids.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <utility>

#include "common/ui/host/main_host.h"
#include "common/ui/windows/form_layout.h"
#include "data/dataset.h"
#include "data/field.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"

namespace warehouse {

TMoneyGrid::TMoneyGrid(data::DataSet& dataset, const char* grid_name)
    : model(std::make_unique<gui::DataSetModel>(dataset)), grid(std::make_unique<gui::DataGrid>()) {
  grid->setObjectName(QString::fromLatin1(grid_name));
  grid->SetReadOnly(true);
}

// The grid shows the model, so it goes first; on a moved-from object both pointers are null and
// the resets do nothing.
TMoneyGrid::~TMoneyGrid() {
  grid.reset();
  model.reset();
}

TMoneyGrid::TMoneyGrid(TMoneyGrid&&) noexcept = default;

void TMoneyGrid::Bind() {
  // Only the first call attaches the model, so repeated calls after reopening leave the grid as it
  // is.
  if (grid->source_model() == nullptr) {
    grid->SetModel(model.get());
  }
}

void ApplyMoneyColumns(TMoneyGrid& grid, data::DataSet& dataset, std::span<const common::TFieldLabel> labels,
                       const common::TSettingsNode& form_settings) {
  common::ApplyFieldLabels(dataset, labels);
  // Money shows its kopecks; quantities and courses keep their own digits.
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    data::Field& field = dataset.GetField(i);
    // A format set earlier is kept. A field of scale 4 qualifies only if its name contains SUMM in
    // capitals; scale 2 qualifies under any name.
    if (field.kind() == data::FieldKind::kBcd && field.display_format().empty() &&
        (field.scale() == 2 || field.name().find("SUMM") != std::string::npos)) {
      field.set_display_format("#,##0.00");
    }
  }
  grid.Bind();
  // A saved layout is stored under the grid's object name; with one present, the default columns
  // must not replace it.
  if (!form_settings.Node(grid.grid->objectName().toStdString()).IsNil()) {
    return;
  }
  common::SetDefaultColumns(*grid.grid, labels);
}

// Unlike ApplyMoneyColumns, this replaces a format already set; names the dataset lacks are
// skipped.
void ShowAsMoney(data::DataSet& dataset, std::initializer_list<const char*> fields) {
  for (const char* name : fields) {
    if (data::Field* field = dataset.FindField(name)) {
      field->set_display_format("#,##0.00");
    }
  }
}

QWidget* NewButtonRow(std::initializer_list<TButtonEntry> buttons, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(2, 2, 2, 2);
  for (const TButtonEntry& entry : buttons) {
    auto* button = new QPushButton(entry.text, row);
    button->setObjectName(QString::fromLatin1(entry.name));
    // The action is copied into the lambda because the entries of the initializer list do not
    // outlive the call.
    QObject::connect(button, &QPushButton::clicked, row, [action = entry.action] { action(); });
    layout->addWidget(button);
  }
  layout->addStretch(1);
  return row;
}

namespace {

gui::BusySign* MainBusySign() {
  const common::TMainHost* main = &common::MainHost();
  return main != nullptr ? main->BusySign() : nullptr;
}

}  // namespace

// Qt stacks override cursors, so nested objects each push one and the wait cursor stays until the
// outermost is destroyed.
TSqlWaitCursor::TSqlWaitCursor(QString work) : work_(MainBusySign(), std::move(work)) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TSqlWaitCursor::~TSqlWaitCursor() {
  QGuiApplication::restoreOverrideCursor();
}

fb::Value DateParam(const QDate& date) {
  return date.isValid() ? fb::Value(fb::Date{date.year(), date.month(), date.day()}) : fb::Value();
}

// For example, O'Neil becomes 'O''Neil', and an empty text becomes two quotes.
QString Quoted(const QString& text) {
  QString inner = text;
  return QLatin1Char('\'') + inner.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A code of 3 characters gets 7 blanks plus the separator; one longer than 10 is not cut, so its
// name starts further right.
QString AccountItemText(const QString& code, const QString& name) {
  return code.leftJustified(10) + QLatin1Char(' ') + name;
}

}  // namespace warehouse
