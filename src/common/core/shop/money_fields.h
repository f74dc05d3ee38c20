#pragma once

namespace data {
class DataSet;
class Field;
}  // namespace data

namespace common {

// Money in a grid: its two decimals in the program's number format, so that 3408,00 and 3046,84
// read as one kind of figure.
inline constexpr const char* kMoneyDisplayFormat = "0.00";

// A scaled number that holds money: not a quantity, a currency course or a percent.
bool IsMoneyField(const data::Field& field);

// Money fields without a format of their own take kMoneyDisplayFormat.
void ShowMoneyWithKopecks(data::DataSet& dataset);

}  // namespace common
