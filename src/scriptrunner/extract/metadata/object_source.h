#pragma once

#include <string>

namespace qvs {

// What the first pass of a routine or package learns and its later passes write.
struct TObjectSource {
  std::string header;           // with the parameters as declared
  std::string declared_header;  // with real types in place of TYPE OF COLUMN; empty when not needed
  std::string body;
  std::string empty_body;    // the statement a first pass compiles in the body's place
  std::string declarations;  // a package's routines, rebuilt from the catalog
  std::string header_source;
  std::string body_source;
  bool body_valid = true;  // false: written before the header changed; the server would refuse it
  bool external = false;
  bool returns_values = false;
  bool has_data = false;
  bool rebuilt = false;
  int sql_security = 0;
};

}  // namespace qvs
