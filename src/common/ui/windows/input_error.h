#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <stdexcept>

namespace common {

// Input a dialog refuses: the message for the user and the field it concerns. A dialog's OK that
// meets it stays open, says so and puts the cursor on that field; the rest of the input stays.
class TInputError : public std::runtime_error {
 public:
  TInputError(QWidget* field, const QString& message)
      : std::runtime_error(message.toStdString()), field_(field), message_(message) {}

  QWidget* field() const { return field_; }
  const QString& message() const { return message_; }

 private:
  QPointer<QWidget> field_;
  QString message_;
};

}  // namespace common
