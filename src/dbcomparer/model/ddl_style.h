#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dbc {

class TDbObj;

// The verb of a statement that creates an object or replaces its definition.
enum class DdlVerb : std::uint8_t { kCreate, kCreateOrAlter, kAlter, kRecreate };
std::string_view VerbText(DdlVerb verb);
// SQL SECURITY INVOKER (1) or DEFINER (2); empty for 0.
std::string SqlSecurityText(int value);

// How a script writes the statements of objects. The comparer's update scripts keep the model's
// compact forms and name rules; an extracted script, which a person reads and version control
// keeps, sets one clause per line, its own name rule and leaves out what equals the database's
// defaults.
struct DdlStyle {
  // One clause per line, and only what differs from the defaults below.
  bool extracted = false;
  DdlVerb verb = DdlVerb::kCreate;
  // Ends statements with a PSQL body: ";" or what SET TERM made the terminator.
  std::string terminator = ";";
  // Writes a name as SQL; without one, the object's own rule (dialect and reserved words).
  std::function<std::string(std::string_view)> name;

  // What an extracted script leaves to the database.
  std::string default_charset;
  bool always_charset = false;  // CHARACTER SET also where it is the default
  bool always_collate = false;  // COLLATE also where it is the character set's default
  // The default collation of a character set.
  std::function<std::string(const std::string&)> default_collation;
  int dialect = 3;
  // CREATE SEQUENCE and ALTER SEQUENCE in place of CREATE GENERATOR and SET GENERATOR.
  bool sequence_words = false;
  // An identity keeps its step (INCREMENT BY) where the server has it.
  bool identity_step = false;
  // A column without a default repeats the one an old server kept on its system domain.
  bool system_defaults = false;
  // A column on a domain carries the domain's definition in a comment.
  bool decode_domains = false;
  // OCTETS strings as BINARY and VARBINARY (Firebird 4).
  bool binary_strings = false;
  // Parameters may name domains, TYPE OF and COLLATE (Firebird 2.1).
  bool typed_parameters = false;
  // Routines and triggers may carry SQL SECURITY (Firebird 4).
  bool sql_security = false;

  std::string Name(const TDbObj& object, std::string_view name) const;
  // " CHARACTER SET x" where the character set is to be written; octets never take one.
  std::string CharsetClause(const std::string& charset, bool octets) const;
  // " COLLATE x" unless it is the character set's default.
  std::string CollateClause(const std::string& collation, const std::string& charset) const;
};

}  // namespace dbc
