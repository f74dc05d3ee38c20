#pragma once

#include <type_traits>

#include "base/settings/log_level.h"

// The codes the shop database stores for closed sets: the programs name them here and pass them to
// statements as parameters, so a number means one thing everywhere.
namespace common {

// Document types: the ids of R_DOCTYPES, also the type part of an internal barcode, which is why a
// counterparty's card and a worker's card are types of their own. Only the types the programs refer
// to by name are listed; the others are plain ids of the table.
enum class DocType : int {
  kIncomingDelivery = 1,
  kOutgoingDelivery = 2,
  kSalesCheck = 3,
  kInventory = 4,
  kSupplierOrder = 6,
  kCounterparty = 7,  // a client's card
  kPayment = 8,
  kBill = 9,
  kMove = 10,
  kReturnFromBuyer = 11,
  kReturnToSupplier = 12,
  kWorker = 13,  // a worker's staff card
  kBuyerOrder = 14,
  kWriteOff = 16,
  kPriceList = 18,
  kGoodsCredit = 19,
  kReturnFromSupplier = 20,
  kReturnToBuyer = 21,
  kMarketAgent = 22,  // a network marketer's card; no window opens it
  kRepair = 32,
  kCheckOrder = 46,
  kStorages = 59,
  kGoods = 60,
};

// CTYPE of R_CONTRAGENTS.
enum class CounterpartyType : int {
  kSystem = 0,
  kInternal = 1,  // the company's own legal entities
  kSupplier = 2,
  kWholesaleBuyer = 3,
  kRegularClient = 4,
  kSupplierAndClient = 5,
  kWorkerWithDiscount = 6,
  kWorkerWithMarkup = 7,
  kDistributor = 8,
  kRegularBuyer = 9,
};

// DOC_TYPE of RRO_DOCS: what a fiscal document is.
enum class FiscalDocKind : int {
  kCheck = 0,
  kShiftOpening = 100,
  kShiftClosing = 101,
  kZReport = 32768,
};

// DOC_SUBTYPE of RRO_DOCS: what a check document does (a Z report carries its kind again).
enum class FiscalDocSubtype : int {
  kSale = 0,
  kReturn = 1,
  kCashIn = 2,
  kCashOut = 4,
  kStorno = 5,
  kZReport = 32768,
};

// DOC_STATUS of RRO_DOCS.
enum class FiscalDocStatus : int {
  kSent = 0,  // the answer is not known yet
  kConfirmed = 1,
};

using base::LogLevel;

// The stored number of a code.
template <typename Code>
requires std::is_enum_v<Code>
constexpr int CodeOf(Code code) {
  return static_cast<int>(code);
}

}  // namespace common
