/*
 * Answers a block's requests for messages, choices, typed input and clipboard access with modal Qt
 * dialogs and the application clipboard. Strings pass as UTF-8 between the block and Qt.
 * MessageDlg turns a bit mask into buttons and the clicked button back into a result number, using
 * the shared button table for both directions.
 */
#include "scriptrunner/host/qt_block_prompter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <map>

namespace qvs {
namespace {

QMessageBox::Icon IconOf(int dialog_type) {
  switch (dialog_type) {
    case 0:
      return QMessageBox::Warning;
    case 1:
      return QMessageBox::Critical;
    case 2:
      return QMessageBox::Information;
    case 3:
      return QMessageBox::Question;
    default:
      return QMessageBox::NoIcon;
  }
}

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The role guides where the platform places a button; the number returned to the block comes from
// the map in MessageDlg.
QMessageBox::ButtonRole RoleOf(int result) {
  switch (result) {
    case kMrYes:
    case kMrOk:
    case kMrAll:
    case kMrYesToAll:
      return QMessageBox::AcceptRole;
    case kMrNo:
    case kMrNoToAll:
      return QMessageBox::NoRole;
    case kMrCancel:
    case kMrAbort:
      return QMessageBox::RejectRole;
    default:
      return QMessageBox::ActionRole;
  }
}

}  // namespace

void QtBlockPrompter::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QVSBlock Message"), Text(text), QMessageBox::Ok,
                  parent_);
  box.exec();
}

int QtBlockPrompter::MessageDlg(const std::string& text, int dialog_type, int buttons) {
  QMessageBox box(IconOf(dialog_type), Text(DialogCaption(dialog_type)), Text(text), QMessageBox::NoButton,
                  parent_);
  // Keyed by the button object, because buttons added with a text and a role have no standard
  // button code to tell them apart.
  std::map<const QAbstractButton*, int> results;
  for (const DialogButton& button : kDialogButtons) {
    if ((buttons & button.bit) != 0) {
      results[box.addButton(Text(button.name), RoleOf(button.result))] = button.result;
    }
  }
  // A mask that matches no table entry, such as 0, would leave a dialog with nothing to press, so
  // it gets an OK button.
  if (results.empty()) {
    results[box.addButton(QMessageBox::Ok)] = kMrOk;
  }
  box.exec();
  // Closing the dialog without a button is a cancel when the dialog offers one.
  const auto chosen = results.find(box.clickedButton());
  if (chosen != results.end()) {
    return chosen->second;
  }
  // Reached when the clicked button is null or not in the map: a mask with bit 8 set, such as 12,
  // gives kMrCancel, and a mask of 4 gives kMrNone.
  return (buttons & 8) != 0 ? kMrCancel : kMrNone;
}

bool QtBlockPrompter::InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                                 bool masked) {
  bool accepted = false;
  const QString typed =
      QInputDialog::getText(parent_, Text(caption), Text(prompt),
                            masked ? QLineEdit::Password : QLineEdit::Normal, Text(value), &accepted);
  // On cancel the caller's value stays as it was; an accepted empty text does replace it.
  if (accepted) {
    value = typed.toStdString();
  }
  return accepted;
}

bool QtBlockPrompter::CopyToClipboard(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    return false;
  }
  clipboard->setText(Text(text));
  return true;
}

std::optional<std::string> QtBlockPrompter::ClipboardText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    return std::nullopt;
  }
  // An empty or non-text clipboard gives an empty string, while nullopt means there is no
  // clipboard object.
  return clipboard->text().toStdString();
}

}  // namespace qvs
