#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <functional>

#include "dbmodel/editor/case_editor.h"
#include "dbmodel/editor/case_navigator.h"

class QAction;
class QLabel;

namespace dbm::editor {

// The diagram editor's window: a model file opened, drawn on (tables, notes, views, links), undone and
// redone, zoomed and saved, with an overview beside it.
class TModelEditorWindow : public QMainWindow {
 public:
  explicit TModelEditorWindow(QWidget* parent = nullptr);

  // Shows the file's model; false (and said) when it cannot be read.
  bool Open(const QString& file);
  // The small shop model made in code, as a new unsaved model.
  void ShowSample();
  // Writes the model to its file (asking for one when it has none); false when not written.
  bool Save();
  bool SaveAs(const QString& file);

  TCaseEditor& Editor() { return *editor_; }
  TCaseNavigator& Navigator() { return *navigator_; }
  const QString& FileName() const { return file_; }
  // The tool bar's action of that object name.
  QAction* Action(const QString& name) const;

  // Asked on closing with unsaved changes (Save, Discard or Cancel); a message box unless replaced.
  std::function<QMessageBox::StandardButton()> AskToSave;
  // Asked for a file to save to; empty for none. A file dialog unless replaced.
  std::function<QString()> AskSaveFile;
  // Tells of a model not read or not saved; a message box unless replaced.
  std::function<void(const QString&)> ShowError;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddAction(const QString& name, const QString& text, const QKeySequence& keys,
                     const std::function<void()>& run);
  void AddModeAction(const QString& name, const QString& text, EditorMode mode, const QString& hint);
  void UpdateTitle();
  void UpdateTitle(const TDocument& document);
  void UpdateScale();

  TCaseEditor* editor_;
  TCaseNavigator* navigator_;
  QLabel* scale_;
  QLabel* hint_;
  QString file_;
};

}  // namespace dbm::editor
