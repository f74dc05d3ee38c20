// Reads arbitrary text as a DDL script into a container, links it, and reads every stored body again.
// Nothing may crash, hang or throw; every statement handed on is a piece of the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbcomparer/parser/body_parser.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dbc::TObjs objects;
  objects.ServerOptions.SQLServerVersion = dbc::TIBSQLServerVersionType::st_Firebird_30;
  dbc::TIbExParser parser;
  parser.ServerOptions.SQLServerVersion = dbc::TIBSQLServerVersionType::st_Firebird_30;
  parser.OnErrorMessage = [](const std::string&) {};
  std::size_t statements = 0;
  parser.OnAddStatement = [&](const dbc::TParsedStatement& statement) {
    ++statements;
    FUZZ_CHECK(statement.Text.size() <= 2 * size);  // a lone CR or LF grows to CR LF
  };
  parser.ParseScript(text, &objects);
  parser.LinkDependencies();
  FUZZ_CHECK(statements <= size);
  for (const auto& object : objects.Objects) {
    dbc::TIbExParser again;
    again.OnErrorMessage = [](const std::string&) {};
    again.ParseScript("", &objects);
    again.ParseObjectBody(*object);
  }
  return 0;
}
