#pragma once

#include <cstdint>

namespace dbc {

// Objects are paired across two structures by kind and name; the number is part of every key.
enum class ObjKind : std::uint8_t {
  Domain = 100,
  Table = 101,
  Field = 102,
  View = 103,
  Index = 104,
  Procedure = 105,
  Trigger = 106,
  Generator = 107,
  Exception = 108,
  Udf = 109,
  Role = 110,
  PrimaryKey = 113,
  ForeignKey = 114,
  Unique = 115,
  Check = 116,
  Package = 120,
  Constraint = 121,  // a constraint whose type is not set yet
  StoredFunction = 123,
  Collation = 129,
  Database = 150,
};

// The object type that every script statement about an object carries.
int StatementObjectType(ObjKind kind);

}  // namespace dbc
