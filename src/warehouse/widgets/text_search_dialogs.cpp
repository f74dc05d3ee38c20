/*
 * Builds the dialogs for finding and replacing text: one gathers the search text and options, one
 * adds a replacement text to it, and one asks about a single match. The texts sit in editable
 * combo boxes whose items are the history, passed in and out as one newline-separated string.
 * Accepting a dialog moves the current text to the top of its history through WithTopEntry. The
 * confirmation dialog takes its question from SetFoundText and its position from PrepareShow, and
 * keeps the answer of the button clicked.
 */
#include "warehouse/widgets/text_search_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QVBoxLayout>

#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kHistoryLimit = 10;
constexpr int kLineGap = 4;

QStringList Entries(const QComboBox* combo) {
  QStringList entries;
  for (int i = 0; i < combo->count() && i < kHistoryLimit; ++i) {
    entries << combo->itemText(i);
  }
  return entries;
}

// Clearing an editable combo empties its text, and adding items to an empty one selects the first,
// so the typed text is saved before and put back after. Blank lines are skipped, and lines after
// the tenth are dropped.
void SetEntries(QComboBox* combo, const QString& history) {
  const QString current = combo->currentText();
  combo->clear();
  combo->addItems(history.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(0, kHistoryLimit));
  combo->setCurrentText(current);
}

QComboBox* NewHistoryCombo(const char* name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(true);
  // Without this, Enter would add the typed text to the items by itself, past the order and limit
  // kept by WithTopEntry.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMinimumWidth(300);
  return combo;
}

}  // namespace

QStringList WithTopEntry(QStringList history, const QString& text, int limit) {
  // The list comes back as it was, even when it is longer than the limit.
  if (text.isEmpty()) {
    return history;
  }
  // Removing before prepending keeps the text unique: a, b, c with text c gives c, a, b, and with
  // limit 2 gives c, a. The match is exact, so texts that differ in case are separate entries.
  history.removeAll(text);
  history.prepend(text);
  return history.mid(0, limit);
}

TdlgTextSearch::TdlgTextSearch(QWidget* parent)
    : TdlgTextSearch(QLatin1String(window_class::kTdlgTextSearch), QStringLiteral("dlgTextSearch"),
                     QStringLiteral("Пошук тексту"), parent) {
  // Called here and not in the shared constructor, so that a derived dialog can add its own
  // widgets first and then call FormCreate itself.
  FormCreate();
}

TdlgTextSearch::TdlgTextSearch(QString class_name, const QString& form_name, const QString& title,
                               QWidget* parent)
    : common::TfrmParentDlg(std::move(class_name), form_name, parent),
      cmb_search_(NewHistoryCombo("cmbSearchText", this)) {
  Build(title);
}

void TdlgTextSearch::Build(const QString& title) {
  setWindowTitle(title);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Шукаємо:"), cmb_search_);
  ContentLayout()->addLayout(form);
  const auto check = [this](const char* name, const QString& text) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(QString::fromLatin1(name));
    return box;
  };
  chb_case_ = check("chbCaseSensitive", QStringLiteral("Чутливий до регістру"));
  chb_whole_words_ = check("chbWholeWords", QStringLiteral("Лише цілі слова"));
  chb_from_cursor_ = check("chbFromCursor", QStringLiteral("Пошук від курсора"));
  chb_selection_ = check("chbSelectionOnly", QStringLiteral("Лише в виділеному"));
  chb_regexp_ = check("chbRegularExpression", QStringLiteral("Регулярний вираз"));
  auto* options = new QVBoxLayout;
  for (QCheckBox* box : {chb_case_, chb_whole_words_, chb_from_cursor_, chb_selection_, chb_regexp_}) {
    options->addWidget(box);
  }
  auto* direction = new QGroupBox(QStringLiteral("Напрям"), this);
  rbt_forward_ = new QRadioButton(QStringLiteral("&Вперед"), direction);
  rbt_forward_->setObjectName(QStringLiteral("rbtForward"));
  rbt_backward_ = new QRadioButton(QStringLiteral("&Назад"), direction);
  rbt_backward_->setObjectName(QStringLiteral("rbtBackward"));
  rbt_forward_->setChecked(true);
  auto* direction_layout = new QVBoxLayout(direction);
  direction_layout->addWidget(rbt_forward_);
  direction_layout->addWidget(rbt_backward_);
  auto* row = new QHBoxLayout;
  row->addLayout(options, 1);
  row->addWidget(direction);
  ContentLayout()->addLayout(row);
}

QString TdlgTextSearch::SearchText() const {
  return cmb_search_->currentText();
}

void TdlgTextSearch::SetSearchText(const QString& text) {
  cmb_search_->setCurrentText(text);
}

QString TdlgTextSearch::SearchTextHistory() const {
  return Entries(cmb_search_).join(QLatin1Char('\n'));
}

void TdlgTextSearch::SetSearchTextHistory(const QString& history) {
  SetEntries(cmb_search_, history);
}

// The replace member stays empty here; the replacement text is read through
// TdlgTextReplace::ReplaceText.
TSearchOptions TdlgTextSearch::Options() const {
  TSearchOptions options;
  options.text = SearchText();
  options.backwards = rbt_backward_->isChecked();
  options.case_sensitive = chb_case_->isChecked();
  options.from_cursor = chb_from_cursor_->isChecked();
  options.selection_only = chb_selection_->isChecked();
  options.whole_words = chb_whole_words_->isChecked();
  options.regular_expression = chb_regexp_->isChecked();
  return options;
}

void TdlgTextSearch::SetOptions(const TSearchOptions& options) {
  SetSearchText(options.text);
  rbt_backward_->setChecked(options.backwards);
  // Qt does not let the checked button of an exclusive pair be unchecked directly, so when
  // backwards is false it is this line that clears the other button.
  rbt_forward_->setChecked(!options.backwards);
  chb_case_->setChecked(options.case_sensitive);
  chb_from_cursor_->setChecked(options.from_cursor);
  chb_selection_->setChecked(options.selection_only);
  chb_whole_words_->setChecked(options.whole_words);
  chb_regexp_->setChecked(options.regular_expression);
}

// With items a, b, c and text b the list becomes b, a, c; an eleventh distinct text pushes out the
// last entry.
void TdlgTextSearch::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  const QString text = SearchText();
  SetSearchTextHistory(WithTopEntry(Entries(cmb_search_), text, kHistoryLimit).join(QLatin1Char('\n')));
  SetSearchText(text);
}

TdlgTextReplace::TdlgTextReplace(QWidget* parent)
    : TdlgTextSearch(QLatin1String(window_class::kTdlgTextReplace), QStringLiteral("dlgTextReplace"),
                     QStringLiteral("Замінити текст"), parent),
      cmb_replace_(NewHistoryCombo("cmbReplaceText", this)) {
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Замінюємо на:"), cmb_replace_);
  // Index 1 counts on Build having added the search row first, so that this row lands between it
  // and the options.
  ContentLayout()->insertLayout(1, form);
  FormCreate();
}

QString TdlgTextReplace::ReplaceText() const {
  return cmb_replace_->currentText();
}

void TdlgTextReplace::SetReplaceText(const QString& text) {
  cmb_replace_->setCurrentText(text);
}

QString TdlgTextReplace::ReplaceTextHistory() const {
  return Entries(cmb_replace_).join(QLatin1Char('\n'));
}

void TdlgTextReplace::SetReplaceTextHistory(const QString& history) {
  SetEntries(cmb_replace_, history);
}

// The base call updates the search history, so one OK stores both texts. An empty replacement is
// allowed and leaves its history as it was.
void TdlgTextReplace::btnOKClick() {
  TdlgTextSearch::btnOKClick();
  const QString text = ReplaceText();
  SetReplaceTextHistory(WithTopEntry(Entries(cmb_replace_), text, kHistoryLimit).join(QLatin1Char('\n')));
  SetReplaceText(text);
}

TdlgConfirmReplace::TdlgConfirmReplace(QWidget* parent)
    : TfrmParentBase(QLatin1String(window_class::kTdlgConfirmReplace), QStringLiteral("dlgConfirmReplace"),
                     parent),
      lbl_confirmation_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Підтвердіть заміну"));
  lbl_confirmation_->setObjectName(QStringLiteral("lblConfirmation"));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  auto* text_row = new QHBoxLayout;
  text_row->addWidget(icon);
  text_row->addWidget(lbl_confirmation_, 1);
  auto* buttons = new QHBoxLayout;
  // The answer is stored before the dialog closes. No closes through accept() just as Yes does, so
  // the dialog's result cannot tell them apart and Answer() has to be read.
  const auto button = [this, buttons](const char* name, const QString& text, TReplaceAnswer answer) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, [this, answer] {
      answer_ = answer;
      answer == TReplaceAnswer::kCancel ? reject() : accept();
    });
    buttons->addWidget(b);
    return b;
  };
  button("btnYes", QStringLiteral("&Yes"), TReplaceAnswer::kYes)->setDefault(true);
  button("btnNo", QStringLiteral("&No"), TReplaceAnswer::kNo);
  button("btnCancel", QStringLiteral("Cancel"), TReplaceAnswer::kCancel);
  button("btnYesToAll", QStringLiteral("Yes to &all"), TReplaceAnswer::kYesToAll);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(text_row);
  layout->addLayout(buttons);
  FormCreate();
}

void TdlgConfirmReplace::keyPressEvent(QKeyEvent* event) {
  // Goes straight to QDialog, past the direct base class. Esc then rejects the dialog without a
  // button click, leaving answer_ at the kCancel set by SetFoundText.
  QDialog::keyPressEvent(event);
}

void TdlgConfirmReplace::SetFoundText(const QString& text) {
  lbl_confirmation_->setText(QStringLiteral("Замінити текст \"%1\"?").arg(text));
  // The dialog can be used for match after match; without the reset an earlier Yes would survive
  // closing it with Esc.
  answer_ = TReplaceAnswer::kCancel;
}

void TdlgConfirmReplace::PrepareShow(const QRect& editor, int x, int line_top, int line_bottom) {
  // The label's text decides the size, so it is settled before width() and height() are used
  // below.
  adjustSize();
  int left = x;
  // A dialog 500 wide over an editor at left 0 and 400 wide gets left -50, which centres it. A
  // narrower one is only pushed back from the right edge: with right() 699, width 300 and x 500,
  // left becomes 399.
  if (width() >= editor.width()) {
    left = editor.left() + (editor.width() - width()) / 2;
  } else if (left + width() > editor.right()) {
    left = editor.right() - width();
  }
  // With top 0 and height 600 the limit is 400: a line at 450 puts a dialog 100 high at 450 - 4 -
  // 100 = 346, while a line at exactly 400 still gets it below.
  const bool low = line_top - editor.top() > editor.height() * 2 / 3;
  const int top = low ? line_top - kLineGap - height() : line_bottom + kLineGap;
  move(left, top);
}

}  // namespace warehouse
