/*
 * Maps object type codes to enum values and to the words SQL uses for them, through one table
 * indexed by the code. ObjectTypeOf checks the range of a raw number, and ObjectTypeWord then
 * indexes with the resulting type: 14 becomes kGenerator, whose word is SEQUENCE.
 */
#include "fb/object_types.h"

#include <array>

namespace fb {
namespace {

using T = ObjectType;

struct Row {
  ObjectType type;
  std::string_view word;
};

// One row per code, in code order.
constexpr std::array<Row, 33> kTypes{{
    {T::kRelation, "TABLE"},
    {T::kView, "VIEW"},
    {T::kTrigger, "TRIGGER"},
    {T::kComputedColumn, ""},
    {T::kValidation, ""},
    {T::kProcedure, "PROCEDURE"},
    {T::kExpressionIndex, ""},
    {T::kException, "EXCEPTION"},
    {T::kUser, "USER"},
    {T::kDomain, "DOMAIN"},
    {T::kIndex, ""},
    {T::kCharset, "CHARACTER SET"},
    {T::kUserGroup, ""},
    {T::kRole, "ROLE"},
    {T::kGenerator, "SEQUENCE"},
    {T::kFunction, "FUNCTION"},
    {T::kBlobFilter, "FILTER"},
    {T::kCollation, "COLLATION"},
    {T::kPackage, "PACKAGE"},
    {T::kPackageBody, ""},
    {T::kDatabase, "DATABASE"},
    {T::kTables, "TABLE"},
    {T::kViews, "VIEW"},
    {T::kProcedures, "PROCEDURE"},
    {T::kFunctions, "FUNCTION"},
    {T::kPackages, "PACKAGE"},
    {T::kGenerators, "SEQUENCE"},
    {T::kDomains, "DOMAIN"},
    {T::kExceptions, "EXCEPTION"},
    {T::kRoles, "ROLE"},
    {T::kCharsets, "CHARACTER SET"},
    {T::kCollations, "COLLATION"},
    {T::kFilters, "FILTER"},
}};

// Evaluated at compile time, so a swapped or missing row stops the build instead of shifting the
// words. A new type needs its row at the end and a larger array size.
constexpr bool RowsInCodeOrder() {
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    if (static_cast<std::size_t>(kTypes[i].type) != i) {
      return false;
    }
  }
  return true;
}
static_assert(RowsInCodeOrder(), "the type table is indexed by the type's code");

}  // namespace

std::optional<ObjectType> ObjectTypeOf(int code) {
  if (code < 0 || code >= static_cast<int>(kTypes.size())) {
    return std::nullopt;
  }
  return kTypes[static_cast<std::size_t>(code)].type;
}

// Indexes without a range check, so a number from outside has to pass ObjectTypeOf first.
std::string_view ObjectTypeWord(ObjectType type) {
  return kTypes[static_cast<std::size_t>(type)].word;
}

}  // namespace fb
