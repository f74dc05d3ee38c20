#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fb {
class TransactionParams;
}

namespace qvs {

// The transaction parameter words of an SQL transaction clause (the text after SET TRANSACTION),
// e.g. "READ ONLY NO WAIT" gives read, concurrency, nowait; RESERVING adds lock_read=T or
// lock_write=T lines, each followed by shared or protected when the clause names it.
std::vector<std::string> TranslateTransactionClause(std::string_view clause);

// Parameter words separated by commas, semicolons or line breaks (blanks belong to a word, as in a
// table name); unknown words raise fb::Error.
fb::TransactionParams ParseTransactionParamList(std::string_view text);

}  // namespace qvs
