#pragma once

#include <QFrame>
#include <QPushButton>
#include <QString>
#include <vector>

namespace warehouse {

// The caption of a window's button: the whole caption up to 22 characters, else its first 16
// followed by "...".
QString FormButtonCaption(const QString& caption);

// The bar below the MDI area with one button per open child window, in opening order: a click
// brings the window to the front, the middle button closes it, the active window's button is bold.
// A button is 120 px wide, or as wide as its caption needs at the program's font.
class TFormButtonBar : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kButtonWidth = 120;
  static constexpr int kBarHeight = 22;

  explicit TFormButtonBar(QWidget* parent = nullptr);

  // A button for `form` at the end; nothing when it has one.
  void AddButton(QWidget* form);
  // Frees the button of `form`; the buttons after it move one place left.
  void RemoveButton(QWidget* form);
  // Bold for the button of `form`, normal for the others.
  void Activate(QWidget* form);

  std::vector<QPushButton*> Buttons() const { return buttons_; }
  QPushButton* ButtonOf(const QWidget* form) const;
  static QWidget* FormOf(const QPushButton* button);

 Q_SIGNALS:
  void FormClicked(QWidget* form);
  void FormMiddleClicked(QWidget* form);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceButtons();

  std::vector<QPushButton*> buttons_;
};

}  // namespace warehouse
