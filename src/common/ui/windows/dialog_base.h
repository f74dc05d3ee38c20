#pragma once

#include "common/ui/windows/window_base.h"

class QPushButton;
namespace gui {
class DataGrid;
}
class QVBoxLayout;

namespace common {

// Base of the modal dialogs. Each is created once and shown again and again: its layout is loaded at
// every showing and saved by OK; while it is shown it is the main window's top dialog, which gets the
// scanned codes. OK by the button, Enter, or a double click in a bound grid runs btnOKClick and
// closes only when that succeeds; Ctrl+Enter closes with OK at once.
class TfrmParentDlg : public TfrmParentBase {
  Q_OBJECT

 public:
  TfrmParentDlg(QString class_name, const QString& form_name, QWidget* parent = nullptr);

  QPushButton* btnOK() const { return btn_ok_; }
  QPushButton* btnCancel() const { return btn_cancel_; }
  // Descendants put their controls here, above the buttons.
  QVBoxLayout* ContentLayout() const { return content_; }

  // Saves the layout; descendants call it first, then check and collect their results. Raising
  // keeps the dialog open.
  virtual void btnOKClick();
  // A picture of the active window in "imglogs" beside the program, named by this dialog and the time.
  void SaveScreenshot();

 protected:
  void FormCreate() override;
  virtual void FormShow();
  // Ctrl+Enter.
  virtual void CtrlEnterPressed();
  // OK: btnOKClick, then the dialog closes with OK unless btnOKClick called StayOpen.
  void AcceptWithOk();
  // From btnOKClick: its refusal has been said, and the dialog stays open with what was typed.
  void StayOpen() { stay_open_ = true; }
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Gives the focus to the list the dialog chooses from, unless a field of the dialog's own has it.
  void FocusTheList();
  // Where a showing puts the dialog: over its owner, unless the caller placed it.
  virtual void PlaceOnShow() { PlaceOverOwner(); }

 private:
  // A grid bound to a dataset and not handled by the dialog itself: a double click or Enter in it
  // answers OK.
  bool ChoosesWithOk(const gui::DataGrid& grid) const;
  // The centre of the owner's window (of the screen while the owner is hidden).
  void PlaceOverOwner();

  QVBoxLayout* content_;
  QPushButton* btn_ok_;
  QPushButton* btn_cancel_;
  bool stay_open_ = false;
};

}  // namespace common
