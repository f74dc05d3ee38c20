#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace gui {

enum class MessageKind { kInformation, kWarning, kError, kConfirmation };

// Button sets of the message boxes; the first button of a set is the default unless a
// question names another one.
enum class Buttons { kOk, kOkCancel, kYesNo, kYesNoCancel };

enum class Answer { kOk, kCancel, kYes, kNo };

struct Question {
  MessageKind kind = MessageKind::kInformation;
  QString caption;
  QString text;
  Buttons buttons = Buttons::kOk;
  std::optional<Answer> default_answer;  // empty: the first button of the set
};

struct FileQuestion {
  QString caption;
  QString filter;  // pipe-separated pairs of description and patterns ("Text (*.txt)|*.txt")
  QString directory;
  QString file_name;  // proposed name
  // The filter shown first, one-based. A name saved without an extension gets the chosen filter's.
  int filter_index = 1;
};

// Every message box, input box and file dialog of the programs goes through one prompter, so a test
// can answer them without a modal loop.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual Answer Ask(const Question& question) = 0;
  // Empty when cancelled.
  virtual std::optional<QString> Input(const QString& caption, const QString& prompt,
                                       const QString& value) = 0;
  virtual std::optional<QString> OpenFile(const FileQuestion& question) = 0;
  virtual std::optional<QString> SaveFile(const FileQuestion& question) = 0;
  virtual std::optional<QColor> ChooseColor(const QColor& initial) = 0;

  // Shortcuts for the usual forms.
  void Inform(const QString& text, const QString& caption = {});
  void Warn(const QString& text, const QString& caption = {});
  void ShowError(const QString& text, const QString& caption = {});
  // Warning with Yes and No; true on Yes.
  bool ConfirmYesNo(const QString& text, bool default_no = false, const QString& caption = {});
  // Warning with OK and Cancel; true on OK.
  bool ConfirmOkCancel(const QString& text, const QString& caption = {});
};

// The prompter of the running program; a QtPrompter until a test installs another one.
Prompter& CurrentPrompter();
// Installs a prompter and returns the previous one (tests restore it when they end).
std::shared_ptr<Prompter> SetPrompter(std::shared_ptr<Prompter> prompter);

// Real dialogs with Ukrainian button texts.
class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  Answer Ask(const Question& question) override;
  std::optional<QString> Input(const QString& caption, const QString& prompt, const QString& value) override;
  std::optional<QString> OpenFile(const FileQuestion& question) override;
  std::optional<QString> SaveFile(const FileQuestion& question) override;
  std::optional<QColor> ChooseColor(const QColor& initial) override;

 private:
  QWidget* parent_;
};

// Answers given in advance, in order; every question is recorded. A question without a queued
// answer fails with std::logic_error, so a test that forgets one stops at once instead of hanging.
class ScriptedPrompter : public Prompter {
 public:
  struct Asked {
    enum class Type { kMessage, kInput, kOpenFile, kSaveFile, kColor } type;
    Question question;        // kMessage
    QString caption, prompt;  // kInput
    FileQuestion file;        // kOpenFile, kSaveFile
  };
  using Reply = std::variant<Answer, std::optional<QString>, std::optional<QColor>>;

  void Queue(Answer answer) { replies_.push_back(answer); }
  // An empty optional cancels the input box or file dialog.
  void Queue(std::optional<QString> text) { replies_.push_back(std::move(text)); }
  void Queue(std::optional<QColor> color) { replies_.push_back(color); }
  bool AllUsed() const { return replies_.empty(); }
  const std::vector<Asked>& asked() const { return asked_; }

  Answer Ask(const Question& question) override;
  std::optional<QString> Input(const QString& caption, const QString& prompt, const QString& value) override;
  std::optional<QString> OpenFile(const FileQuestion& question) override;
  std::optional<QString> SaveFile(const FileQuestion& question) override;
  std::optional<QColor> ChooseColor(const QColor& initial) override;

 private:
  Reply Next(const char* what);
  std::optional<QString> NextText(const char* what);
  std::deque<Reply> replies_;
  std::vector<Asked> asked_;
};

// "Текстові файли (*.csv)|*.csv|Усі|*.*" -> "Текстові файли (*.csv) (*.csv);;Усі (*.*)": the pattern
// list of each pair is given to Qt separated by blanks. A description that already ends with its
// patterns in brackets is kept as it is.
QString QtFileFilter(const QString& delphi_filter);

}  // namespace gui
