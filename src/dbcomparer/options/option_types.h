/*
 * Defines the small enums shared by the options, and a set of object types packed into 32 bits.
 * CmpObjBit gives the bit of one type and Contains tests it, so sets can be combined with the
 * ordinary bit operators.
 */
#pragma once

#include <cstdint>

namespace dbc {

enum class TDatabaseType : std::uint8_t {
  dbAbstract,
  dbInterBase,
  dbSybaseASA,
  dbMySQL,
  dbOracle,
  dbMSSQL,
  dbPostgreSQL,
  dbDB2,
  dbSybaseASE,
  dbPervasiveSQL,
  dbMSAccess,
  dbParadox,
  dbDBASE,
  dbCustomOLEDB,
};

enum class TUpdateDescriptionType : std::uint8_t { udSysTables, udDescribe, udComment };

enum class TDBCProtocol : std::uint8_t { ptTCP, ptSPX, ptNamedPipe, ptLocal };

// Bit n of a TCmpObjSetType is the member of ordinal n.
enum class TCmpObjType : std::uint8_t {
  // The order fixes the bits, so inserting a member shifts the later ones and changes what
  // kDefaultObjectSet covers.
  coDomain,
  coFunction,
  coGenerator,
  coException,
  coTable,
  coView,
  coProcedure,
  coTrigger,
  coIndex,
  coRole,
  coGrant,
  coUDF,
  coRoleGrant,
  coUserGrant,
  coObjGrant,
  coPrimaryKey,
  coForeignKey,
  coUnique,
  coCheck,
  coRule,
  coDefault,
  coCtrDefault,
  coPackage,
  coDescription,
  coStoredFunction,
  coCollation,
};

using TCmpObjSetType = std::uint32_t;

inline constexpr TCmpObjSetType CmpObjBit(TCmpObjType type) {
  // coTable has ordinal 4 and gives 16. The shift is valid while ordinals stay below 32.
  return TCmpObjSetType{1} << static_cast<unsigned>(type);
}
inline constexpr bool Contains(TCmpObjSetType set, TCmpObjType type) {
  return (set & CmpObjBit(type)) != 0;
}

// Every member up to coDescription; neither stored functions nor collations.
inline constexpr TCmpObjSetType kDefaultObjectSet = 0xFFFFFF;

}  // namespace dbc
