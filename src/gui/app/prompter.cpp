/*
 * Asks the user questions through one replaceable object and returns the answers as plain values,
 * with an empty optional for a cancelled input, file or colour dialog. The shortcuts of Prompter
 * all build a Question and end in the virtual Ask, so an implementation supplies only the dialogs
 * themselves. CurrentPrompter reads a single shared slot that SetPrompter exchanges. QtPrompter
 * runs modal Qt dialogs, while ScriptedPrompter records each question and takes its reply from the
 * front of a queue.
 */
#include "gui/app/prompter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

#include "gui/app/file_dialog_texts.h"

namespace gui {

namespace {

// A function-local static is created on first use, so the slot does not depend on the
// initialisation order of other files. It starts out null.
std::shared_ptr<Prompter>& PrompterSlot() {
  static std::shared_ptr<Prompter> prompter;
  return prompter;
}

QString ButtonText(Answer answer) {
  switch (answer) {
    case Answer::kOk:
      return QStringLiteral("Гаразд");
    case Answer::kCancel:
      return QStringLiteral("Скасувати");
    case Answer::kYes:
      return QStringLiteral("Так");
    case Answer::kNo:
      return QStringLiteral("Ні");
  }
  return {};
}

// The order matters: the first answer is the default button when a question names none.
// ScriptedPrompter checks its queued answers against the same sets.
std::vector<Answer> ButtonSet(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk:
      return {Answer::kOk};
    case Buttons::kOkCancel:
      return {Answer::kOk, Answer::kCancel};
    case Buttons::kYesNo:
      return {Answer::kYes, Answer::kNo};
    case Buttons::kYesNoCancel:
      return {Answer::kYes, Answer::kNo, Answer::kCancel};
  }
  return {Answer::kOk};
}

QMessageBox::ButtonRole Role(Answer answer) {
  switch (answer) {
    case Answer::kOk:
    case Answer::kYes:
      return QMessageBox::AcceptRole;
    case Answer::kNo:
      return QMessageBox::NoRole;
    case Answer::kCancel:
      return QMessageBox::RejectRole;
  }
  return QMessageBox::AcceptRole;
}

QMessageBox::Icon Icon(MessageKind kind) {
  switch (kind) {
    case MessageKind::kInformation:
      return QMessageBox::Information;
    case MessageKind::kWarning:
      return QMessageBox::Warning;
    case MessageKind::kError:
      return QMessageBox::Critical;
    case MessageKind::kConfirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// The answer Esc or the close button gives.
Answer EscapeAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk:
      return Answer::kOk;
    case Buttons::kYesNo:
      return Answer::kNo;
    default:
      return Answer::kCancel;
  }
}

// Splits on semicolons, trims each pattern and drops empty pieces: "*.csv; *.txt;" gives "*.csv"
// and "*.txt".
QStringList Patterns(const QString& list) {
  QStringList out;
  for (const QString& p : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    out << p.trimmed();
  }
  return out;
}

}  // namespace

void Prompter::Inform(const QString& text, const QString& caption) {
  Ask({MessageKind::kInformation, caption, text, Buttons::kOk, {}});
}

void Prompter::Warn(const QString& text, const QString& caption) {
  Ask({MessageKind::kWarning, caption, text, Buttons::kOk, {}});
}

void Prompter::ShowError(const QString& text, const QString& caption) {
  Ask({MessageKind::kError, caption, text, Buttons::kOk, {}});
}

// default_no only moves the default button, which Enter presses. Esc counts as No in both cases,
// as EscapeAnswer decides, so true needs a real Yes.
bool Prompter::ConfirmYesNo(const QString& text, bool default_no, const QString& caption) {
  Question q{MessageKind::kWarning, caption, text, Buttons::kYesNo, {}};
  if (default_no) {
    q.default_answer = Answer::kNo;
  }
  return Ask(q) == Answer::kYes;
}

bool Prompter::ConfirmOkCancel(const QString& text, const QString& caption) {
  return Ask({MessageKind::kWarning, caption, text, Buttons::kOkCancel, {}}) == Answer::kOk;
}

// Creates a parentless QtPrompter when the slot is null. The slot shares ownership of the object,
// so do not keep the reference across a SetPrompter call, which may release it.
Prompter& CurrentPrompter() {
  auto& slot = PrompterSlot();
  if (!slot) {
    slot = std::make_shared<QtPrompter>();
  }
  return *slot;
}

std::shared_ptr<Prompter> SetPrompter(std::shared_ptr<Prompter> prompter) {
  auto& slot = PrompterSlot();
  // After the swap the parameter holds the former prompter, which is returned. It is null if none
  // was created yet; installing null again makes CurrentPrompter create a new QtPrompter on its
  // next call.
  std::swap(slot, prompter);
  return prompter;
}

// Adds its own buttons instead of Qt's standard ones to control their texts, and remembers which
// answer each stands for. The clicked button is then looked up in that list.
Answer QtPrompter::Ask(const Question& question) {
  QMessageBox box(Icon(question.kind), question.caption, question.text, QMessageBox::NoButton, parent_);
  const auto set = ButtonSet(question.buttons);
  std::vector<std::pair<QAbstractButton*, Answer>> buttons;
  for (const Answer a : set) {
    QPushButton* b = box.addButton(ButtonText(a), Role(a));
    buttons.emplace_back(b, a);
    if (a == question.default_answer.value_or(set.front())) {
      box.setDefaultButton(b);
    }
    // Set explicitly for each button set, so that Esc and the close button give a known answer:
    // with a lone OK it is OK, with Yes and No it is No.
    if (a == EscapeAnswer(question.buttons)) {
      box.setEscapeButton(b);
    }
  }
  box.exec();
  for (const auto& [button, answer] : buttons) {
    if (box.clickedButton() == button) {
      return answer;
    }
  }
  // Reached when the box ended without one of the buttons above being clicked; it counts as Esc.
  return EscapeAnswer(question.buttons);
}

std::optional<QString> QtPrompter::Input(const QString& caption, const QString& prompt,
                                         const QString& value) {
  QInputDialog dialog(parent_);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(value);
  dialog.setOkButtonText(ButtonText(Answer::kOk));
  dialog.setCancelButtonText(ButtonText(Answer::kCancel));
  // Cancelling gives nullopt, whereas OK on an empty field gives an empty string, so callers can
  // tell the two apart.
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.textValue();
}

std::optional<QString> QtPrompter::OpenFile(const FileQuestion& q) {
  const QString start = q.file_name.isEmpty() ? q.directory : q.directory + QLatin1Char('/') + q.file_name;
  QFileDialog dialog(parent_, q.caption, start, QtFileFilter(q.filter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  UseProgramLanguage(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front();
}

std::optional<QString> QtPrompter::SaveFile(const FileQuestion& q) {
  // Without a directory the proposed name is passed alone, because joining would give "/name", a
  // path in the root.
  const QString start = q.directory.isEmpty() ? q.file_name : q.directory + QLatin1Char('/') + q.file_name;
  const QStringList filters = QtFileFilter(q.filter).split(QStringLiteral(";;"));
  QFileDialog dialog(parent_, q.caption, start);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  // The filters must be set before one can be selected. filter_index counts from 1, so 1 picks
  // filters[0]; value() returns an empty string for an index outside the list instead of failing.
  dialog.selectNameFilter(filters.value(q.filter_index - 1));
  UseProgramLanguage(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  QString name = dialog.selectedFiles().front();
  const QString selected = dialog.selectedNameFilter();
  // "Name (*.pdf)": a name typed without an extension gets the chosen filter's first one.
  static const QRegularExpression kFirstExtension(QStringLiteral("\\*(\\.[^ ;)]+)"));
  const QRegularExpressionMatch match = kFirstExtension.match(selected);
  // With "Name (*.pdf)" selected, "report" becomes "report.pdf", but "report.v2" already has the
  // suffix "v2" and stays as typed.
  if (QFileInfo(name).suffix().isEmpty() && match.hasMatch()) {
    name += match.captured(1);
  }
  return name;
}

std::optional<QColor> QtPrompter::ChooseColor(const QColor& initial) {
  const QColor color = QColorDialog::getColor(initial, parent_);
  // QColorDialog reports a cancel as an invalid colour.
  if (!color.isValid()) {
    return std::nullopt;
  }
  return color;
}

// Takes the oldest reply off the queue, whatever its kind. The callers check the kind afterwards,
// so a reply of the wrong kind is used up as well.
ScriptedPrompter::Reply ScriptedPrompter::Next(const char* what) {
  if (replies_.empty()) {
    throw std::logic_error(std::string("no answer queued for ") + what);
  }
  Reply r = std::move(replies_.front());
  replies_.pop_front();
  return r;
}

std::optional<QString> ScriptedPrompter::NextText(const char* what) {
  Reply r = Next(what);
  // The variant tells the kind of reply, and the optional inside it tells a text from a cancel, so
  // a queued empty optional is a valid reply and is returned as it is.
  if (auto* text = std::get_if<std::optional<QString>>(&r)) {
    return *text;
  }
  throw std::logic_error(std::string("another kind of answer was queued for ") + what);
}

Answer ScriptedPrompter::Ask(const Question& question) {
  // Recorded before the reply is fetched, so asked() holds the question even if Next throws. The
  // other overrides keep the same order.
  asked_.push_back({Asked::Type::kMessage, question, {}, {}, {}});
  Reply r = Next("a message box");
  if (auto* a = std::get_if<Answer>(&r)) {
    const auto set = ButtonSet(question.buttons);
    // A reply the real box could not give, such as kYes for an OK and Cancel box, fails here.
    if (std::find(set.begin(), set.end(), *a) == set.end()) {
      throw std::logic_error("queued answer is not a button of the message box");
    }
    return *a;
  }
  throw std::logic_error("another kind of answer was queued for a message box");
}

std::optional<QString> ScriptedPrompter::Input(const QString& caption, const QString& prompt,
                                               const QString&) {
  asked_.push_back({Asked::Type::kInput, {}, caption, prompt, {}});
  return NextText("an input box");
}

std::optional<QString> ScriptedPrompter::OpenFile(const FileQuestion& question) {
  asked_.push_back({Asked::Type::kOpenFile, {}, {}, {}, question});
  return NextText("an open-file dialog");
}

std::optional<QString> ScriptedPrompter::SaveFile(const FileQuestion& question) {
  asked_.push_back({Asked::Type::kSaveFile, {}, {}, {}, question});
  return NextText("a save-file dialog");
}

std::optional<QColor> ScriptedPrompter::ChooseColor(const QColor&) {
  asked_.push_back({Asked::Type::kColor, {}, {}, {}, {}});
  Reply r = Next("a colour dialog");
  if (auto* color = std::get_if<std::optional<QColor>>(&r)) {
    return *color;
  }
  throw std::logic_error("another kind of answer was queued for a colour dialog");
}

// Walks the parts two at a time, description then patterns, and joins the results with Qt's ";;".
// For example, "Text (*.txt)|*.txt|Data|*.csv;*.dat" becomes "Text (*.txt);;Data (*.csv *.dat)".
QString QtFileFilter(const QString& delphi_filter) {
  const QStringList parts = delphi_filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QStringList patterns = i + 1 < parts.size() ? Patterns(parts[i + 1]) : QStringList{};
    // A description with no patterns, such as an unpaired last part, is kept alone; an empty one
    // is dropped.
    if (patterns.isEmpty()) {
      if (!description.isEmpty()) {
        filters << description;
      }
      continue;
    }
    const QString joined = patterns.join(QLatin1Char(' '));
    static const QRegularExpression kTrailing(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const auto m = kTrailing.match(description);
    // The bracketed text may separate patterns by blanks or semicolons, so both forms are brought
    // to one list before comparing. The order counts: "(*.a *.b)" does not match "*.b;*.a", and
    // the patterns are then appended.
    if (m.hasMatch() &&
        Patterns(QString(m.captured(1)).replace(QLatin1Char(' '), QLatin1Char(';'))) == patterns) {
      filters << description;
    } else {
      filters << description + QStringLiteral(" (") + joined + QLatin1Char(')');
    }
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace gui
