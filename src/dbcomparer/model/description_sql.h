#pragma once

#include <string>

#include "dbcomparer/model/ddl_style.h"
#include "dbcomparer/options/option_types.h"

namespace dbc {

class TDbObj;

// The description (comment) statement of an object in the owner's description mode. Updates of the
// system tables are refused by Firebird 3 and later, so there they are written as COMMENT ON.
std::string DescriptionStatement(const TDbObj& object);

}  // namespace dbc

namespace dbc {

// The description statements of an extracted script, built from catalog rows. The mode is the
// same as the comparer's: COMMENT ON, an UPDATE of the system table, or the script engine's
// DESCRIBE.
struct DescribedObject {
  std::string word;    // COMMENT ON / DESCRIBE word: TABLE, EXTERNAL FUNCTION, ...
  std::string table;   // system table
  std::string column;  // its name column
  std::string name;
};
std::string ExtractedObjectDescription(const DescribedObject& object, const std::string& text,
                                       TUpdateDescriptionType mode, const DdlStyle& style);
std::string ExtractedColumnDescription(const std::string& relation, const std::string& column, bool view,
                                       const std::string& text, TUpdateDescriptionType mode,
                                       const DdlStyle& style);
// A parameter of a procedure or function; one of a package is always described by COMMENT ON.
struct DescribedParameter {
  std::string package;
  std::string routine;
  std::string name;
  bool function = false;
  bool typed_comment = false;  // COMMENT ON PROCEDURE PARAMETER (servers with packages)
};
std::string ExtractedParameterDescription(const DescribedParameter& parameter, const std::string& text,
                                          TUpdateDescriptionType mode, const DdlStyle& style);
// COMMENT ON of a package's procedure or function.
std::string ExtractedPackageRoutineDescription(const std::string& package, const std::string& routine,
                                               bool function, const std::string& text, const DdlStyle& style);

}  // namespace dbc
