// qvsc_smtp_SendMail against a real SMTP server on loopback that stores what it receives; the
// stored messages are read back by Python's own mail parser.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "server_process.h"
#include "service_block.h"
#include "temp_database.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;

// What Python's email package reads from a stored message: the headers asked for, then per
// attachment its file name and its bytes in hexadecimal.
std::string ParsedByPython(const fs::path& message, const std::string& headers) {
  // The script stands in double quotes for the shell, so it uses only single quotes itself. The
  // path and header list stand in single quotes and must not contain one. Joining the split words
  // undoes header folding, and a header that is absent prints as its name with an empty value.
  const std::string command =
      "/usr/bin/python3 -c \"import sys, email, email.policy\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
      "for h in sys.argv[2].split(','): print(h + '=' + ' '.join(str(m.get(h, '')).split()))\n"
      "for p in m.iter_attachments(): print('file=' + p.get_filename() + ' ' + p.get_content().hex())\n"
      "print('body=' + m.get_body(('html', 'plain')).get_content().strip())\" '" +
      message.string() + "' '" + headers + "'";
  // pclose runs on every way out. When popen fails the pointer is null, the deleter is not called
  // and the result is an empty string.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer{};
  // fgets takes at most 4095 characters at a time. The attachment line has 6000 hex digits, so it
  // arrives in several pieces that are simply appended.
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
    out += buffer.data();
  }
  return out;
}

class SmtpMail : public testing::Test {
 protected:
  fs::path maildir() const { return dir_.path() / "mail"; }
  std::string Port() const { return std::to_string(smtp_.port()); }
  // qvsc_smtp_SendMail with these arguments after host and port.
  // The sending block has the variable SHOP = 'Каса 1'.
  std::string Send(const std::string& arguments, const std::string& callback = "null") {
    // The arguments and the callback are inserted as script text, so string values must already be
    // quoted. R is null after a successful send and otherwise the text of the error.
    return RunBlock(block_, "DECLARE VARIABLE SHOP VARCHAR(20);",
                    "SHOP = 'Каса 1'; R = qvsc_smtp_SendMail('127.0.0.1', '" + Port() + "', " + arguments +
                        ", " + callback + ");");
  }
  // Only files with the extension .eml count as messages; anything else in the folder is ignored.
  std::vector<fs::path> Stored() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(maildir())) {
      if (entry.path().extension() == ".eml") {
        files.push_back(entry.path());
      }
    }
    // A directory iterator gives entries in no specified order, so sorting makes the result
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
  }

  testsupport::TempDir dir_;
  // The folder has to exist before the server starts, and Stored() would throw if it were missing.
  // dir_ is declared above because this initialiser uses it.
  testsupport::ServerProcess smtp_{testsupport::LoopbackServerCommand(
      "smtp", (fs::create_directories(dir_.path() / "mail"), (dir_.path() / "mail").string()))};
  TQVSBlock block_;
};

TEST_F(SmtpMail, AMessageWithACyrillicAttachmentArrivesWhole) {
  const fs::path attachment = dir_.path() / "Накладна №5.bin";
  std::string bytes;
  // 7 and 256 have no common factor, so the sequence 0, 7, 14 and so on meets all 256 byte values
  // before it repeats. 3000 bytes hold eleven full rounds and 184 more.
  for (int i = 0; i < 3000; ++i) {
    bytes += static_cast<char>((i * 7) % 256);
  }
  std::ofstream(attachment, std::ios::binary) << bytes;
  // The callback block's second input takes the value of the caller's variable of its name.
  const std::string log_block =
      "'EXECUTE QVSBLOCK (E VARIANT, SHOP VARCHAR(20)) AS BEGIN qvsc_SetGlobalVar(''LOG'', "
      "qvsc_GetGlobalVar(''LOG'', '''') || E[''EVENT''] || '': '' || E[''TEXT''] || qvsc_Chr(10)); "
      "qvsc_SetGlobalVar(''SHOP'', SHOP); END'";
  // The body has a line with a single dot, which would end the message in SMTP if it were sent
  // unescaped. The text read back below must still contain it, with "Кінець" after it.
  EXPECT_EQ(
      Send("'kasa', 'secret', 'Каса №1 <kasa@shop.example>', 'buh@shop.example; boss@shop.example', "
           "'copy@shop.example', 'hidden@shop.example', 'Звіт за зміну', 'Добрий день!' || qvsc_Chr(10) || "
           "'.' || qvsc_Chr(10) || 'Кінець', " +
               Quoted(attachment.string()) + ", 'X-Shop: 7', 'PRIORITY=high;CONFIRM'",
           log_block),
      "<null>");
  const std::vector<fs::path> stored = Stored();
  // stored[0] is read below, so the test cannot go on without it. Four recipients still make one
  // stored message.
  ASSERT_EQ(stored.size(), 1u);
  std::string hex;
  // unsigned char matters here: a negative char shifted right would index before the table. Byte
  // 255 gives 15 and 15, so "ff", in lower case like Python's hex().
  for (const unsigned char c : bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  // The hidden recipient is in the envelope but the Bcc header stays empty. PRIORITY=high shows up
  // as X-Priority 2 and Priority urgent, and CONFIRM asks for the receipt at the sender's address.
  EXPECT_EQ(ParsedByPython(stored[0],
                           "X-Envelope-From,X-Envelope-To,Subject,From,To,Cc,Bcc,X-Shop,X-Priority,"
                           "Priority,Disposition-Notification-To"),
            "X-Envelope-From=kasa@shop.example\n"
            "X-Envelope-To=buh@shop.example,boss@shop.example,copy@shop.example,hidden@shop.example\n"
            "Subject=Звіт за зміну\n"
            "From=Каса №1 <kasa@shop.example>\n"
            "To=buh@shop.example, boss@shop.example\n"
            "Cc=copy@shop.example\n"
            "Bcc=\n"
            "X-Shop=7\n"
            "X-Priority=2\n"
            "Priority=urgent\n"
            "Disposition-Notification-To=Каса №1 <kasa@shop.example>\n"
            "file=Накладна №5.bin " +
                hex +
                "\n"
                "body=Добрий день!\n.\nКінець\n");
  // The callback block heard the dialogue, and no password.
  const std::string log = RunBlock(block_, "", "R = qvsc_GetGlobalVar('LOG', '');");
  // The global variable LOG, filled line by line by the callback, is read from a later block run
  // on the same block_. The connection has to be its very first event.
  EXPECT_TRUE(log.starts_with("CONNECT: Connecting to 127.0.0.1:" + Port() + "...\n")) << log;
  EXPECT_NE(log.find("COMMAND: MAIL FROM:<kasa@shop.example>"), std::string::npos) << log;
  EXPECT_NE(log.find("REQUEST_DONE: RequestDone Rq=\"RCPT TO:<hidden@shop.example>\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("HEADER: Subject: =?"), std::string::npos) << log;
  EXPECT_NE(log.find("RESPONSE: 250 Message accepted"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  // The callback stored its own SHOP input, so this value shows that the caller's variable reached
  // it without being passed explicitly.
  EXPECT_EQ(RunBlock(block_, "", "R = qvsc_GetGlobalVar('SHOP', '');"), "Каса 1");
}

TEST_F(SmtpMail, FailuresAreErrorsWithTheirReasonAndSendNothing) {
  struct Case {
    std::string arguments;
    std::string expected;
  };
  const std::string missing = (dir_.path() / "missing.pdf").string();
  // In the second row the first address is fine and the second is refused, and the whole message
  // has to fail. The rows with empty values expect texts that start with "QVS:", unlike the
  // server's own 550 reply.
  for (const Case& c : {
           Case{"'u', 'p', 'a@b.c', 'nobody@shop.example', null, null, 'S', 'T', null, null, null",
                "550 5.1.1 No such user here"},
           Case{"'u', 'p', 'a@b.c', 'x@shop.example, nobody@shop.example', null, null, 'S', 'T', null, null, "
                "null",
                "550 5.1.1 No such user here"},
           Case{"'u', 'p', 'a@b.c', 'x@shop.example', null, null, 'S', 'T', " + Quoted(missing) +
                    ", null, null",
                "Cannot find file: " + missing},
           Case{"'', 'p', 'a@b.c', 'x@y.z', null, null, 'S', 'T', null, null, null", "QVS: Empty username."},
           Case{"'u', 'p', 'a@b.c', ' ', null, null, 'S', 'T', null, null, null",
                "QVS: Empty recepient address."},
           Case{"'u', 'p', null, 'x@y.z', null, null, 'S', 'T', null, null, null",
                "QVS: Empty sender address."},
       }) {
    EXPECT_EQ(Send(c.arguments), c.expected) << c.arguments;
  }
  // Covers all the sends above at once, including the one with a single good recipient.
  EXPECT_TRUE(Stored().empty());
  // The first failed check wins; a closed port and a password without TLS are refused too.
  EXPECT_EQ(RunBlock(block_, "",
                     "R = qvsc_smtp_SendMail(' ', '25', '', 'p', 'a@b.c', 'x@y.z', null, null, 'S', 'T', "
                     "null, null, null, null);"),
            "QVS: Empty SMTP host.");
  // The expected text is the refusal and not a connection error, so the password rule takes effect
  // before the outcome of any connection is reported.
  EXPECT_EQ(RunBlock(block_, "",
                     "R = qvsc_smtp_SendMail('mail.shop.example', '25', 'u', 'p', 'a@b.c', 'x@y.z', "
                     "null, null, 'S', 'T', null, null, 'NOTLS', null);"),
            "The password is not sent to mail.shop.example without TLS");
  // The port is obtained from a server that is stopped at the closing brace, so nothing listens on
  // it any more when the mail is sent.
  int closed_port = 0;
  {
    testsupport::ServerProcess gone(testsupport::LoopbackServerCommand("http"));
    closed_port = gone.port();
  }
  // Error 111 is ECONNREFUSED on Linux, the answer of a loopback port without a listener.
  EXPECT_EQ(RunBlock(block_, "",
                     "R = qvsc_smtp_SendMail('127.0.0.1', '" + std::to_string(closed_port) +
                         "', 'u', 'p', 'a@b.c', 'x@y.z', null, null, 'S', 'T', null, null, null, null);"),
            "Cannot connect to 127.0.0.1 on port " + std::to_string(closed_port) + ". Error 111");
}

}  // namespace
}  // namespace qvs
