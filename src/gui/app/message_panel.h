#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace gui {

// A panel over a window with a message from the database: its OK button counts down 5..1 before it
// can be pressed, so the message is not clicked away unread. The count-down runs on a timer; the
// program keeps working meanwhile.
class MessagePanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCountDown = 5;

  explicit MessagePanel(QWidget* parent);

  // Shows the text, centres the panel in its parent and starts the count-down.
  void SetTextMessage(const QString& text);
  QString TextMessage() const { return text_holder_->text(); }
  QPushButton* ok_button() const { return ok_button_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Tick();
  void LayoutChildren();

  QLabel* text_holder_;
  QPushButton* ok_button_;
  QTimer timer_;
  int remaining_ = 0;
};

}  // namespace gui
