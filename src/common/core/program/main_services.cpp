/*
 * Parses phone numbers, permission lists, database error messages and short codes with no database
 * access, and beside that logs SMS rows, reads tokens and messages and builds a stock line. The
 * functions that query run in the caller's transaction, except LogSMS, which opens and commits its
 * own. DatabaseErrorText and DatabaseExceptionName both split the message with Lines and test it
 * with IsUserException, so they agree on what one of the database's own exceptions looks like.
 * Only TTokenCache keeps state between calls.
 */
#include "common/core/program/main_services.h"

#include <cctype>
#include <exception>
#include <stdexcept>

#include "base/numbers/currency.h"
#include "base/numbers/format.h"
#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "common/core/text/string_utils.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {
namespace {

using base::Trim;

// Splits at LF and drops one CR before it. The loop also runs when start equals the size, so a
// text ending in a line break gives a last empty line and an empty text gives one empty line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> SmsPhoneNumbers(std::string_view number_text) {
  std::string cleaned;
  for (const char c : number_text) {
    // The cast is needed because isdigit is undefined for a negative char, which bytes of UTF-8
    // text can be.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == ',') {
      cleaned.push_back(c);
    }
  }
  std::vector<std::string> numbers;
  for (const std::string& part : SplitString(',', cleaned)) {
    // The digit count alone picks the prefix: "(050) 000-00-00" is cleaned to 0500000000, ten
    // digits, and 80500000000 has eleven; both become +380500000000.
    switch (part.size()) {
      case 10:
        numbers.push_back("+38" + part);
        break;
      case 11:
        numbers.push_back("+3" + part);
        break;
      case 12:
        numbers.push_back("+" + part);
        break;
      default:
        break;
    }
  }
  return numbers;
}

void LogSMS(fb::Attachment& attachment, int sms_type, int sms_doc_id, std::string_view sms_text,
            std::string_view number_text) {
  const std::vector<std::string> numbers = SmsPhoneNumbers(number_text);
  // Leaves before a transaction is opened, so a text without a usable number costs no database
  // work.
  if (numbers.empty()) {
    return;
  }
  fb::Transaction transaction(attachment, fb::TransactionParams::WriteReadCommitted());
  fb::Statement insert(transaction,
                       "insert into s_logsms (sms_type, sms_docid, sms_text, sms_number) "
                       "values (:SMS_TYPE, :SMS_DOCID, :SMS_TEXT, :SMS_NUMBER)");
  for (const std::string& number : numbers) {
    insert.SetParam("SMS_TYPE", sms_type);
    insert.SetParam("SMS_DOCID", sms_doc_id);
    insert.SetParam("SMS_TEXT", sms_text);
    insert.SetParam("SMS_NUMBER", number);
    insert.Execute();
  }
  // Reached only after every insert went through; an exception from one row leaves the function
  // before the commit.
  transaction.Commit();
}

bool AllowedNeedsLogin(std::string_view allowed) {
  // The comparison is exact: "All" would count as a list of ids and require a login.
  return !allowed.empty() && allowed != "all";
}

bool AllowedPermits(std::string_view allowed, int user_id) {
  // The tildes on both sides keep ids apart: user 1 looks for "~1~", which is not found in "~17~".
  return !AllowedNeedsLogin(allowed) ||
         allowed.find("~" + std::to_string(user_id) + "~") != std::string_view::npos;
}

std::string TTokenCache::GetUserToken(fb::Transaction& transaction, int user_id,
                                      const std::string& service_name, const std::string& service_url) {
  const std::string key = std::to_string(user_id) + "|" + service_name + "|" + service_url;
  if (const auto found = tokens_.find(key); found != tokens_.end()) {
    return found->second;
  }
  // The database hands out a worker's own token only under that worker's login.
  fb::Statement statement(transaction, "select token from user_token(:P1, :P2, :P3)");
  statement.SetParam("P1", user_id);
  statement.SetParam("P2", service_name);
  statement.SetParam("P3", service_url);
  statement.Execute();
  std::string token;
  if (statement.Fetch() && !statement.IsNull(0)) {
    token = statement.Get(0).AsString();
  }
  // An empty token is stored too, so one granted later is not seen through this cache object. An
  // exception above leaves no entry, and the next call asks the database again.
  tokens_.emplace(key, token);
  return token;
}

std::string CollectDatabaseMessages(fb::Transaction& transaction, std::int64_t previous, std::int64_t last) {
  fb::Statement statement(transaction, "select text from s_messages where id = :ID");
  std::string text;
  // `previous` itself is left out: with previous 10 and last 12 the ids 11 and 12 are read. When
  // last is not above previous, no query runs.
  for (std::int64_t id = previous + 1; id <= last; ++id) {
    statement.SetParam("ID", id);
    statement.Execute();
    if (statement.Fetch() && !statement.IsNull(0)) {
      text += statement.Get(0).AsString();
    }
    statement.Close();
    // Added for an id without a row as well, so a gap in the ids shows as extra blank lines
    // between the texts.
    text += "\r\n\r\n";
  }
  return Trim(text);
}

namespace {

// The client writes the status's later parts with a leading "-"; a text of several lines keeps its own
// line breaks without one.
std::string_view WithoutDash(std::string_view line) {
  return !line.empty() && line.front() == '-' ? line.substr(1) : line;
}

// "At procedure 'X' line: 3, col: 5" and the lines of the trace after it.
bool IsTraceLine(std::string_view line) {
  return WithoutDash(line).starts_with("At ");
}

// The lines from `first` up to the trace, joined again.
std::string TextFrom(const std::vector<std::string>& lines, std::size_t first) {
  std::string text;
  // Only the first line loses its dash; on a later line a dash belongs to the text itself and
  // stays.
  for (std::size_t i = first; i < lines.size() && !IsTraceLine(lines[i]); ++i) {
    text += (i == first ? "" : "\n") + std::string(i == first ? WithoutDash(lines[i]) : lines[i]);
  }
  return text;
}

bool IsUserException(const std::vector<std::string>& lines) {
  // Expects lines such as "exception 5", "-E_DOC_CHANGED" and the text. The size test comes first,
  // so callers may read lines[1] and lines[2] once this is true.
  return lines.size() >= 3 && lines[0].starts_with("exception ") && lines[1].starts_with("-");
}

}  // namespace

std::string DatabaseErrorText(std::string_view message) {
  const std::vector<std::string> lines = Lines(message);
  std::optional<std::size_t> marker;
  // Goes through all candidates so that the last marker wins, and leaves out the final line
  // because a marker there has no text after it.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (WithoutDash(lines[i]) == "ERROR_DYNAMIC.") {
      marker = i;
    }
  }
  if (marker) {
    return TextFrom(lines, *marker + 1);
  }
  // When the third line is already the trace, the exception carries no text of its own and the
  // whole message is returned instead.
  if (IsUserException(lines) && !IsTraceLine(lines[2])) {
    return TextFrom(lines, 2);
  }
  return std::string(message);
}

std::string DatabaseExceptionName(std::string_view message) {
  const std::vector<std::string> lines = Lines(message);
  return IsUserException(lines) ? std::string(WithoutDash(lines[1])) : std::string();
}

std::string RaiserComponentName(std::string_view raiser) {
  const auto first = raiser.find('.');
  if (first == std::string_view::npos) {
    return "";
  }
  const auto second = raiser.find('.', first + 1);
  // In "form.component.method" the dots are at 4 and 14, so 14 - 4 - 1 = 9 characters are taken
  // from position 5. Without a second dot the rest of the name is taken.
  return std::string(raiser.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
}

std::pair<int, int> ParseShortDocumentCode(std::string_view code) {
  const std::string text(code);
  const auto number = [&](std::size_t from, std::size_t count) {
    const std::string part = text.substr(from, count);
    // The digit test keeps out signs and leading blanks, which stoi would accept; with five digits
    // at most the number also fits an int.
    if (part.empty() || !IsDigitsOnly(part)) {
      throw base::ConvertError("'" + text + "' is not a document code");
    }
    return std::stoi(part);
  };
  // Must come before the parts are cut: substr throws std::out_of_range for a start past the end,
  // not the ConvertError callers are promised.
  if (text.size() < 3) {
    throw base::ConvertError("'" + text + "' is not a document code");
  }
  // "0212345" gives {2, 12345}.
  return {number(0, 2), number(2, 5)};
}

std::string StatusRestText(fb::Transaction& transaction, const std::string& tovar_code,
                           const std::string& tovar_name) {
  try {
    std::string name = tovar_name;
    if (name.empty()) {
      fb::Statement query(transaction,
                          "select first 1 t.name from r_tovar t join c_aggrtovar c on c.tovar_id = t.id "
                          "where c.tovar_code = :CODE");
      query.SetParam("CODE", tovar_code);
      query.Execute();
      if (query.Fetch() && !query.IsNull(0)) {
        name = query.Get(0).AsString();
      }
    }
    fb::Statement amount_query(
        transaction, "select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = :CODE");
    amount_query.SetParam("CODE", tovar_code);
    amount_query.Execute();
    // The result needs no check: a sum without grouping gives exactly one row, and coalesce turns
    // the null of an unknown code into 0.
    amount_query.Fetch();
    const double amount = amount_query.Get(0).AsDouble();

    fb::Statement price_query(transaction,
                              "select first 1 sell_price from r_prices where tovar_code = :CODE "
                              "order by date_change desc");
    price_query.SetParam("CODE", tovar_code);
    price_query.Execute();
    std::optional<base::Currency> price;
    if (price_query.Fetch() && !price_query.IsNull(0)) {
      // The raw value counts ten-thousandths, hence the rescaling to four decimals: a price of
      // 12.5 becomes 125000.
      price = base::Currency::FromRaw(price_query.Get(0).AsNumeric().Rescaled(-4).value);
    }
    // Both a price row and a non-zero amount are needed for the full line; a negative amount is
    // shown as it is.
    if (price && amount != 0) {
      return base::Format("На залишку %g шт '%s' по ціні %m", amount, name, *price);
    }
    return "На залишку немає товару " + name;
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace common
