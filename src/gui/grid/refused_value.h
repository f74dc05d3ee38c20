#pragma once

#include <QString>

namespace data {
class ValueError;
}

namespace gui {

// What a user typed into a cell that its field cannot hold, in the user's words, naming the column:
// «32.13.2026» — не дата.
QString RefusedValueText(const data::ValueError& error, const QString& column_title);

}  // namespace gui
