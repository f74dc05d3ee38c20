#include "common/ui/windows/dialog_base.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "common/ui/host/main_host.h"
#include "common/ui/windows/form_layout.h"
#include "common/ui/windows/input_error.h"
#include "data/sql_dataset.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "gui/keys/focus_chain.h"
#include "gui/keys/hot_keys.h"
#include "gui/keys/key_hints.h"

namespace common {
namespace {

QPushButton* DialogButton(QWidget* parent, const QString& name, const QString& hint,
                          QStyle::StandardPixmap glyph) {
  // The text too: a glyph alone leaves the user guessing which button is which.
  auto* button = new QPushButton(parent->style()->standardIcon(glyph), hint, parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setMinimumHeight(32);
  return button;
}

}  // namespace

TfrmParentDlg::TfrmParentDlg(QString class_name, const QString& form_name, QWidget* parent)
    : TfrmParentBase(std::move(class_name), form_name, parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  content_ = new QVBoxLayout;
  layout->addLayout(content_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_ok_ =
      DialogButton(this, QStringLiteral("btnOK"), QStringLiteral("Застосувати"), QStyle::SP_DialogOkButton);
  btn_cancel_ = DialogButton(this, QStringLiteral("btnCancel"), QStringLiteral("Відмінити"),
                             QStyle::SP_DialogCancelButton);
  btn_ok_->setDefault(true);
  gui::ShowKey(*btn_ok_, Qt::CTRL | Qt::Key_Return);
  buttons->addWidget(btn_ok_);
  buttons->addWidget(btn_cancel_);
  layout->addLayout(buttons);
  connect(btn_ok_, &QPushButton::clicked, this, [this] { AcceptWithOk(); });
  connect(btn_cancel_, &QPushButton::clicked, this, &QDialog::reject);
  HotKeys().Bind(Qt::CTRL | Qt::Key_Return, [this] { CtrlEnterPressed(); });
}

void TfrmParentDlg::FormCreate() {
  TfrmParentBase::FormCreate();
  for (gui::DataGrid* grid : findChildren<gui::DataGrid*>()) {
    // Judged at the click: a grid may get its dataset after the creation.
    connect(grid, &gui::DataGrid::DoubleClicked, this, [this, grid] {
      if (ChoosesWithOk(*grid)) {
        AcceptWithOk();
      }
    });
    // Enter in a grid moves to the next cell, which in a list to choose from is no answer.
    grid->view()->installEventFilter(this);
  }
}

bool TfrmParentDlg::ChoosesWithOk(const gui::DataGrid& grid) const {
  return GridDataSet(grid) != nullptr && ComponentTag(grid) == 0;
}

bool TfrmParentDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    gui::DataGrid* grid = nullptr;
    for (QWidget* up = view != nullptr ? view->parentWidget() : nullptr; up != nullptr && grid == nullptr;
         up = up->parentWidget()) {
      grid = qobject_cast<gui::DataGrid*>(up);
    }
    if (enter && grid != nullptr && view->indexWidget(view->currentIndex()) == nullptr &&
        ChoosesWithOk(*grid)) {
      AcceptWithOk();
      return true;
    }
  }
  return TfrmParentBase::eventFilter(watched, event);
}

void TfrmParentDlg::btnOKClick() {
  SaveSettings();
}

void TfrmParentDlg::AcceptWithOk() {
  stay_open_ = false;
  try {
    btnOKClick();
  } catch (const TInputError& refused) {
    gui::CurrentPrompter().ShowError(refused.message());
    if (QWidget* field = refused.field()) {
      field->setFocus();
      if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->selectAll();
      }
    }
    return;
  }
  if (stay_open_) {
    return;
  }
  accept();
}

void TfrmParentDlg::CtrlEnterPressed() {
  accept();
}

void TfrmParentDlg::FormShow() {
  LoadSettings();
}

void TfrmParentDlg::showEvent(QShowEvent* event) {
  TfrmParentBase::showEvent(event);
  if (event->spontaneous()) {
    return;
  }
  if (TMainHost* main = Host()) {
    main->AddDialog(this);
  }
  FormShow();
  FocusTheList();
  PlaceOnShow();
}

void TfrmParentDlg::FocusTheList() {
  // Qt gives a dialog's focus to its default button: typing then searches nothing. A dialog that
  // chose a field of its own keeps it.
  const QWidget* focus = focusWidget();
  if (focus != nullptr && qobject_cast<const QPushButton*>(focus) == nullptr &&
      (!gui::IsEditBox(*focus) || gui::TakesTyping(*focus))) {
    return;
  }
  for (gui::DataGrid* grid : findChildren<gui::DataGrid*>()) {
    if (grid->isVisibleTo(this) && ChoosesWithOk(*grid)) {
      grid->view()->setFocus();
      return;
    }
  }
  // Otherwise the first field of the tab order that takes typing: on a button, Enter would answer
  // the dialog before anything was typed.
  if (QWidget* field = gui::FirstInTabOrder(*this, gui::TakesTyping)) {
    field->setFocus(Qt::OtherFocusReason);
  }
}

void TfrmParentDlg::PlaceOverOwner() {
  // Every showing, not only the first: the owner may have moved or grown since (the dialogs are
  // created before the main window is maximised).
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  QRect area;
  if (owner != nullptr && owner->isVisible() && owner->isMaximized() && owner->screen() != nullptr) {
    // Its geometry lags until the window manager has maximised it; the outcome is known already.
    area = owner->screen()->availableGeometry();
  } else if (owner != nullptr && owner->isVisible()) {
    area = owner->frameGeometry();
  } else if (const QScreen* screen = this->screen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  // The client area is placed, not the frame: the frame's size is unknown until the window manager
  // has framed the window, and a move() by the frame's corner put the dialog lower at some showings.
  QRect placed = geometry();
  placed.moveCenter(area.center());
  setGeometry(placed);
}

void TfrmParentDlg::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) {
    TMainHost* main = Host();
    if (main != nullptr && main->TopDialog() == this) {
      main->DelDialog();
    }
  }
  TfrmParentBase::hideEvent(event);
}

void TfrmParentDlg::keyPressEvent(QKeyEvent* event) {
  QDialog::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call): Esc cancels, Enter is OK
}

void TfrmParentDlg::SaveScreenshot() {
  const TMainHost* main = Host();
  const QString program_dir = main != nullptr ? QString::fromStdString(main->ProgramDir().string())
                                              : QCoreApplication::applicationDirPath();
  QDir dir(program_dir);
  if (!dir.mkpath(QStringLiteral("imglogs")) || !dir.cd(QStringLiteral("imglogs"))) {
    return;
  }
  QWidget* active = QApplication::activeWindow();
  const QString name = objectName() +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
                       QStringLiteral(".png");
  (active != nullptr ? active : this)->grab().save(dir.filePath(name), "PNG");
}

}  // namespace common
