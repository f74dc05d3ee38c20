#pragma once

#include <string_view>

#include "common/core/shop/field_labels.h"

namespace common {

// The columns the stock documents share, each with its caption, whether it is shown by default and its
// width. A kind names them in its own order and overrides what its grid shows otherwise.
inline constexpr TFieldLabel kCommonDocColumns[] = {
    {"ID", "Ідентифікатор", false},
    {"INT_CONTRAGENT", "Вн.контрагент", false},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false},
    {"DOC_NUMBER", "Номер документу", true},
    {"DOC_DATE", "Дата", true, 120},
    {"REASON", "Причина", false},
    {"AMOUNT", "Кількість", true},
    {"INC_SUMM", "Прихід.сума", false},
    {"OUT_SUMM", "Відпуск.сума", true},
    {"SLL_SUMM", "Продаж.сума", true},
    {"PDV", "ПДВ", false},
    {"PDV_SUMM", "Сума ПДВ", false},
    {"AVGREDUCE", "Знижка", false},
    {"AVGADDON", "Націнка", false},
    {"REDUCE", "Знижка", true},
    {"PAYED", "Оплачено", true},
    {"PAY_DATE", "Дата оплати", true},
    {"CURRENCY", "Валюта", false},
    {"COURSE", "Курс", false},
    {"OPERATOR", "Оператор", false},
    {"OPERATOR_NAME", "Оператор", false},
    {"COMMITED", "Проведено", false},
    {"STORAGE", "Склад", true},
    {"CLOSECOUNT", "К-ть редагувань", true, 130},
    {"NOTE", "Примітка", true},
    {"DELETED", "Видалено", false},
    // Lines.
    {"ORDER_ID", "ІД замовлення", false},
    {"RETURN_ID", "ІД повернення", false},
    {"PAPER_POS", "№ п/п", true, 50},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_NAME", "Назва товару", true, 250},
    {"NAME", "Назва товару", true, 250},
    {"TOVAR_SECNAME", "Додаткова назва", false},
    {"TOVAR_SHORTDESC", "Короткий опис", false},
    {"TOVAR_CODE", "Код товару", true, 120},
    {"PTYPE", "Тип позиції", false},
    {"SER_NUMB", "Серійний номер", false},
    {"SERIAL", "Серійний номер", false},
    {"INC_PRICE", "Прихід.ціна", false},
    {"OUT_PRICE", "Відпуск.ціна", true},
    {"SLL_PRICE", "Продаж.ціна", true},
};

// A shared column as one kind shows it. Naming a column the list lacks does not compile.
class TCommonDocColumn {
 public:
  consteval explicit TCommonDocColumn(std::string_view name) : column_(Find(name)) {}

  consteval TCommonDocColumn Shown() const { return With(true, column_.label, column_.width); }
  consteval TCommonDocColumn Hidden() const { return With(false, column_.label, column_.width); }
  consteval TCommonDocColumn Labelled(const char* label) const {
    return With(column_.shown, label, column_.width);
  }
  consteval TCommonDocColumn Width(int width) const { return With(column_.shown, column_.label, width); }

  // Implicit, so that a kind's table lists shared and own columns side by side.
  constexpr operator TFieldLabel() const { return column_; }

 private:
  static consteval TFieldLabel Find(std::string_view name) {
    for (const TFieldLabel& column : kCommonDocColumns) {
      if (name == column.name) {
        return column;
      }
    }
    throw "not a common document column";
  }
  consteval TCommonDocColumn With(bool shown, const char* label, int width) const {
    TCommonDocColumn changed = *this;
    changed.column_ = {column_.name, label, shown, width};
    return changed;
  }

  TFieldLabel column_;
};

}  // namespace common
