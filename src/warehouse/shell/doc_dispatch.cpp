#include "warehouse/shell/doc_dispatch.h"

#include <array>

#include "common/ui/windows/window_classes.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using enum TDispatchSets;

constexpr std::array<TDocWindow, 70> kDocWindows{{
    {1, window_class::kTfrmDIDelivery, "Прихідні накладні", kDocumentID},
    {2, common::window_class::kTfrmDODelivery, "Видаткові накладні", kDocumentID},
    {3, common::window_class::kTfrmDOCheck, "Товарні чеки", kDocumentID},
    {4, common::window_class::kTfrmDIRevision, "Інвентаризація", kDocumentID},
    {5, window_class::kTfrmBarcodes, "Штрих-коди", kNothing},
    {6, common::window_class::kTfrmDOOrders, "Замовлення у постачальників", kDocumentID},
    {7, window_class::kTfrmRCagent, "Довідник контрагентів", kNothing},
    {8, window_class::kTfrmDAPayments, "Платіжні документи", kDocumentID},
    {9, common::window_class::kTfrmDOBill, "Рахунки-фактури", kDocumentID},
    {10, common::window_class::kTfrmDIMove, "Акти прийому-передачі", kDocumentID},
    {11, common::window_class::kTfrmDIReturn, "Повернення від покупців", kDocumentID},
    {12, common::window_class::kTfrmDOReturn, "Повернення постачальникам", kDocumentID},
    {13, window_class::kTfrmRWorkers, "Довідник працівників", kNothing},
    {14, common::window_class::kTfrmDIOrders, "Клієнтські замовлення", kDocumentID},
    {15, window_class::kTfrmRpSaleStat, "Статистика продажів", kNothing},
    {16, common::window_class::kTfrmDIOff, "Акти списання", kDocumentID},
    {17, window_class::kTfrmRpCashdesk, "Касовий звіт", kNothing},
    {18, common::window_class::kTfrmDIPrices, "Прайси", kDocumentID},
    {19, window_class::kTfrmTovCredyt, "Товарний кредит", kDocumentID},
    {20, common::window_class::kTfrmDIReturnG, "Повернення від постачальників", kDocumentID},
    {21, common::window_class::kTfrmDOReturnG, "Повернення покупцям", kDocumentID},
    {22, "", "", kNothing},
    {23, window_class::kTfrmRefReceipts, "Рецептурний довідник", kDocumentID},
    {24, window_class::kTfrmDIProduce, "Виробничий лист", kDocumentID},
    {25, window_class::kTfrmRpProduce, "Звіт по виробництву: виготовлена продукція", kNothing},
    {26, window_class::kTfrmRpClients, "Звіт по постійних клієнтах", kNothing},
    {27, window_class::kTfrmRpSaleReport, "Звіт по фінансових результатах", kNothing},
    {28, window_class::kTfrmRpRestsNow, "Залишки товару на даний момент", kNothing},
    {29, window_class::kTfrmRpCashPeriod, "Касовий звіт за період", kNothing},
    {30, window_class::kTfrmRpPriceOffset, "Звіт по дооцінці товару", kNothing},
    {31, window_class::kTfrmWorkTimesReport, "Звіт про робочий час працівників", kNothing},
    {32, window_class::kTfrmDIRepair, "Ремонтні роботи", kDocumentID},
    {33, window_class::kTfrmRpRepairs, "Звіт про проведені ремонтні роботи", kNothing},
    {34, window_class::kTfrmRpReparers, "Звіт про проведені ремонтні роботи", kNothing},
    {35, window_class::kTfrmRpNetMarketing, "Звіт про мережевий маркетинг", kNothing},
    {36, window_class::kTfrmRpClientsPurchases, "Звіт по покупках контрагентів", kNothing},
    {37, window_class::kTfrmRpRestTovar, "Рух і залишок товару", kNothing},
    {38, window_class::kTfrmReduceSystem, "Система знижок", kNothing},
    {39, window_class::kTfrmCabarePlaces, "Кав’ярня: структура", kNothing},
    {40, window_class::kTfrmCabareMenus, "Кав’ярня: меню", kNothing},
    {41, window_class::kTfrmCabareContainers, "Кав’ярня: контейнери", kNothing},
    {42, window_class::kTfrmRpProduceRaw, "Звіт по виробництву: затрачена сировина", kNothing},
    {43, window_class::kTfrmRpCaffeeDay, "Звіт по кав'ярні за день", kNothing},
    {44, window_class::kTfrmRpCaffeGen, "Зведений звіт по кав'ярні за період", kNothing},
    {45, window_class::kTfrmRepWaiters, "Звіт по роботі офіціантів", kNothing},
    {46, window_class::kTfrmDOCheckOrder, "Чек-замовлення", kDocumentID},
    {47, window_class::kTfrmRpRepairsDaily, "Денний звіт про ремонтні роботи", kNothing},
    {48, window_class::kTfrmRpAccountState, "Стан банківських рахунків", kNothing},
    {49, window_class::kTfrmPriceAnalyze, "Аналіз цін постачальників", kNothing},
    {50, window_class::kTfrmRpCCalcs, "Розрахунки з контрагентами", kNothing},
    {51, window_class::kTfrmCGroups, "Групи контрагентів", kNothing},
    {52, window_class::kTfrmConfEditor, "Редактор конфігурації", kNothing},
    {53, window_class::kTfrmCourses, "Курси валют", kNothing},
    {54, window_class::kTfrmEquivalentGoods, "Рівноцінні товари", kNothing},
    {55, window_class::kTfrmGivenGuaranties, "Видані гарантійні талони", kNothing},
    {56, window_class::kTfrmMassSendMail, "Поштова розсилка", kNothing},
    {57, window_class::kTfrmOptions, "Загальносистемні налаштування", kNothing},
    {58, window_class::kTfrmRpSalesByProvider, "Статистика продаж по постачальниках", kNothing},
    {59, window_class::kTfrmRStorages, "Довідник складів", kNothing},
    {60, window_class::kTfrmRTovar, "Довідник товарів", kNothing},
    {61, window_class::kTfrmServClients, "Загальний стан виконання замовлень", kNothing},
    {62, window_class::kTfrmServGuaranties, "Гарантійні обслуговування", kNothing},
    {63, window_class::kTfrmTovCatogeires, "Категорії товару", kNothing},
    {64, window_class::kTfrmService, "Обслуговування бази даних", kNothing},
    {65, window_class::kTfrmCodeChange, "Заміна коду", kNothing},
    {66, window_class::kTfrmMassRevaluate, "Масова переоцінка товару", kNothing},
    {67, window_class::kTfrmTagOptions, "Налаштування додаткових параметрів товару", kNothing},
    {68, window_class::kTfrmRepECR, "Звіт по фіскальному реєстратору", kNothing},
    {69, window_class::kTfrmRepBalanceSheet, "Оборотно-сальдова відомість", kNothing},
    {70, window_class::kTfrmRpBuhAccState, "Проводки по бухгалтерському рахунку", kAccountPeriod},
}};

}  // namespace

std::optional<TDocWindow> DocWindowOf(int doc_type) {
  if (doc_type < kFirstDispatchType || doc_type > kLastDispatchType) {
    return std::nullopt;
  }
  return kDocWindows[static_cast<std::size_t>(doc_type - kFirstDispatchType)];
}

std::span<const TDocWindow> DocWindows() {
  return kDocWindows;
}

}  // namespace warehouse
