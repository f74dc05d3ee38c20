#pragma once

#include <QStringList>

#include "warehouse/stock_document.h"

class QLabel;

namespace warehouse {

// Makes the stock document window of a class name; null for another class.
QWidget* CreateStockDocWindow(std::string_view class_name);

// Outgoing deliveries: the official and real sums, the stock after each line and remembered client
// prices.
class TfrmDODelivery : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDODelivery(QWidget* parent = nullptr);
  void InitChild() override;
  void CheckFieldValue(data::Field& field) override;

  bool RememberClientPrice = false;
  // "Офіційна сума: ..." and "Справжня сума: ...", empty without a header or with PTYPE hidden.
  QString SumsText();
  QLabel* lblSums() const { return lbl_sums_; }

 private:
  void ShowLineRest();
  QLabel* lbl_sums_ = nullptr;
};

// Sales checks of the cash desks: cash desks and payment forms by name, and the fiscal data of the
// check under the cursor in the main window's records, for a receipt copy printed from here.
class TfrmDOCheck : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDOCheck(QWidget* parent = nullptr);
  void FillPickLists() override;
  void UpdateFiscalRecords();
};

// Stock counts: filled with the rests, checked by the database, counted in parts, differences coloured.
class TfrmDIRevision : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIRevision(QWidget* parent = nullptr);
  void InitChild() override;
  void FillPickLists() override;
  void ProcessUnknownCode(const QString& code) override;

  // A new act, unless the current one is open and empty, filled with the stock of its group and storage.
  void MakeEmptyInv();
  void CheckRevision();
  // Adds a named part to the current act.
  void AddPart();
  void ReloadParts();

  const QStringList& UnknownCodes() const { return unknown_codes_; }

 private:
  QStringList unknown_codes_;
};

// Suppliers' price lists: the operator of a new list and the clean-up of deleted ones.
class TfrmDIPrices : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIPrices(QWidget* parent = nullptr);
  // Removes the goods that only deleted price lists of the chosen supplier refer to, after asking.
  void CleanDB();
};

// Client orders: the execution states of the lines and the workplace of a new order.
class TfrmDIOrders : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIOrders(QWidget* parent = nullptr);
  void InitChild() override;
  void FillPickLists() override;
};

// Orders to suppliers: the stock of a line's goods after it is stored.
class TfrmDOOrders : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDOOrders(QWidget* parent = nullptr);
};

// Transfers between storages: storages and internal counterparties by name, labels of the lines.
class TfrmDIMove : public TfrmStockDoc {
  Q_OBJECT

 public:
  explicit TfrmDIMove(QWidget* parent = nullptr);
  void FillPickLists() override;
  // A label row of every line at its outgoing price.
  void AddQueue();
};

}  // namespace warehouse
