#pragma once

#include <QStringList>

#include "common/ui/documents/stock_document.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace warehouse {

// Stock counts: filled with the rests, checked by the database, counted by scanning (one piece per scan
// when asked) and by serial numbers, in named parts with a filter by part, differences coloured.
class TfrmDIRevision : public common::TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIRevision(QWidget* parent = nullptr);
  void InitChild() override;
  void FillPickLists() override;
  void ProcessUnknownCode(const QString& code) override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;

  // A new act, unless the current one is open and empty, filled with the stock of its group and storage.
  void MakeEmptyInv();
  void CheckRevision();
  // Asks for the name of a new part of the current act and chooses it.
  void AddPart();
  // The parts of the current act in the selector and the part column, the first one chosen.
  void ReloadParts();
  // Goes to the first line of the chosen part (the last line when it has none).
  void SelectPart(int index);
  // Shows only the lines of the chosen part, or all of them again.
  void ShowOnePart(bool on);
  // Counting one piece per scan: each scanned goods barcode is a line of amount 1.
  void ToggleAllOneMode();
  bool AllOneMode() const { return all_one_mode_; }
  // The codes scanned here that no goods carries, with the choice to forget them.
  void ShowUnknownCodes();
  // Labels of the current line through the label dialog.
  void AddLabel();

  const QStringList& UnknownCodes() const { return unknown_codes_; }
  QComboBox* cmbRevisionPart() const { return cmb_revision_part_; }
  QCheckBox* chkShowOnePart() const { return chk_show_one_part_; }
  QPushButton* btnAllOneMode() const { return btn_all_one_mode_; }

 private:
  void BuildPartControls();
  int ChosenPart() const;
  void FollowLinePart();
  void ShowScannedRest();
  // Puts the serial on a line: the one that has it, a line of its goods, or the current line.
  void CountSerial(const QString& serial, bool again);
  std::string SerialGoodsCode(const QString& serial);
  void SetLineSerial(const QString& serial);

  QStringList unknown_codes_;
  QComboBox* cmb_revision_part_ = nullptr;
  QCheckBox* chk_show_one_part_ = nullptr;
  QPushButton* btn_all_one_mode_ = nullptr;
  bool all_one_mode_ = false;
  bool filling_parts_ = false;
};

}  // namespace warehouse
