/*
 * Builds the two modal-style forms that edit a report template's database connection and its
 * query. Each dialog copies the component it is given, fills its widgets from it, and leaves that
 * original untouched; Result() starts from the copy and overwrites it with what the widgets hold
 * at that moment. The query form also keeps its parameter table in step with the SQL: every change
 * of the text runs RefreshParams, which reads the table through Result(), rebuilds the list from
 * the markers and shows it again through ShowParams.
 */
#include "report/ui/component_editors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/widgets/code_editor.h"
#include "gui/app/prompter.h"

namespace report {
namespace {

// What a query's database shows when it has none of its own.
const QString kNotAssigned = QStringLiteral("Не призначено");

// Must run after the other widgets are in the layout, since the buttons are appended at its end.
// OK and Cancel only close the dialog with their result code; the edited values are still to be
// read through Result().
void AddButtons(QDialog& dialog, QVBoxLayout& layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Гаразд"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Скасувати"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout.addWidget(buttons);
}

QLineEdit* NamedLine(QWidget* parent, const char* name, const std::string& text) {
  auto* line = new QLineEdit(QString::fromStdString(text), parent);
  // The object name lets findChild and style sheets reach the widget, so renaming it can break
  // code that looks it up.
  line->setObjectName(QString::fromLatin1(name));
  return line;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& caption, bool on) {
  auto* check = new QCheckBox(caption, parent);
  check->setObjectName(QString::fromLatin1(name));
  check->setChecked(on);
  return check;
}

}  // namespace

// The copy in database_ carries whatever the form does not show through to Result().
DatabaseEditor::DatabaseEditor(const DatabaseComponent& database, QWidget* parent)
    : QDialog(parent), database_(database) {
  setObjectName(QStringLiteral("dlgQVSDatabase"));
  setWindowTitle(QStringLiteral("База даних звіту: ") + QString::fromStdString(database.name));
  name_ = NamedLine(this, "edtName", database.name);
  database_name_ = NamedLine(this, "edtDatabaseName", database.database_name);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setObjectName(QStringLiteral("btnDatabaseName"));
  browse->setToolTip(QStringLiteral("Вибрати файл бази даних"));
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(database_name_, 1);
  file_row->addWidget(browse);
  client_library_ = NamedLine(this, "edtClientLibName", database.client_library);
  client_library_->setPlaceholderText(QStringLiteral("клієнт системи"));
  dialect_ = new QSpinBox(this);
  dialect_->setObjectName(QStringLiteral("spnSQLDialect"));
  dialect_->setRange(1, 3);
  // A stored dialect outside 1 to 3 is shown as 3, so 0 comes back from Result() as 3 even if the
  // user touches nothing.
  dialect_->setValue(database.sql_dialect >= 1 && database.sql_dialect <= 3 ? database.sql_dialect : 3);
  login_prompt_ =
      NamedCheck(this, "chkLoginPrompt", QStringLiteral("Питати ім'я та пароль"), database.login_prompt);
  connected_ =
      NamedCheck(this, "chkConnected", QStringLiteral("З'єднуватися на початку звіту"), database.connected);
  auto_fill_ = NamedCheck(this, "chkAutoFillParams", QStringLiteral("Брати з'єднання програми"),
                          database.auto_fill_params);
  params_ = new QPlainTextEdit(this);
  params_->setObjectName(QStringLiteral("memParams"));
  QStringList lines;
  // One parameter per line, the same form Result() splits again.
  for (const std::string& line : database.params) {
    lines << QString::fromStdString(line);
  }
  params_->setPlainText(lines.join(QLatin1Char('\n')));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Ім'я"), name_);
  form->addRow(QStringLiteral("База даних"), file_row);
  form->addRow(QStringLiteral("Бібліотека клієнта"), client_library_);
  form->addRow(QStringLiteral("Діалект SQL"), dialect_);
  form->addRow(QString(), login_prompt_);
  form->addRow(QString(), connected_);
  form->addRow(QString(), auto_fill_);
  form->addRow(QStringLiteral("Параметри (ім'я=значення)"), params_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form, 1);
  AddButtons(*this, *layout);
  connect(browse, &QPushButton::clicked, this, &DatabaseEditor::ChooseDatabaseFile);
  resize(520, 420);
}

void DatabaseEditor::ChooseDatabaseFile() {
  gui::FileQuestion question;
  question.caption = QStringLiteral("База даних звіту");
  question.filter = QStringLiteral(
      "База даних InterBase (*.gdb)|*.gdb|Firebird database (*.fdb)|*.fdb|Усі файли (*.*)|*.*");
  question.directory = QDir::currentPath();
  question.file_name = database_name_->text();
  // No file comes back when the question is left unanswered, and the field then keeps its text.
  if (const std::optional<QString> file = gui::CurrentPrompter().OpenFile(question)) {
    database_name_->setText(*file);
  }
}

DatabaseComponent DatabaseEditor::Result() const {
  DatabaseComponent result = database_;
  result.name = name_->text().trimmed().toStdString();
  result.database_name = database_name_->text().trimmed().toStdString();
  result.client_library = client_library_->text().trimmed().toStdString();
  result.sql_dialect = dialect_->value();
  result.login_prompt = login_prompt_->isChecked();
  result.connected = connected_->isChecked();
  result.auto_fill_params = auto_fill_->isChecked();
  // The list is rebuilt from the text: lines are trimmed and blank ones dropped, so "a=1", an
  // empty line and " b=2" give two parameters.
  result.params.clear();
  for (const QString& line : params_->toPlainText().split(QLatin1Char('\n'))) {
    if (!line.trimmed().isEmpty()) {
      result.params.push_back(line.trimmed().toStdString());
    }
  }
  return result;
}

QueryEditor::QueryEditor(const QueryComponent& query, const std::vector<DatabaseComponent>& databases,
                         QWidget* parent)
    : QDialog(parent), query_(query) {
  setObjectName(QStringLiteral("dlgQVSQuery"));
  setWindowTitle(QStringLiteral("Запит звіту: ") + QString::fromStdString(query.name));
  name_ = NamedLine(this, "edtName", query.name);
  database_ = new QComboBox(this);
  database_->setObjectName(QStringLiteral("cmbDatabase"));
  // The caption is only for display; the item's data is an empty string, and that is what Result()
  // stores for a query with no database of its own.
  database_->addItem(kNotAssigned, QString());
  for (const DatabaseComponent& database : databases) {
    const QString name = QString::fromStdString(database.name);
    database_->addItem(name, name);
  }
  // findData gives -1 for a name that is not in the list, and max turns that into entry 0. A query
  // naming an absent database therefore shows as not assigned, and Result() returns it so.
  database_->setCurrentIndex(std::max(0, database_->findData(QString::fromStdString(query.database))));
  sql_ = new gui::CodeEditor(this);
  sql_->setObjectName(QStringLiteral("edtSQL"));
  sql_->SetLanguage(gui::CodeEditor::Language::kSql);
  sql_->setText(QString::fromStdString(query.sql));
  params_ = new QTableWidget(0, 3, this);
  params_->setObjectName(QStringLiteral("tblParams"));
  params_->setHorizontalHeaderLabels(
      {QStringLiteral("Параметр"), QStringLiteral("Дата"), QStringLiteral("Вираз")});
  params_->horizontalHeader()->setStretchLastSection(true);
  params_->verticalHeader()->hide();
  // The stored parameters are shown as they are; they are matched against the SQL only once its
  // text changes.
  ShowParams(query.params);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Ім'я"), name_);
  form->addRow(QStringLiteral("База даних"), database_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(sql_, 2);
  layout->addWidget(params_, 1);
  AddButtons(*this, *layout);
  // Connected last on purpose: setText above would otherwise run RefreshParams while params_ is
  // still null.
  connect(sql_, &gui::CodeEditor::textChanged, this, &QueryEditor::RefreshParams);
  resize(640, 520);
}

void QueryEditor::ShowParams(const std::vector<QueryParam>& params) {
  // Dropping the rows also deletes their items, so anything typed in the table must have been read
  // before this call.
  params_->setRowCount(0);
  for (const QueryParam& param : params) {
    const int row = params_->rowCount();
    params_->insertRow(row);
    auto* name = new QTableWidgetItem(QString::fromStdString(param.name));
    // Enabled without the editable flag: names come from the SQL text and can be changed only
    // there.
    name->setFlags(Qt::ItemIsEnabled);
    params_->setItem(row, 0, name);
    auto* date = new QTableWidgetItem;
    // A check box with no editable text; checked means kDate, unchecked kText.
    date->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    date->setCheckState(param.type == QueryParamType::kDate ? Qt::Checked : Qt::Unchecked);
    params_->setItem(row, 1, date);
    params_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(param.expression)));
  }
}

void QueryEditor::RefreshParams() {
  // Taken before ShowParams clears the table, so types and expressions typed since the last
  // refresh are kept.
  const std::vector<QueryParam> shown = Result().params;
  std::vector<QueryParam> params;
  // A name must start with a letter or underscore, and the colon may not follow another colon or a
  // word character. ":FROM_DATE" is found, while neither colon of "x::int" starts a marker.
  static const QRegularExpression kMarker(QStringLiteral(R"((?<![:\w]):([A-Za-z_][A-Za-z0-9_$]*))"));
  for (auto it = kMarker.globalMatch(sql_->text()); it.hasNext();) {
    const std::string name = it.next().captured(1).toStdString();
    // Names are compared without regard to case, so ":id" and ":ID" share one parameter.
    const auto same = [&name](const QueryParam& p) {
      return QString::fromStdString(p.name).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0;
    };
    // A marker repeated in the text gets one row, at the place of its first appearance.
    if (std::any_of(params.begin(), params.end(), same)) {
      continue;
    }
    const auto kept = std::find_if(shown.begin(), shown.end(), same);
    // A known parameter is taken over whole, with the spelling it had in the table; a new one
    // starts as text with no expression. A parameter whose marker has gone from the SQL is not
    // copied and so loses its row.
    params.push_back(kept != shown.end() ? *kept : QueryParam{name, QueryParamType::kText, {}});
  }
  ShowParams(params);
}

QueryComponent QueryEditor::Result() const {
  QueryComponent result = query_;
  result.name = name_->text().trimmed().toStdString();
  // The item's data is read rather than its caption, or the "not assigned" caption would be stored
  // as a database name.
  result.database = database_->currentData().toString().toStdString();
  result.sql = sql_->text().toStdString();
  result.params.clear();
  for (int row = 0; row < params_->rowCount(); ++row) {
    const QTableWidgetItem* name = params_->item(row, 0);
    // A row without a name cannot belong to any marker and is left out.
    if (name == nullptr || name->text().trimmed().isEmpty()) {
      continue;
    }
    QueryParam param;
    param.name = name->text().trimmed().toStdString();
    param.type =
        params_->item(row, 1)->checkState() == Qt::Checked ? QueryParamType::kDate : QueryParamType::kText;
    // item() returns null for a cell that was never given an item, which counts as an empty
    // expression. Unlike the name, the expression is kept untrimmed.
    param.expression = params_->item(row, 2) != nullptr ? params_->item(row, 2)->text().toStdString() : "";
    result.params.push_back(std::move(param));
  }
  return result;
}

}  // namespace report
