/*
 * Holds the database, text and number rules of the mail and SMS mailings, apart from any window.
 * For mail, SendToEach runs a caller's send function over the recipients and sorts the outcomes,
 * which MassMailReport turns into text. MailLetterKey names a letter, and the pair StoreLetterSent
 * and ClientsSentLetter remembers and recalls under that key who has had it. For SMS,
 * QueueClientsBySelection fills S_SMSQUEUE, and SendSmsQueue turns its rows into S_LOGSMS rows.
 * The functions that take a transaction neither commit nor roll it back, so the caller decides
 * when their work becomes lasting.
 */
#include "warehouse/clients/mass_send.h"

#include "base/crypto/digest.h"
#include "fb/statement.h"

namespace warehouse {

// The three CTYPE parameters must be bound before opening: a null one matches no client kind.
const char* const kMailRecipientsSelect =
    "select ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, CODE_EAN8, "
    "case when EMAIL is null then false else true end as SENDMAIL, MEM_DATE "
    "from R_CONTRAGENTS where CTYPE in (:WHOLESALE, :REGULAR, :SUPPLIER_CLIENT) order by NAME";

const char* const kMailRecipientRefresh =
    "select ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, CODE_EAN8, MEM_DATE from R_CONTRAGENTS where ID = "
    ":ID";

// SENDMAIL is left out because the select computes it and the table has no value of it to update.
const char* const kMailRecipientUpdate =
    "update R_CONTRAGENTS set NAME = :NAME, ALIAS = :ALIAS, ADRESS = :ADRESS, PHONE = :PHONE, PHAX = :PHAX, "
    "EMAIL = :EMAIL, MEM_DATE = :MEM_DATE, CODE_EAN8 = :CODE_EAN8 where ID = :ID";

// The left join keeps a queue row even when its client is not found, with NAME, PHONE and MEM_DATE
// null, so that it can still be seen and deleted. Ordering by q.ID matches the order in which
// SendSmsQueue reads the queue.
const char* const kSmsQueueSelect =
    "select q.ID, q.CLIENT_ID, c.NAME, c.PHONE, c.MEM_DATE from S_SMSQUEUE q "
    "left join R_CONTRAGENTS c on c.ID = q.CLIENT_ID order by q.ID";

namespace {

constexpr int kSmsPartLength = 70;

// Every criterion holds when its parameters are null.
constexpr const char* kQueueBySelection =
    "insert into S_SMSQUEUE (ID, CLIENT_ID) "
    "select next value for GEN_S_SMSQUEUE_ID, c.ID from R_CONTRAGENTS c "
    "where exists (select 1 from OUT_CHECK k where k.EXT_CONTRAGENT = c.ID) "
    "and (cast(:MEM_FROM as date) is null or extract(yearday from c.MEM_DATE) "
    "  between extract(yearday from cast(:MEM_FROM as date)) and extract(yearday from cast(:MEM_TO as "
    "date))) "
    "and (cast(:YEAR_FROM as integer) is null or extract(year from c.MEM_DATE) "
    "  between cast(:YEAR_FROM as integer) and cast(:YEAR_TO as integer)) "
    "and (cast(:PURCHASE_DATE as date) is null or (select max(k.DOC_DATE) from OUT_CHECK k "
    "  where k.EXT_CONTRAGENT = c.ID) > cast(:PURCHASE_DATE as date)) "
    "and (cast(:PURCHASE_SUM as numeric(18, 2)) is null or (select sum(k.SLL_SUMM) from OUT_CHECK k "
    "  where k.EXT_CONTRAGENT = c.ID) > cast(:PURCHASE_SUM as numeric(18, 2)))";

// A last digit of 0 or of 5 to 9 falls through to `many`, so a run that sent nothing reads "0
// листів".
std::string WordForCount(int count, const char* one, const char* few, const char* many) {
  const int last = count % 10;
  if (last == 1) {
    return one;
  }
  return last >= 2 && last <= 4 ? few : many;
}

}  // namespace

std::string LettersSentText(int count) {
  return "Надіслано " + std::to_string(count) + WordForCount(count, " лист", " листи", " листів");
}

// A reply may span several lines, so each is tested by itself. The codes count only at the start
// of a line: "550 mailbox 535 unknown" is no login refusal, while "Connection closed\n535 refused"
// is one. An empty reason gives false.
bool IsLoginRefusal(std::string_view reason) {
  // 535: credentials refused; 534: a stronger login required; 530: a login required.
  for (std::size_t start = 0; start < reason.size();) {
    std::size_t end = reason.find('\n', start);
    // The last line may lack a line break; it then runs to the end of the text, and `end + 1`
    // below takes `start` past the size and ends the loop.
    if (end == std::string_view::npos) {
      end = reason.size();
    }
    const std::string_view line = reason.substr(start, end - start);
    if (line.starts_with("535") || line.starts_with("534") || line.starts_with("530") ||
        line.find("Login denied") != std::string_view::npos) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Each recipient tried lands in exactly one of `sent` and `failed`, in the order given. `had_it`
// stays empty here; it is for the caller to fill with those it left out beforehand.
TMassMailResult SendToEach(const std::vector<TMailRecipient>& recipients,
                           const std::function<std::string(const TMailRecipient&)>& send) {
  TMassMailResult result;
  for (const TMailRecipient& recipient : recipients) {
    std::string reason = send(recipient);
    if (reason.empty()) {
      result.sent.push_back(recipient.id);
      continue;
    }
    // Judged before the move on the next line, which leaves `reason` without a dependable value.
    const bool login = IsLoginRefusal(reason);
    result.failed.emplace_back(recipient, std::move(reason));
    // The recipient that met the refusal is already in `failed`. Those after it are in neither
    // list, so the two sizes may add up to less than the number of recipients.
    if (login) {
      result.login_refused = true;
      break;
    }
  }
  return result;
}

std::string MailLetterKey(std::string_view subject, std::string_view body, std::string_view attachment) {
  // The parts are joined by NUL, which none of them holds, so that no two letters share a key.
  std::string letter(subject);
  letter += '\0';
  letter += body;
  letter += '\0';
  letter += attachment;
  // The digest is what S_MASSMAIL_SENT stores. Changing the order of the parts, the separator or
  // the digest would leave the stored keys without a match, and clients who already had a letter
  // would count as new to it.
  return base::Sha1Hex(letter);
}

// Gives an empty set for a letter nobody has had. The key must come from MailLetterKey with the
// same three parts that were used when the letter was stored.
std::set<std::int64_t> ClientsSentLetter(fb::Transaction& read, const std::string& letter_key) {
  fb::Statement query(read, "select CLIENT_ID from S_MASSMAIL_SENT where LETTER_KEY = :LETTER_KEY");
  query.SetParam("LETTER_KEY", letter_key);
  query.Execute();
  std::set<std::int64_t> clients;
  while (query.Fetch()) {
    clients.insert(query.Get(0).AsInt64());
  }
  return clients;
}

// Matching on client and letter makes this repeatable: storing the same pair again renews SENT_AT
// instead of adding a second row.
void StoreLetterSent(fb::Transaction& write, std::int64_t client_id, const std::string& letter_key) {
  fb::Statement store(write,
                      "update or insert into S_MASSMAIL_SENT (CLIENT_ID, LETTER_KEY, SENT_AT) "
                      "values (:CLIENT_ID, :LETTER_KEY, current_timestamp) matching (CLIENT_ID, LETTER_KEY)");
  store.SetParam("CLIENT_ID", client_id);
  store.SetParam("LETTER_KEY", letter_key);
  store.Execute();
}

std::string MassMailReport(const TMassMailResult& result) {
  std::string text = LettersSentText(static_cast<int>(result.sent.size())) + ".";
  if (!result.had_it.empty()) {
    text += "\nУже отримали цей лист раніше: " + std::to_string(result.had_it.size()) + ".";
  }
  if (result.login_refused) {
    text += "\nСервер не прийняв вхід відправника: розсилку зупинено.";
  }
  if (!result.failed.empty()) {
    text += "\nНе надіслано:";
    for (const auto& [recipient, reason] : result.failed) {
      // Only the first line of a reason is shown, to keep one line per address. Without a line
      // break `line_end` is npos, and substr then takes the whole text.
      const std::size_t line_end = reason.find('\n');
      text += "\n" + recipient.email + ": " + reason.substr(0, line_end);
    }
  }
  return text;
}

// Punctuation, blanks and a leading plus are dropped before the length is judged. "050 123-45-67"
// has 10 digits and becomes "380501234567"; "80501234567" has 11 and gives the same. A text of 12
// digits passes as it stands, its prefix unchecked, and an empty phone gives nothing.
std::optional<std::string> SmsNumberOf(std::string_view phone) {
  std::string digits;
  for (const char c : phone) {
    if (c >= '0' && c <= '9') {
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

int SmsMessageCount(int characters, int queued) {
  // Integer division drops the remainder, and the added one stands for the part begun: 75
  // characters for 3 clients give (75 / 70 + 1) * 3 = 6. An empty queue gives 0 whatever the text.
  return (characters / kSmsPartLength + 1) * queued;
}

std::string SmsCountText(int characters, int messages) {
  return "У вашому повідомленні " + std::to_string(characters) + " символів. Ви збираєтесь відправити " +
         std::to_string(messages) + " повідомлень.";
}

std::string SmsSentText(int count) {
  return "Відправлено " + std::to_string(count) + " повідомлень.";
}

// Gives plain decimal text that the numeric cast in the selection's SQL can read: "1 234,50"
// becomes "1234.50". The amount stays text throughout, so no binary rounding touches it.
std::optional<std::string> AmountOf(std::string_view text) {
  // Blanks group thousands, the no-break one too; either separator marks the fraction.
  std::string plain(text);
  // The no-break space takes two bytes in UTF-8, which the byte-by-byte loop below would refuse,
  // so each is first turned into a plain blank.
  for (std::size_t at = plain.find("\u00A0"); at != std::string::npos; at = plain.find("\u00A0", at)) {
    plain.replace(at, 2, " ");
  }
  std::string amount;
  bool separator = false;
  bool digits = false;
  for (const char c : plain) {
    if (c >= '0' && c <= '9') {
      amount += c;
      digits = true;
    } else if ((c == ',' || c == '.') && !separator) {
      // Only the first separator is taken. A second one falls through to the refusal, so
      // "1,234.50" gives nothing rather than a guessed amount.
      amount += '.';
      separator = true;
    } else if (c == '-' && amount.empty()) {
      amount += c;
    } else if (c != ' ') {
      return std::nullopt;
    }
  }
  // Catches an empty text and a lone "-" or ",", which pass the loop without holding a number.
  if (!digits) {
    return std::nullopt;
  }
  return amount;
}

// Parameters are set only for the criteria in use; the others must stay null, which the SQL takes
// as met. The criteria are joined by "and", so each one added narrows the result. With none set,
// every client that has a sales check is queued.
int QueueClientsBySelection(fb::Transaction& write, const TSmsSelection& selection) {
  fb::Statement statement(write, kQueueBySelection);
  statement.ClearParams();
  // Both ends of a range are set together. The SQL tests only the lower one for null, so a lower
  // end without an upper one would match no client.
  if (selection.mem_dates) {
    statement.SetParam("MEM_FROM", selection.mem_dates->first);
    statement.SetParam("MEM_TO", selection.mem_dates->second);
  }
  if (selection.mem_years) {
    statement.SetParam("YEAR_FROM", selection.mem_years->first);
    statement.SetParam("YEAR_TO", selection.mem_years->second);
  }
  if (selection.purchase_after) {
    statement.SetParam("PURCHASE_DATE", *selection.purchase_after);
  }
  if (selection.purchase_sum) {
    statement.SetParam("PURCHASE_SUM", *selection.purchase_sum);
  }
  statement.Execute();
  return static_cast<int>(statement.RowsAffected());
}

// The phones are all read before the first insert, and the inner block ends the query's life by
// then. Clients whose phone is null or fails SmsNumberOf are passed over. The same number queued
// twice is written twice, and the queue rows themselves are left in place.
int SendSmsQueue(fb::Transaction& write, const std::string& message) {
  std::vector<std::string> numbers;
  {
    fb::Statement queue(
        write, "select c.PHONE from S_SMSQUEUE q join R_CONTRAGENTS c on c.ID = q.CLIENT_ID order by q.ID");
    queue.Execute();
    while (queue.Fetch()) {
      if (const auto number = SmsNumberOf(queue.IsNull(0) ? std::string() : queue.Get(0).AsString())) {
        numbers.push_back(*number);
      }
    }
  }
  fb::Statement insert(write, "insert into S_LOGSMS (SMS_TEXT, SMS_NUMBER) values (:TEXT, :NUMBER)");
  int written = 0;
  for (const std::string& number : numbers) {
    insert.SetParam("TEXT", message);
    insert.SetParam("NUMBER", number);
    try {
      insert.Execute();
      // Reached only when Execute did not throw, so the result counts rows written, not numbers
      // tried.
      ++written;
    } catch (const std::exception&) {
      // A row the outbox refuses is not counted; the others still go.
    }
  }
  return written;
}

}  // namespace warehouse
