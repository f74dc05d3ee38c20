#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qvs {

// The window a block shows while it runs under a program with windows: the lines of
// qvsc_Progress, an error no EXCEPT part took, and a Stop button (the host gives it its action).
// Stays on top; its place and size are kept in the settings.
class BlockProgressWindow : public QDialog {
 public:
  explicit BlockProgressWindow(QWidget* parent = nullptr);
  ~BlockProgressWindow() override;

  void AddLine(const QString& text);
  // Shows the error page and waits until the user closes the window.
  void ShowError(const QString& message, const QString& statement);

  QString LogText() const;
  QString ErrorText() const;
  bool ErrorPageShown() const;
  QPushButton* StopButton() const { return stop_; }

 private:
  void LoadPosition();
  void SavePosition() const;

  QTabWidget* pages_;
  QPlainTextEdit* log_;
  QPlainTextEdit* error_;
  QPushButton* stop_;
};

}  // namespace qvs
