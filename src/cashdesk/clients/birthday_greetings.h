#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fb/attachment.h"

namespace cashdesk {

// A client whose memorable date is the day asked for.
struct TBirthdayClient {
  int id = 0;
  std::string name;
  std::string alias;
  std::string address;
  std::string phone;
  std::string mem_date;
  std::string card;
};

// Characters in one SMS.
inline constexpr int kSmsLength = 70;

// The number an SMS goes to: the phone's digits, with "38" before 10 of them and "3" before 11; none
// unless that makes 12 digits.
std::optional<std::string> GreetingPhone(std::string_view phone);

// The SMS one greeting of that many characters takes (a text of exactly 70 already takes two).
int GreetingMessages(int length);

// The greeting as it is queued: every line followed by CR LF, as the text box holds it.
std::string GreetingText(const std::vector<std::string>& lines);

// Clients whose memorable date falls on the month and day of `day` (year, month, day).
std::vector<TBirthdayClient> ClientsWithMemorableDate(fb::Attachment& db, int month, int day);

// Regular clients with a phone of 9 to 13 characters: the ones "send to all" reaches.
std::vector<std::string> ReachableClientPhones(fb::Attachment& db);

// SMS queued so far and the SMS the shop may send in all (SMS_TOTAL_AVAILABLE, 0 when not set).
struct TSmsBudget {
  int sent = 0;
  int available = 0;
};
TSmsBudget SmsBudget(fb::Attachment& db);

// Queues one greeting; the database's error passes on.
void QueueGreeting(fb::Attachment& db, const std::string& text, const std::string& number);

}  // namespace cashdesk
