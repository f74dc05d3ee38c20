#pragma once

#include "cashdesk/clients/client_history.h"
#include "common/ui/windows/dialog_base.h"

class QLabel;
class QTableWidget;

namespace cashdesk {

// "Список покупок постійного клієнта": a regular client's checks and bonus entries, the discount
// rules for the client, the lines of the chosen check and what the client paid and saved.
class TdlgChecksHistory : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgChecksHistory(QWidget* parent = nullptr);

  int ClientID() const { return history_.client_id; }
  // Reads everything for the client.
  void SetClientID(int client_id);
  // A client card opens that client; a check is looked for in the history.
  void OpenScannedDocument(int doc_type, int doc_id) override;
  // The client's newest check with those goods.
  void ScanBarcode(const QString& code) override;

  const TClientHistory& History() const { return history_; }
  QTableWidget* edbChecksHistory() const { return checks_; }
  QTableWidget* egrDiscountInfo() const { return rules_; }
  QTableWidget* egrContents() const { return lines_; }
  QLabel* lblClientInfo() const { return lbl_client_info_; }
  QLabel* lblSumm() const { return lbl_summ_; }

 protected:
  void FormShow() override;

 private:
  void ShowLinesOf(int row);
  // Selects the history row of the check; false when the check is not in it.
  bool Locate(int check_id);

  QLabel* lbl_client_info_;
  QTableWidget* checks_;
  QTableWidget* rules_;
  QTableWidget* lines_;
  QLabel* lbl_summ_;
  TClientHistory history_;
};

}  // namespace cashdesk
