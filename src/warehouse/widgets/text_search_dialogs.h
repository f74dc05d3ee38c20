#pragma once

#include <QString>
#include <QStringList>

#include "common/ui/windows/dialog_base.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QRect;

namespace warehouse {

// What a search looks for and how; kept between searches for the whole program run.
struct TSearchOptions {
  QString text;
  QString replace;
  bool backwards = false;
  bool case_sensitive = false;
  bool from_cursor = false;
  bool selection_only = false;
  bool whole_words = false;
  bool regular_expression = false;
};

// Asks for the text to find and the search options, with the texts searched before.
class TdlgTextSearch : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgTextSearch(QWidget* parent = nullptr);

  QString SearchText() const;
  void SetSearchText(const QString& text);
  // One entry a line; at most the first 10 are given back.
  QString SearchTextHistory() const;
  void SetSearchTextHistory(const QString& history);
  TSearchOptions Options() const;
  void SetOptions(const TSearchOptions& options);
  // A text searched for goes to the top of the history.
  void btnOKClick() override;

  QComboBox* cmbSearchText() const { return cmb_search_; }

 protected:
  TdlgTextSearch(QString class_name, const QString& form_name, const QString& title, QWidget* parent);
  QComboBox* cmb_search_;

 private:
  void Build(const QString& title);

  QCheckBox* chb_case_;
  QCheckBox* chb_whole_words_;
  QCheckBox* chb_from_cursor_;
  QCheckBox* chb_selection_;
  QCheckBox* chb_regexp_;
  QRadioButton* rbt_forward_;
  QRadioButton* rbt_backward_;
};

// The search dialog with the text to put in place of what is found.
class TdlgTextReplace : public TdlgTextSearch {
  Q_OBJECT
 public:
  explicit TdlgTextReplace(QWidget* parent = nullptr);

  QString ReplaceText() const;
  void SetReplaceText(const QString& text);
  QString ReplaceTextHistory() const;
  void SetReplaceTextHistory(const QString& history);
  void btnOKClick() override;

  QComboBox* cmbReplaceText() const { return cmb_replace_; }

 private:
  QComboBox* cmb_replace_;
};

enum class TReplaceAnswer { kYes, kNo, kCancel, kYesToAll };

// Asks whether to replace the text found.
class TdlgConfirmReplace : public common::TfrmParentBase {
  Q_OBJECT
 public:
  explicit TdlgConfirmReplace(QWidget* parent = nullptr);

  void SetFoundText(const QString& text);
  // Places the dialog by the match: over the editor when it is as wide, else within its right
  // edge; above the line when the line lies in the lower third, else below it.
  void PrepareShow(const QRect& editor, int x, int line_top, int line_bottom);
  TReplaceAnswer Answer() const { return answer_; }

  QLabel* lblConfirmation() const { return lbl_confirmation_; }

 protected:
  // Esc answers Cancel, as in any question.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* lbl_confirmation_;
  TReplaceAnswer answer_ = TReplaceAnswer::kCancel;
};

// Moves `text` to the top of the history (inserted, or moved up when it is there); an empty text
// changes nothing. At most `limit` entries stay.
QStringList WithTopEntry(QStringList history, const QString& text, int limit = 10);

}  // namespace warehouse
