#pragma once

#include <QDialog>

#include "report/template.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

namespace gui {
class CodeEditor;
}

namespace report {

// The settings of a template's <database>: name, database file (chosen in a file dialog), client
// library, dialect, login prompt, connection parameters and the two switches.
class DatabaseEditor : public QDialog {
  Q_OBJECT

 public:
  explicit DatabaseEditor(const DatabaseComponent& database, QWidget* parent = nullptr);

  // The settings as the fields hold them now.
  DatabaseComponent Result() const;
  // Asks for the database file through the prompter, starting in the current folder.
  void ChooseDatabaseFile();

 private:
  DatabaseComponent database_;
  QLineEdit* name_ = nullptr;
  QLineEdit* database_name_ = nullptr;
  QLineEdit* client_library_ = nullptr;
  QSpinBox* dialect_ = nullptr;
  QCheckBox* login_prompt_ = nullptr;
  QCheckBox* connected_ = nullptr;
  QCheckBox* auto_fill_ = nullptr;
  QPlainTextEdit* params_ = nullptr;
};

// A template's <query>: name, the database it reads (none assigned: the template's first), its
// SELECT and its parameters with their types and expressions.
class QueryEditor : public QDialog {
  Q_OBJECT

 public:
  QueryEditor(const QueryComponent& query, const std::vector<DatabaseComponent>& databases,
              QWidget* parent = nullptr);

  QueryComponent Result() const;

 private:
  void ShowParams(const std::vector<QueryParam>& params);
  // The parameters follow the SQL text's ":NAME" markers; those kept keep their type and expression.
  void RefreshParams();

  QueryComponent query_;
  QLineEdit* name_ = nullptr;
  QComboBox* database_ = nullptr;
  gui::CodeEditor* sql_ = nullptr;
  QTableWidget* params_ = nullptr;
};

}  // namespace report
