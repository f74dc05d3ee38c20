#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dbcomparer/options/server_version.h"

namespace dbc {

// The token kind of a non-reserved word (an identifier).
inline constexpr int kIdentKind = 1;

// The kind of a word of the Firebird word list (any letter case); nullopt for other words.
std::optional<int> FirebirdWordKind(std::string_view word);

// The last word of the list that carries the kind; empty when none does.
std::string_view FirebirdWordOfKind(int kind);

// The word's kind when it is reserved in the version, else kIdentKind.
int IsReservedWord(std::string_view name, TIBSQLServerVersionType version);

// True when the name must be double-quoted to be read back as written in that version.
bool NeedsQuotes(std::string_view name, TIBSQLServerVersionType version);

// The name as a script writes it: quoted (inner quotes doubled) in dialect 3 when it needs it.
std::string FormatIdentifier(std::string_view name, int dialect, TIBSQLServerVersionType version);

}  // namespace dbc
