/*
 * Writes model names and texts as script tokens and answers the properties shared by scripted
 * objects. FormatName tests the characters first and the reserved words second, and failing either
 * test leads to double quotes. QuotedLiteral doubles inner quotes in the same way for string
 * literals. Nothing here keeps state between calls.
 */
#include "dbmodel/ddl/name_rule.h"

#include <array>

#include "base/text/ascii_case.h"
#include "dbcomparer/options/reserved_words.h"

namespace dbm {
namespace {

bool IsPlain(std::string_view name, bool allow_lower) {
  for (const char c : name) {
    const bool plain = c == '$' || c == '_' || base::IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') ||
                       (allow_lower && c >= 'a' && c <= 'z');
    if (!plain) {
      return false;
    }
  }
  return true;
}

// Words the model has always quoted although Firebird reads them as names.
constexpr std::array<std::string_view, 3> kAlwaysQuoted = {"INDEX", "TYPE", "VALUE"};

bool IsReserved(std::string_view name) {
  for (const std::string_view word : kAlwaysQuoted) {
    if (base::AsciiSameText(word, name)) {
      return true;
    }
  }
  return dbc::IsReservedWord(name, dbc::TIBSQLServerVersionType::st_Firebird_30) != dbc::kIdentKind;
}

}  // namespace

std::string FormatName(std::string_view name, bool upper_case) {
  if (name.empty()) {
    return {};
  }
  // Quoting keeps the letters as given, so with upper_case off Cust becomes "Cust" in quotes,
  // while with it on the same name passes both tests and comes out as CUST.
  if (!IsPlain(name, upper_case) || IsReserved(name)) {
    std::string quoted = "\"";
    for (const char c : name) {
      quoted += c;
      if (c == '"') {
        quoted += '"';
      }
    }
    return quoted + "\"";
  }
  return base::AsciiUpper(name);
}

std::string QuotedLiteral(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    out += c;
    if (c == '\'') {
      out += '\'';
    }
  }
  return out + "'";
}

PropValue CommonObjectProp(std::string_view property, const std::string& name,
                           const std::string& formatted_name, bool generate, const std::string& description) {
  if (base::AsciiSameText(property, "Name")) {
    return name;
  }
  if (base::AsciiSameText(property, "FormattedName")) {
    return formatted_name;
  }
  if (base::AsciiSameText(property, "Generate")) {
    return generate;
  }
  if (base::AsciiSameText(property, "Description")) {
    return description;
  }
  // An unknown property yields Null instead of an error, so callers can test for it.
  return std::monostate{};
}

}  // namespace dbm
