/*
 * Turns a value error into a Ukrainian sentence for the user, chosen by the kind of the field and
 * quoting both the typed text and the column title.
 */
#include "gui/grid/refused_value.h"

#include <QLocale>
#include <QRegularExpression>

#include "data/field.h"

namespace gui {

namespace {

// A whole number that only its size keeps out of the field.
bool IsWholeNumber(const QString& text) {
  // Allows a sign and surrounding spaces but no decimal part: " -70000 " matches, "12.5" does not.
  static const QRegularExpression whole(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
  return whole.match(text).hasMatch();
}

}  // namespace

QString RefusedValueText(const data::ValueError& error, const QString& column_title) {
  const QString value = QString::fromStdString(error.value());
  const QString column = QStringLiteral("«%1»").arg(column_title);
  // Each sentence receives its texts in a single arg() call. Chained calls would search text
  // already inserted, so a typed "%2" would be replaced by the column title.
  switch (error.kind()) {
    case data::FieldKind::kSmallInt:
    case data::FieldKind::kInteger:
    case data::FieldKind::kLargeInt:
      // The field refused a well-formed whole number, so its size is the reason to give; 70000 in
      // a 16-bit field is such a case. Anything else typed there was not a whole number at all.
      if (IsWholeNumber(value)) {
        return QStringLiteral("Число %1 завелике для поля %2.").arg(value.trimmed(), column);
      }
      return QStringLiteral("«%1» — не ціле число. Поле %2 приймає лише цілі числа.").arg(value, column);
    case data::FieldKind::kFloat:
    case data::FieldKind::kBcd:
      return QStringLiteral("«%1» — не число. Поле %2 приймає числа, наприклад 12%350.")
          .arg(value, column, QLocale().decimalPoint());
    case data::FieldKind::kDate:
      return QStringLiteral("«%1» — не дата. Введіть у поле %2 дату у вигляді дд.мм.рррр.")
          .arg(value, column);
    case data::FieldKind::kTime:
      return QStringLiteral("«%1» — не час. Введіть у поле %2 час у вигляді гг:хх.").arg(value, column);
    case data::FieldKind::kTimestamp:
      return QStringLiteral("«%1» — не дата й час. Введіть у поле %2 дату й час у вигляді дд.мм.рррр гг:хх.")
          .arg(value, column);
    case data::FieldKind::kBoolean:
      return QStringLiteral("«%1» — не «так» і не «ні». Поле %2 приймає лише їх.").arg(value, column);
    case data::FieldKind::kString:
    case data::FieldKind::kMemo:
    case data::FieldKind::kBlob:
    case data::FieldKind::kGraphic:
      break;
  }
  // Here the column comes first and the value second, the reverse of the sentences above.
  return QStringLiteral("Поле %1 не приймає «%2».").arg(column, value);
}

}  // namespace gui
