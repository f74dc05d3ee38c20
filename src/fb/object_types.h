#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fb {

// The object type codes of the system tables: RDB$DEPENDENCIES (dependent and depended-on types),
// RDB$USER_PRIVILEGES (user and object types). Codes from 20 on are the classes of objects that DDL
// privileges (CREATE, ALTER, DROP ANY ...) are granted on.
enum class ObjectType : std::uint8_t {
  kRelation = 0,
  kView = 1,
  kTrigger = 2,
  kComputedColumn = 3,
  kValidation = 4,
  kProcedure = 5,
  kExpressionIndex = 6,
  kException = 7,
  kUser = 8,
  kDomain = 9,
  kIndex = 10,
  kCharset = 11,
  kUserGroup = 12,
  kRole = 13,
  kGenerator = 14,
  kFunction = 15,
  kBlobFilter = 16,
  kCollation = 17,
  kPackage = 18,
  kPackageBody = 19,
  kDatabase = 20,
  kTables = 21,
  kViews = 22,
  kProcedures = 23,
  kFunctions = 24,
  kPackages = 25,
  kGenerators = 26,
  kDomains = 27,
  kExceptions = 28,
  kRoles = 29,
  kCharsets = 30,
  kCollations = 31,
  kFilters = 32,
};

// The type of a code; nullopt for a code the table does not know.
std::optional<ObjectType> ObjectTypeOf(int code);
// The word that names the type in SQL (GRANT ... ON PROCEDURE P, TO TRIGGER T, CREATE ANY TABLE);
// empty for the types no statement names.
std::string_view ObjectTypeWord(ObjectType type);
constexpr int Code(ObjectType type) {
  return static_cast<int>(type);
}
// Codes from kDatabase on name classes of objects, not single ones.
constexpr bool IsDdlClass(ObjectType type) {
  return type >= ObjectType::kDatabase;
}

}  // namespace fb
