#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace dbm {

// A name as model scripts write it: plain names upper-cased, anything else (and every reserved word
// of Firebird 3 and the words INDEX, TYPE and VALUE) in double quotes with inner quotes doubled.
// With upper_case on, lower-case letters alone do not make a name need quotes.
std::string FormatName(std::string_view name, bool upper_case);

// An SQL string literal: the text in single quotes, inner quotes doubled.
std::string QuotedLiteral(std::string_view text);

// A property as the block language reads it from a model object: Null, text or Boolean.
using PropValue = std::variant<std::monostate, std::string, bool>;

// A model object whose properties block code may read through a reference a hook received.
class ModelPropertySource {
 public:
  virtual ~ModelPropertySource() = default;
  // "Name", "FormattedName", "Generate" or "Description" in any letter case; Null for any other.
  virtual PropValue GetObjectProp(std::string_view property) const = 0;
};

// The four properties every scripted model object answers.
PropValue CommonObjectProp(std::string_view property, const std::string& name,
                           const std::string& formatted_name, bool generate, const std::string& description);

}  // namespace dbm
