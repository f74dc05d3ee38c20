/*
 * Orders the InterBase, Yaffil and Firebird versions in one enum and answers which family or age a
 * version belongs to, by naming members everywhere except in IsAfterInterBase6, which compares
 * ordinals.
 */
#pragma once

#include <cstdint>

namespace dbc {

// Ordinals are compared ("above InterBase 6"), so the order is fixed.
enum class TIBSQLServerVersionType : std::uint8_t {
  st_InterBase_4x,
  st_InterBase_5x,
  st_InterBase_6x,
  st_FireBird_1x,
  st_Yaffil_1x,
  st_FireBird_15,
  st_InterBase_7x,
  st_Firebird_20,
  st_Firebird_21,
  st_Firebird_25,
  st_InterBase_75,
  st_Firebird_30,
  st_Firebird_40,
};
inline constexpr int kServerVersionCount = 13;

inline bool IsInterBaseServer(TIBSQLServerVersionType v) {
  using enum TIBSQLServerVersionType;
  return v == st_InterBase_4x || v == st_InterBase_5x || v == st_InterBase_6x || v == st_InterBase_7x ||
         v == st_InterBase_75;
}
inline bool IsFirebird3Up(TIBSQLServerVersionType v) {
  return v == TIBSQLServerVersionType::st_Firebird_30 || v == TIBSQLServerVersionType::st_Firebird_40;
}
// True for the InterBase and Yaffil versions as well, 7.5 included, since this just negates the
// Firebird 3 test.
inline bool IsBeforeFirebird3(TIBSQLServerVersionType v) {
  return !IsFirebird3Up(v);
}
inline bool IsFirebird25Up(TIBSQLServerVersionType v) {
  return v == TIBSQLServerVersionType::st_Firebird_25 || IsFirebird3Up(v);
}
// InterBase 7.5 sits between Firebird 2.5 and 3.0 in the ordinals but is not a Firebird.
inline bool IsFirebird2Up(TIBSQLServerVersionType v) {
  using enum TIBSQLServerVersionType;
  return v == st_Firebird_20 || v == st_Firebird_21 || IsFirebird25Up(v);
}
// True for Firebird 1.x and Yaffil too, as the test goes by position; st_InterBase_6x itself gives
// false.
inline bool IsAfterInterBase6(TIBSQLServerVersionType v) {
  return v > TIBSQLServerVersionType::st_InterBase_6x;
}

}  // namespace dbc
