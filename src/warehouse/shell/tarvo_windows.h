/*
 * Holds the constant table of back-office windows that the document dispatch, the menu and the
 * registration share. A row is reached in two ways: by document type, as an index into the first
 * part of the table, or by class name, through a linear search. Both depend on the table's shape,
 * so static assertions check the type order and the uniqueness of names wherever this header is
 * compiled. The factory list is checked against the same rows, so a change of order here has to be
 * made there too.
 */
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "common/core/shop/shop_codes.h"
#include "common/ui/windows/window_classes.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {

// What the document dispatch sets on the window it opened.
enum class TDispatchSets {
  kNothing,
  kDocumentID,     // the document window is positioned on the document
  kAccountPeriod,  // the account entries report: period and account
};

// One window of the back office: the class name its stored layouts, the menu and the registration
// know it by, the document type the dispatch opens it for (0: none), and the dispatch's caption and
// what it sets on the window.
struct TTarvoWindow {
  // A view that owns no text, so it must point at constants that live as long as the program, as
  // the names in the rows do.
  std::string_view class_name;  // empty: the type opens nothing
  // For a dispatch row this is always its index plus one. It is stored all the same so that the
  // order can be checked at compile time.
  int doc_type;
  // Empty in the rows that only the menu opens and in the row that opens nothing.
  std::string_view caption;
  // Only the row of type 70 uses kAccountPeriod; the others either position a document or set
  // nothing.
  TDispatchSets sets;
};

// Types start at 1 because 0 marks a row without a type. The row of a type is at type minus this
// value, so type 1 is at index 0.
inline constexpr int kFirstDispatchType = 1;
// Since types start at 1, this is also the number of dispatch rows and the index of the first
// menu-only row. A type 71 would need this raised and its row placed just before kTfrmMassSendSms,
// with its factory at the same position in the other list.
inline constexpr int kLastDispatchType = 70;

namespace window_rows {
using common::DocType;
using enum TDispatchSets;
// Shortens the rows below and gives the code of a document type as a compile-time number. A
// changed code is thus caught by the order check: kPayment stands in the eighth row and so must be
// 8.
constexpr int Code(DocType type) {
  return common::CodeOf(type);
}

// The dispatch's types first, in type order (the dispatch indexes them), then the windows that only
// the menu opens. The factories in tarvo_window_factories.cpp follow the same order.
inline constexpr auto kRows = std::to_array<TTarvoWindow>({
    {window_class::kTfrmDIDelivery, Code(DocType::kIncomingDelivery), "Прихідні накладні", kDocumentID},
    {common::window_class::kTfrmDODelivery, Code(DocType::kOutgoingDelivery), "Видаткові накладні",
     kDocumentID},
    {common::window_class::kTfrmDOCheck, Code(DocType::kSalesCheck), "Товарні чеки", kDocumentID},
    {common::window_class::kTfrmDIRevision, Code(DocType::kInventory), "Інвентаризація", kDocumentID},
    {window_class::kTfrmBarcodes, 5, "Штрих-коди", kNothing},
    {common::window_class::kTfrmDOOrders, Code(DocType::kSupplierOrder), "Замовлення у постачальників",
     kDocumentID},
    {window_class::kTfrmRCagent, Code(DocType::kCounterparty), "Довідник контрагентів", kNothing},
    {window_class::kTfrmDAPayments, Code(DocType::kPayment), "Платіжні документи", kDocumentID},
    {common::window_class::kTfrmDOBill, Code(DocType::kBill), "Рахунки-фактури", kDocumentID},
    {common::window_class::kTfrmDIMove, Code(DocType::kMove), "Акти прийому-передачі", kDocumentID},
    {common::window_class::kTfrmDIReturn, Code(DocType::kReturnFromBuyer), "Повернення від покупців",
     kDocumentID},
    {common::window_class::kTfrmDOReturn, Code(DocType::kReturnToSupplier), "Повернення постачальникам",
     kDocumentID},
    {window_class::kTfrmRWorkers, Code(DocType::kWorker), "Довідник працівників", kNothing},
    {common::window_class::kTfrmDIOrders, Code(DocType::kBuyerOrder), "Клієнтські замовлення", kDocumentID},
    {window_class::kTfrmRpSaleStat, 15, "Статистика продажів", kNothing},
    {common::window_class::kTfrmDIOff, Code(DocType::kWriteOff), "Акти списання", kDocumentID},
    {window_class::kTfrmRpCashdesk, 17, "Касовий звіт", kNothing},
    {common::window_class::kTfrmDIPrices, Code(DocType::kPriceList), "Прайси", kDocumentID},
    {window_class::kTfrmTovCredyt, Code(DocType::kGoodsCredit), "Товарний кредит", kDocumentID},
    {common::window_class::kTfrmDIReturnG, Code(DocType::kReturnFromSupplier),
     "Повернення від постачальників", kDocumentID},
    {common::window_class::kTfrmDOReturnG, Code(DocType::kReturnToBuyer), "Повернення покупцям", kDocumentID},
    {"", Code(DocType::kMarketAgent), "", kNothing},
    {window_class::kTfrmRefReceipts, 23, "Рецептурний довідник", kDocumentID},
    {window_class::kTfrmDIProduce, 24, "Виробничий лист", kDocumentID},
    {window_class::kTfrmRpProduce, 25, "Звіт по виробництву: виготовлена продукція", kNothing},
    {window_class::kTfrmRpClients, 26, "Звіт по постійних клієнтах", kNothing},
    {window_class::kTfrmRpSaleReport, 27, "Звіт по фінансових результатах", kNothing},
    {window_class::kTfrmRpRestsNow, 28, "Залишки товару на даний момент", kNothing},
    {window_class::kTfrmRpCashPeriod, 29, "Касовий звіт за період", kNothing},
    {window_class::kTfrmRpPriceOffset, 30, "Звіт по дооцінці товару", kNothing},
    {window_class::kTfrmWorkTimesReport, 31, "Звіт про робочий час працівників", kNothing},
    {window_class::kTfrmDIRepair, Code(DocType::kRepair), "Ремонтні роботи", kDocumentID},
    {window_class::kTfrmRpRepairs, 33, "Звіт про проведені ремонтні роботи", kNothing},
    {window_class::kTfrmRpReparers, 34, "Звіт про проведені ремонтні роботи", kNothing},
    {window_class::kTfrmRpNetMarketing, 35, "Звіт про мережевий маркетинг", kNothing},
    {window_class::kTfrmRpClientsPurchases, 36, "Звіт по покупках контрагентів", kNothing},
    {window_class::kTfrmRpRestTovar, 37, "Рух і залишок товару", kNothing},
    {window_class::kTfrmReduceSystem, 38, "Система знижок", kNothing},
    {window_class::kTfrmCabarePlaces, 39, "Кав’ярня: структура", kNothing},
    {window_class::kTfrmCabareMenus, 40, "Кав’ярня: меню", kNothing},
    {window_class::kTfrmCabareContainers, 41, "Кав’ярня: контейнери", kNothing},
    {window_class::kTfrmRpProduceRaw, 42, "Звіт по виробництву: затрачена сировина", kNothing},
    {window_class::kTfrmRpCaffeeDay, 43, "Звіт по кав'ярні за день", kNothing},
    {window_class::kTfrmRpCaffeGen, 44, "Зведений звіт по кав'ярні за період", kNothing},
    {window_class::kTfrmRepWaiters, 45, "Звіт по роботі офіціантів", kNothing},
    {window_class::kTfrmDOCheckOrder, Code(DocType::kCheckOrder), "Чек-замовлення", kDocumentID},
    {window_class::kTfrmRpRepairsDaily, 47, "Денний звіт про ремонтні роботи", kNothing},
    {window_class::kTfrmRpAccountState, 48, "Стан банківських рахунків", kNothing},
    {window_class::kTfrmPriceAnalyze, 49, "Аналіз цін постачальників", kNothing},
    {window_class::kTfrmRpCCalcs, 50, "Розрахунки з контрагентами", kNothing},
    {window_class::kTfrmCGroups, 51, "Групи контрагентів", kNothing},
    {window_class::kTfrmConfEditor, 52, "Редактор конфігурації", kNothing},
    {window_class::kTfrmCourses, 53, "Курси валют", kNothing},
    {window_class::kTfrmEquivalentGoods, 54, "Рівноцінні товари", kNothing},
    {window_class::kTfrmGivenGuaranties, 55, "Видані гарантійні талони", kNothing},
    {window_class::kTfrmMassSendMail, 56, "Поштова розсилка", kNothing},
    {window_class::kTfrmOptions, 57, "Загальносистемні налаштування", kNothing},
    {window_class::kTfrmRpSalesByProvider, 58, "Статистика продаж по постачальниках", kNothing},
    {window_class::kTfrmRStorages, Code(DocType::kStorages), "Довідник складів", kNothing},
    {window_class::kTfrmRTovar, Code(DocType::kGoods), "Довідник товарів", kNothing},
    {window_class::kTfrmServClients, 61, "Загальний стан виконання замовлень", kNothing},
    {window_class::kTfrmServGuaranties, 62, "Гарантійні обслуговування", kNothing},
    {window_class::kTfrmTovCatogeires, 63, "Категорії товару", kNothing},
    {window_class::kTfrmService, 64, "Обслуговування бази даних", kNothing},
    {window_class::kTfrmCodeChange, 65, "Заміна коду", kNothing},
    {window_class::kTfrmMassRevaluate, 66, "Масова переоцінка товару", kNothing},
    {window_class::kTfrmTagOptions, 67, "Налаштування додаткових параметрів товару", kNothing},
    {window_class::kTfrmRepECR, 68, "Звіт по фіскальному реєстратору", kNothing},
    {window_class::kTfrmRepBalanceSheet, 69, "Оборотно-сальдова відомість", kNothing},
    {window_class::kTfrmRpBuhAccState, 70, "Проводки по бухгалтерському рахунку", kAccountPeriod},
    {window_class::kTfrmMassSendSms, 0, "", kNothing},
    {window_class::kTfrmRAccounts, 0, "", kNothing},
    {window_class::kTfrmComplects, 0, "", kNothing},
    {window_class::kTfrmExtWisdoms, 0, "", kNothing},
    {window_class::kTfrmEcommMagento, 0, "", kNothing},
    {window_class::kTfrmGrGroupSales, 0, "", kNothing},
    {window_class::kTfrmRpRestExcise, 0, "", kNothing},
});
}  // namespace window_rows

// Lets users walk the rows without naming the array's length in a type. The size stays usable in
// constant expressions, which the check of the factory list relies on.
inline constexpr std::span<const TTarvoWindow> kTarvoWindows = window_rows::kRows;

// The row of a class name; null for a class the back office does not open.
constexpr const TTarvoWindow* TarvoWindowOf(std::string_view class_name) {
  // Compares only the class_name of each row and stops at the first match, which is the sole match
  // because EachClassOnce allows no second row with the same name.
  const auto found = std::ranges::find(window_rows::kRows, class_name, &TTarvoWindow::class_name);
  // An empty name would match the row of type 22, which opens nothing, so it is turned into null
  // here. A non-null result points into the constant table and stays valid for the whole run.
  return class_name.empty() || found == window_rows::kRows.end() ? nullptr : &*found;
}

// Whether the table has the window; for compile-time checks, which the sanitizers' null checks on
// a found row's address keep from being constant.
constexpr bool IsTarvoWindow(std::string_view class_name) {
  // Keeps the same rule for the empty name as TarvoWindowOf, but compares iterators and never
  // takes a row's address. A change to one of the two lookups has to be repeated in the other.
  return !class_name.empty() && std::ranges::find(window_rows::kRows, class_name,
                                                  &TTarvoWindow::class_name) != window_rows::kRows.end();
}

namespace window_rows {
// Proves that a type can be used as an index. For type 8 it reads index 7 and expects doc_type 8
// there, so a row inserted in the middle without a new type shifts the rest and fails the check.
constexpr bool DispatchInTypeOrder() {
  for (int type = kFirstDispatchType; type <= kLastDispatchType; ++type) {
    if (kRows[static_cast<std::size_t>(type - kFirstDispatchType)].doc_type != type) {
      return false;
    }
  }
  // From index 70 on the type must be 0: a row with a type placed there could not be reached by
  // the dispatch's index.
  return std::ranges::all_of(kRows.begin() + kLastDispatchType, kRows.end(),
                             [](const TTarvoWindow& row) { return row.doc_type == 0; });
}
// A second row with the same name could not be found by name, since the search returns the first
// one.
constexpr bool EachClassOnce() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    // Starting after i compares each pair once and never a row with itself.
    for (std::size_t j = i + 1; j < kRows.size(); ++j) {
      // Empty names are left out, so more than one type may open nothing.
      if (!kRows[i].class_name.empty() && kRows[i].class_name == kRows[j].class_name) {
        return false;
      }
    }
  }
  return true;
}
// Checks both halves of the table, the indexed types and the untyped rows after them.
static_assert(DispatchInTypeOrder(), "the dispatch's rows are its types 1..70 in order, then the rest");
static_assert(EachClassOnce(), "a window class has one row");
}  // namespace window_rows

}  // namespace warehouse
