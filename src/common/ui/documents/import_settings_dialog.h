#pragma once

#include <QString>
#include <QStringList>
#include <map>

#include "common/ui/windows/dialog_base.h"

class QShortcut;

namespace gui {
class CodeEditor;
}  // namespace gui

namespace common {

class TSynYAMLSyn;

// The editor of one import configuration: the YAML text that tells the import service how to read a
// supplier's file, coloured, with the known values of a few keys proposed (Ctrl+J, or a blank after
// the key) and a colour picker for colour values.
class TdlgImportSettings : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgImportSettings(QWidget* parent = nullptr);

  // Escapes in the text are decoded and its lines end in CR LF.
  void SetConfigString(const QString& text);
  // The editor's lines joined with CR LF.
  QString ConfigString() const;

  // What Ctrl+J does at the caret: the values proposed for its line's key, the colour picker for a
  // colour, nothing for any other key. True when a list is shown.
  bool CompletionExecute();
  // The colour picker for the caret line's value; the choice written as RRGGBB.
  void PickColor();
  // The values proposed for a key (lower case); none for another key.
  QStringList CompletionValues(const QString& key) const;
  // Writes the proposal chosen from the list as the caret line's value.
  void ChooseProposal(const QString& value);

  gui::CodeEditor* edtConfig() const { return edt_config_; }
  const QString& CurrentKey() const { return current_key_; }

 private:
  QString CaretLine() const;
  void ReplaceCaretLineValue(const QString& value);

  gui::CodeEditor* edt_config_;
  TSynYAMLSyn* syn_yaml_;
  std::map<QString, QStringList> completion_values_;
  QString current_key_;
};

}  // namespace common
