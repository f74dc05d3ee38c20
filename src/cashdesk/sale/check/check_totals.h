#pragma once

namespace data {
class SqlDataSet;
}

namespace cashdesk {

class TCheckBottomPanel;
class TSaleState;
class TSaleStores;

// The totals of the sale window's current check on the panel under the lines: its sum, reduction,
// sum to pay and paid amount, from the head the database keeps them on.
class TCheckTotals {
 public:
  TCheckTotals(const data::SqlDataSet& heads, const TSaleState& check, const TSaleStores& stores,
               TCheckBottomPanel& panel)
      : heads_(heads), check_(check), stores_(stores), panel_(panel) {}

  // `after_reduce_edit`: right after the cashier changed a reduction.
  void Show(bool after_reduce_edit = false);

 private:
  const data::SqlDataSet& heads_;
  const TSaleState& check_;
  const TSaleStores& stores_;
  TCheckBottomPanel& panel_;
};

}  // namespace cashdesk
