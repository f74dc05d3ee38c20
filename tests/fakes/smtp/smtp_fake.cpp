/*
 * Plays a mail server as one loop over command lines. Session gathers sender, recipients and data
 * into one letter as the commands arrive and stores it when DATA ends. The refused addresses and
 * stored letters are shared with the test's thread under the mutex; the letter in progress belongs
 * to the session alone.
 */
#include "smtp_fake.h"

#include <sys/socket.h>

#include "base/crypto/base64.h"

namespace fakes {
namespace {

bool SendLine(int client, const std::string& line) {
  const std::string text = line + "\r\n";
  return ::send(client, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Reads one CR LF line; false when the client went away or was silent for 10 s.
bool ReadLine(int client, std::string& buffer, std::string& line) {
  for (;;) {
    // What follows the line stays in the buffer for the next call, so several lines arriving in
    // one read are not lost.
    if (const auto end = buffer.find("\r\n"); end != std::string::npos) {
      line = buffer.substr(0, end);
      buffer.erase(0, end + 2);
      return true;
    }
    if (!ReadMore(client, buffer)) {
      return false;
    }
  }
}

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Address(const std::string& argument) {
  // "FROM:<a@b> SIZE=10" has its brackets at 5 and 9, so the 9 - 5 - 1 = 3 characters "a@b" are
  // returned. An argument without "<" comes back whole.
  const auto open = argument.find('<');
  const auto close = argument.find('>', open);
  return open == std::string::npos ? argument : argument.substr(open + 1, close - open - 1);
}

}  // namespace

SmtpFake::SmtpFake() : listener_("SMTP", [this](int client) { Session(client); }) {}

void SmtpFake::RefuseRecipient(const std::string& address) {
  std::lock_guard lock(mutex_);
  refused_.insert(address);
}

void SmtpFake::AcceptRecipient(const std::string& address) {
  std::lock_guard lock(mutex_);
  refused_.erase(address);
}

std::vector<SmtpFake::Letter> SmtpFake::Letters() const {
  std::lock_guard lock(mutex_);
  return letters_;
}

void SmtpFake::Session(int client) {
  std::string buffer;
  std::string line;
  Letter letter;
  SendLine(client, "220 fake ESMTP");
  while (ReadLine(client, buffer, line)) {
    const std::string verb = Upper(line.substr(0, line.find(' ')));
    const std::string argument = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (verb == "EHLO" || verb == "HELO") {
      SendLine(client, "250-fake");
      SendLine(client, "250 AUTH PLAIN LOGIN");
    } else if (verb == "AUTH") {
      std::string credentials;
      if (Upper(argument).starts_with("PLAIN")) {
        // The credentials may follow "PLAIN " on the same line, hence the 6; otherwise an empty
        // challenge asks for them on the next line.
        std::string encoded = argument.size() > 6 ? argument.substr(6) : "";
        if (encoded.empty()) {
          SendLine(client, "334 ");
          ReadLine(client, buffer, encoded);
        }
        const std::string plain = base::Base64Decode(encoded);  // authzid \0 user \0 password
        // For "\0bob\0pw" the zero bytes are at 0 and 4, which gives the user "bob", the password
        // "pw" and the credentials "bob:pw".
        const auto first = plain.find('\0');
        const auto second = plain.find('\0', first + 1);
        credentials = plain.substr(first + 1, second - first - 1) + ":" + plain.substr(second + 1);
      } else {
        std::string user;
        std::string password;
        SendLine(client, "334 VXNlcm5hbWU6");
        ReadLine(client, buffer, user);
        SendLine(client, "334 UGFzc3dvcmQ6");
        ReadLine(client, buffer, password);
        credentials = base::Base64Decode(user) + ":" + base::Base64Decode(password);
      }
      if (refuse_login_) {
        SendLine(client, "535 authentication failed");
      } else {
        // Set only when the login is accepted, so a letter sent after a refused one does not carry
        // the refused credentials.
        letter.auth = credentials;
        SendLine(client, "235 ok");
      }
    } else if (verb == "MAIL") {
      letter.mail_from = Address(argument);
      SendLine(client, "250 ok");
    } else if (verb == "RCPT") {
      const std::string address = Address(argument);
      std::lock_guard lock(mutex_);
      if (refused_.count(address) != 0) {
        SendLine(client, "550 no such user");
      } else {
        letter.rcpt_to.push_back(address);
        SendLine(client, "250 ok");
      }
    } else if (verb == "DATA") {
      SendLine(client, "354 go on");
      std::string data;
      while (ReadLine(client, buffer, line) && line != ".") {
        data += (line.starts_with("..") ? line.substr(1) : line) + "\r\n";
      }
      letter.data = data;
      {
        // Stored before the 250 goes out, so a test finds the letter in Letters() as soon as its
        // client reports success.
        std::lock_guard lock(mutex_);
        letters_.push_back(letter);
      }
      // A login counts for the whole connection, so it carries over to the next letter, while
      // sender, recipients and data start empty.
      const std::string auth = letter.auth;
      letter = Letter{};
      letter.auth = auth;
      SendLine(client, "250 queued");
    } else if (verb == "RSET" || verb == "NOOP") {
      SendLine(client, "250 ok");
    } else if (verb == "QUIT") {
      SendLine(client, "221 bye");
      return;
    } else {
      SendLine(client, "502 not implemented");
    }
  }
}

}  // namespace fakes
