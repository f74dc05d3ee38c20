#include "warehouse/shell/doc_dispatch.h"

#include <array>

namespace warehouse {
namespace {

using enum TDispatchSets;

constexpr std::array<TDocWindow, 70> kDocWindows{{
    {1, "TfrmDIDelivery", "Прихідні накладні", kDocumentID},
    {2, "TfrmDODelivery", "Видаткові накладні", kDocumentID},
    {3, "TfrmDOCheck", "Товарні чеки", kDocumentID},
    {4, "TfrmDIRevision", "Інвентаризація", kDocumentID},
    {5, "TfrmBarcodes", "Штрих-коди", kNothing},
    {6, "TfrmDOOrders", "Замовлення у постачальників", kDocumentID},
    {7, "TfrmRCagent", "Довідник контрагентів", kNothing},
    {8, "TfrmDAPayments", "Платіжні документи", kDocumentID},
    {9, "TfrmDOBill", "Рахунки-фактури", kDocumentID},
    {10, "TfrmDIMove", "Акти прийому-передачі", kDocumentID},
    {11, "TfrmDIReturn", "Повернення від покупців", kDocumentID},
    {12, "TfrmDOReturn", "Повернення постачальникам", kDocumentID},
    {13, "TfrmRWorkers", "Довідник працівників", kNothing},
    {14, "TfrmDIOrders", "Клієнтські замовлення", kDocumentID},
    {15, "TfrmRpSaleStat", "Статистика продажів", kNothing},
    {16, "TfrmDIOff", "Акти списання", kDocumentID},
    {17, "TfrmRpCashdesk", "Касовий звіт", kNothing},
    {18, "TfrmDIPrices", "Прайси", kDocumentID},
    {19, "TfrmTovCredyt", "Товарний кредит", kDocumentID},
    {20, "TfrmDIReturnG", "Повернення від постачальників", kDocumentID},
    {21, "TfrmDOReturnG", "Повернення покупцям", kDocumentID},
    {22, "", "", kNothing},
    {23, "TfrmRefReceipts", "Рецептурний довідник", kDocumentID},
    {24, "TfrmDIProduce", "Виробничий лист", kDocumentID},
    {25, "TfrmRpProduce", "Звіт по виробництву: виготовлена продукція", kNothing},
    {26, "TfrmRpClients", "Звіт по постійних клієнтах", kNothing},
    {27, "TfrmRpSaleReport", "Звіт по фінансових результатах", kNothing},
    {28, "TfrmRpRestsNow", "Залишки товару на даний момент", kNothing},
    {29, "TfrmRpCashPeriod", "Касовий звіт за період", kNothing},
    {30, "TfrmRpPriceOffset", "Звіт по дооцінці товару", kNothing},
    {31, "TfrmWorkTimesReport", "Звіт про робочий час працівників", kNothing},
    {32, "TfrmDIRepair", "Ремонтні роботи", kDocumentID},
    {33, "TfrmRpRepairs", "Звіт про проведені ремонтні роботи", kNothing},
    {34, "TfrmRpReparers", "Звіт про проведені ремонтні роботи", kNothing},
    {35, "TfrmRpNetMarketing", "Звіт про мережевий маркетинг", kNothing},
    {36, "TfrmRpClientsPurchases", "Звіт по покупках контрагентів", kNothing},
    {37, "TfrmRpRestTovar", "Рух і залишок товару", kNothing},
    {38, "TfrmReduceSystem", "Система знижок", kNothing},
    {39, "TfrmCabarePlaces", "Кав’ярня: структура", kNothing},
    {40, "TfrmCabareMenus", "Кав’ярня: меню", kNothing},
    {41, "TfrmCabareContainers", "Кав’ярня: контейнери", kNothing},
    {42, "TfrmRpProduceRaw", "Звіт по виробництву: затрачена сировина", kNothing},
    {43, "TfrmRpCaffeeDay", "Звіт по кав'ярні за день", kNothing},
    {44, "TfrmRpCaffeGen", "Зведений звіт по кав'ярні за період", kNothing},
    {45, "TfrmRepWaiters", "Звіт по роботі офіціантів", kNothing},
    {46, "TfrmDOCheckOrder", "Чек-замовлення", kDocumentID},
    {47, "TfrmRpRepairsDaily", "Денний звіт про ремонтні роботи", kNothing},
    {48, "TfrmRpAccountState", "Стан банківських рахунків", kNothing},
    {49, "TfrmPriceAnalyze", "Аналіз цін постачальників", kNothing},
    {50, "TfrmRpCCalcs", "Розрахунки з контрагентами", kNothing},
    {51, "TfrmCGroups", "Групи контрагентів", kNothing},
    {52, "TfrmConfEditor", "Редактор конфігурації", kNothing},
    {53, "TfrmCourses", "Курси валют", kNothing},
    {54, "TfrmEquivalentGoods", "Рівноцінні товари", kNothing},
    {55, "TfrmGivenGuaranties", "Видані гарантійні талони", kNothing},
    {56, "TfrmMassSendMail", "Поштова розсилка", kNothing},
    {57, "TfrmOptions", "Загальносистемні налаштування", kNothing},
    {58, "TfrmRpSalesByProvider", "Статистика продаж по постачальниках", kNothing},
    {59, "TfrmRStorages", "Довідник складів", kNothing},
    {60, "TfrmRTovar", "Довідник товарів", kNothing},
    {61, "TfrmServClients", "Загальний стан виконання замовлень", kNothing},
    {62, "TfrmServGuaranties", "Гарантійні обслуговування", kNothing},
    {63, "TfrmTovCatogeires", "Категорії товару", kNothing},
    {64, "TfrmService", "Обслуговування бази даних", kNothing},
    {65, "TfrmCodeChange", "Заміна коду", kNothing},
    {66, "TfrmMassRevaluate", "Масова переоцінка товару", kNothing},
    {67, "TfrmTagOptions", "Налаштування додаткових параметрів товару", kNothing},
    {68, "TfrmRepECR", "Звіт по фіскальному реєстратору", kNothing},
    {69, "TfrmRepBalanceSheet", "Оборотно-сальдова відомість", kNothing},
    {70, "TfrmRpBuhAccState", "Проводки по бухгалтерському рахунку", kAccountPeriod},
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
