/*
 * Holds the database and text work behind the birthday greetings: finding clients and phones,
 * normalising a number, counting messages, reading the SMS budget and queueing. Each database
 * function runs in its own transaction and commits before it returns. A queued greeting is a row
 * in s_logsms, the same table SmsBudget counts, so queueing raises the sent figure at the next
 * read.
 */
#include "cashdesk/clients/birthday_greetings.h"

#include <cctype>

#include "fb/statement.h"
#include "fb/transaction.h"

namespace cashdesk {
namespace {

std::string TextOf(const fb::Value& value) {
  return value.IsNull() ? std::string() : value.AsString();
}

int IntOf(const fb::Value& value) {
  return value.IsNull() ? 0 : static_cast<int>(value.AsInt64());
}

}  // namespace

// "(050) 000-00-00" has ten digits and becomes 380500000000; "80500000000" has eleven and gives
// the same result. Twelve digits pass unchanged, whatever they start with.
std::optional<std::string> GreetingPhone(std::string_view phone) {
  std::string digits;
  for (const char c : phone) {
    // The cast is needed because isdigit is undefined for negative values, which the bytes of
    // UTF-8 letters can be.
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      digits += c;
    }
  }
  if (digits.size() == 10) {
    digits = "38" + digits;
  } else if (digits.size() == 11) {
    digits = "3" + digits;
  }
  if (digits.size() != 12) {
    return std::nullopt;
  }
  return digits;
}

// Whole division plus one: lengths 0 to 69 give 1, and 140 gives 3.
int GreetingMessages(int length) {
  return length / kSmsLength + 1;
}

std::string GreetingText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

// A client without a memorable date never matches, since extract on null gives null.
std::vector<TBirthdayClient> ClientsWithMemorableDate(fb::Attachment& db, int month, int day) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement query(
      tx,
      "select id, name, alias, adress, phone, mem_date, code_ean8 from r_contragents "
      "where deleted = 0 and extract(month from mem_date) = :m and extract(day from mem_date) "
      "= :d order by name");
  query.SetParam("m", month);
  query.SetParam("d", day);
  query.Execute();
  std::vector<TBirthdayClient> clients;
  while (query.Fetch()) {
    clients.push_back({IntOf(query.Get(0)), TextOf(query.Get(1)), TextOf(query.Get(2)), TextOf(query.Get(3)),
                       TextOf(query.Get(4)), TextOf(query.Get(5)), TextOf(query.Get(6))});
  }
  tx.Commit();
  return clients;
}

// The length is that of the stored text, including spaces and brackets, so callers still have to
// pass each phone through GreetingPhone.
std::vector<std::string> ReachableClientPhones(fb::Attachment& db) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement query(tx,
                      "select phone from r_contragents where ctype in (3, 4, 5) and phone is not null and "
                      "char_length(phone) between 9 and 13 order by id");
  query.Execute();
  std::vector<std::string> phones;
  while (query.Fetch()) {
    phones.push_back(TextOf(query.Get(0)));
  }
  tx.Commit();
  return phones;
}

TSmsBudget SmsBudget(fb::Attachment& db) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  TSmsBudget budget;
  fb::Statement sent(tx, "select count(*) from s_logsms");
  sent.Execute();
  if (sent.Fetch()) {
    budget.sent = IntOf(sent.Get(0));
  }
  fb::Statement available(tx, "select key_value from s_settings where key_name = 'SMS_TOTAL_AVAILABLE'");
  available.Execute();
  if (available.Fetch()) {
    try {
      // stoi throws on text without a leading number, and a null value arrives here as empty text,
      // so both end as 0.
      budget.available = std::stoi(TextOf(available.Get(0)));
    } catch (const std::exception&) {
      budget.available = 0;  // not a number: no SMS may go
    }
  }
  tx.Commit();
  return budget;
}

// Commits each greeting separately, so those already queued stay queued if a later one fails.
void QueueGreeting(fb::Attachment& db, const std::string& text, const std::string& number) {
  fb::Transaction tx(db, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement insert(tx, "insert into s_logsms (sms_text, sms_number) values (:text, :number)");
  insert.SetParam("text", text);
  insert.SetParam("number", number);
  insert.Execute();
  tx.Commit();
}

}  // namespace cashdesk
