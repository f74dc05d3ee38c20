/*
 * Turns the number of a token kind into the text that parser messages show. KindName looks first
 * in a table indexed by the kind itself, then answers the introducer kind, and leaves other
 * numbers to FirebirdWordOfKind. A number without a word still gets a placeholder, so callers can
 * append the result to a message without testing it.
 */
#include "dbcomparer/parser/token_kinds.h"

#include <array>

#include "dbcomparer/options/reserved_words.h"

namespace dbc::tok {

std::string KindName(int kind) {
  // The position in the list is the kind, so the order must follow the constants from kEnd = 0 to
  // kAssign = 30; entry 12 belongs to kTerminator. With fewer than 31 entries the rest would be
  // null pointers, which must not be turned into a std::string.
  static constexpr std::array<const char*, 31> kNames = {"<EOF>",
                                                         "<Ident>",
                                                         "<Float value>",
                                                         "<String value>",
                                                         "<Integer value>",
                                                         "<(>",
                                                         "<)>",
                                                         "<,>",
                                                         "<->",
                                                         "<+>",
                                                         "<*>",
                                                         "</>",
                                                         "<Terminator>",
                                                         "<;>",
                                                         "<=>",
                                                         "<.>",
                                                         "<:>",
                                                         "<||>",
                                                         "\"<\"",
                                                         "\">\"",
                                                         "\"<=\"",
                                                         "\">=\"",
                                                         "[<>]",
                                                         "<==>",
                                                         "<[>",
                                                         "<]>",
                                                         "<@>",
                                                         "\\",
                                                         "%",
                                                         "<&>",
                                                         "<:=>"};
  if (kind >= 0 && kind < static_cast<int>(kNames.size())) {
    return kNames[static_cast<std::size_t>(kind)];
  }
  if (kind == kIntroducer) {
    return "_<charset>";
  }
  const std::string_view word = FirebirdWordOfKind(kind);
  return word.empty() ? std::string("<???") + ">" : std::string(word);
}

}  // namespace dbc::tok
