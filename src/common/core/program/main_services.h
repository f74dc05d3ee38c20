#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
}  // namespace fb

namespace common {

// Phone numbers of an SMS number text: everything but digits and "," is dropped, the parts between
// commas of 10, 11 or 12 digits become "+38…", "+3…" and "+…"; other parts are skipped.
std::vector<std::string> SmsPhoneNumbers(std::string_view number_text);

// One S_LOGSMS row per number of `number_text`, committed together; a database error passes on.
void LogSMS(fb::Attachment& attachment, int sms_type, int sms_doc_id, std::string_view sms_text,
            std::string_view number_text);

// `Allowed` of a menu item or toolbar button: empty or "all" lets anyone open the window; otherwise
// each permitted user id stands between two tildes ("~1~~7~") and a fresh login is required.
bool AllowedNeedsLogin(std::string_view allowed);
bool AllowedPermits(std::string_view allowed, int user_id);

// Tokens of outside services from S_TOKENS by user, service name and URL, each read once per run;
// a missing token is cached as "".
class TTokenCache {
 public:
  std::string GetUserToken(fb::Transaction& transaction, int user_id, const std::string& service_name,
                           const std::string& service_url);

 private:
  std::map<std::string, std::string> tokens_;
};

// The text of S_MESSAGES ids after `previous` up to `last`, each followed by two CR LF, trimmed.
std::string CollectDatabaseMessages(fb::Transaction& transaction, std::int64_t previous, std::int64_t last);

// What a database error shows: the text after the last "ERROR_DYNAMIC." line (or "-ERROR_DYNAMIC.",
// as the client formats later parts of a status) when one follows it, else the text of one of the
// database's own exceptions, each without the trace of where it was raised; else the whole message.
std::string DatabaseErrorText(std::string_view message);
// The name of the database's own exception a message reports ("E_DOC_CHANGED"), or "".
std::string DatabaseExceptionName(std::string_view message);

// The component part of a raiser name "form.component.method" (between the first and second ".").
std::string RaiserComponentName(std::string_view raiser);

// A short document code: characters 1-2 the document type, 3-7 the document id. Raises
// base::ConvertError for anything else.
std::pair<int, int> ParseShortDocumentCode(std::string_view code);

// The status line of one goods code: stock and latest price, or "На залишку немає товару <name>".
// The name is looked up by code when `tovar_name` is empty. A failing query gives its error text.
std::string StatusRestText(fb::Transaction& transaction, const std::string& tovar_code,
                           const std::string& tovar_name);

}  // namespace common
