#pragma once

#include <QString>
#include <string>
#include <vector>

#include "common/ui/windows/dialog_base.h"

class QPlainTextEdit;

namespace warehouse {

// One row of S_UPDATEHISTORY.
struct TUpdateHistoryRow {
  std::string db_version;
  std::string change_date;  // as text
  std::string change_desc;
};

// The history as the what's-new window shows it: newest first, each block a version line and its
// description, blocks apart by an empty line.
QString WhatsNewText(const std::vector<TUpdateHistoryRow>& rows_in_id_order);

// "Про програму": the program, its version and the maker's web address.
class TdlgAbout : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgAbout(QWidget* parent = nullptr);
  static constexpr const char* kMakerUrl = "https://tornel.example";
};

// "Що нового": the change history of the database, read once per run.
class TdlgWhatsNew : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgWhatsNew(QWidget* parent = nullptr);
  QPlainTextEdit* memWhatsNew() const { return mem_whats_new_; }

 protected:
  void FormShow() override;

 private:
  QPlainTextEdit* mem_whats_new_;
};

}  // namespace warehouse
