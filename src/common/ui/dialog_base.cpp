/*
 * Gives the dialogs their common frame: an area for the descendant's controls above an OK and a
 * Cancel button, and one path for accepting. Clicking OK or double-clicking a data grid runs the
 * virtual btnOKClick and then closes the dialog as accepted. Each showing registers the dialog
 * with the main window, lets FormShow prepare the contents and then centres the result over the
 * owner; hiding takes the registration back. Settings are loaded in FormShow and saved in
 * btnOKClick, so overrides that want them call the inherited methods.
 */
#include "common/ui/dialog_base.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "common/ui/form_layout.h"
#include "common/ui/main_window_base.h"
#include "data/sql_dataset.h"
#include "gui/data_grid.h"
#include "gui/hot_keys.h"

namespace common {
namespace {

QPushButton* GlyphButton(QWidget* parent, const QString& name, const QString& hint,
                         QStyle::StandardPixmap glyph) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setIcon(parent->style()->standardIcon(glyph));
  button->setFixedSize(32, 32);
  return button;
}

}  // namespace

TfrmParentDlg::TfrmParentDlg(QString class_name, const QString& form_name, QWidget* parent)
    : TfrmParentBase(std::move(class_name), form_name, parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  content_ = new QVBoxLayout;
  // The content area takes all the spare height through its stretch of 1, so the button row stays
  // at the bottom whatever a descendant adds.
  layout->addLayout(content_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_ok_ =
      GlyphButton(this, QStringLiteral("btnOK"), QStringLiteral("Застосувати"), QStyle::SP_DialogOkButton);
  btn_cancel_ = GlyphButton(this, QStringLiteral("btnCancel"), QStringLiteral("Відмінити"),
                            QStyle::SP_DialogCancelButton);
  btn_ok_->setDefault(true);
  buttons->addWidget(btn_ok_);
  buttons->addWidget(btn_cancel_);
  layout->addLayout(buttons);
  connect(btn_ok_, &QPushButton::clicked, this, [this] { AcceptWithOk(); });
  connect(btn_cancel_, &QPushButton::clicked, this, &QDialog::reject);
  HotKeys().Bind(Qt::CTRL | Qt::Key_Return, [this] { CtrlEnterPressed(); });
}

// Only grids that already exist as children are found, so a descendant has to create its grids
// before it calls this.
void TfrmParentDlg::FormCreate() {
  TfrmParentBase::FormCreate();
  for (gui::DataGrid* grid : findChildren<gui::DataGrid*>()) {
    // Judged at the click: a grid may get its dataset after the creation.
    connect(grid, &gui::DataGrid::DoubleClicked, this, [this, grid] {
      // A grid without a dataset, or one whose tag is not 0, keeps its double click to itself and
      // does not close the dialog.
      if (GridDataSet(*grid) != nullptr && ComponentTag(*grid) == 0) {
        AcceptWithOk();
      }
    });
  }
}

void TfrmParentDlg::btnOKClick() {
  SaveSettings();
}

// btnOKClick runs while the dialog is still open, so an override can read the controls and save
// before accept ends exec.
void TfrmParentDlg::AcceptWithOk() {
  btnOKClick();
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
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. The dialog was not opened anew then, so its contents and place must stay.
  if (event->spontaneous()) {
    return;
  }
  if (TfrmParentMain* main = MainForm()) {
    main->AddDialog(this);
  }
  FormShow();
  // Comes after FormShow because that may resize the dialog, and centring needs the final size.
  PlaceOverOwner();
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
  // Only the position changes. For an owner area of 1000 by 800 at (0, 0), a dialog of 400 by 300
  // goes to (300, 250).
  QRect placed = geometry();
  placed.moveCenter(area.center());
  move(placed.topLeft());
}

void TfrmParentDlg::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) {
    TfrmParentMain* main = MainForm();
    // DelDialog is not told which dialog to remove, so it is called only while this one is on top;
    // otherwise another dialog's entry would be hit.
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
  const TfrmParentMain* main = MainForm();
  const QString program_dir = main != nullptr ? QString::fromStdString(main->ProgramDir().string())
                                              : QCoreApplication::applicationDirPath();
  QDir dir(program_dir);
  // mkpath also succeeds when the folder already exists; if it can be neither made nor entered, no
  // picture is saved and nothing is reported.
  if (!dir.mkpath(QStringLiteral("imglogs")) || !dir.cd(QStringLiteral("imglogs"))) {
    return;
  }
  // The active window is taken, which may be another one lying over this dialog, but the file
  // still carries this dialog's name.
  QWidget* active = QApplication::activeWindow();
  const QString name = objectName() +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) +
                       QStringLiteral(".png");
  (active != nullptr ? active : this)->grab().save(dir.filePath(name), "PNG");
}

}  // namespace common
