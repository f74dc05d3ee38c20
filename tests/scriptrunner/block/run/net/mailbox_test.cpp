// Mail read back from a real mailbox: a block sends a letter to the loopback SMTP server, which
// delivers it into the maildir of a private Dovecot; other blocks read it through IMAP and POP3.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "net/imap_utf7.h"
#include "net/pop3_session.h"
#include "server_process.h"
#include "service_block.h"
#include "temp_database.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;

// One process serves all three protocols. Its ports are used by index: 0 for SMTP, 1 for IMAP, 2
// for POP3.
class Mailbox : public testing::Test {
 protected:
  Mailbox() {
    // The length is given explicitly: nine characters of "%PDF-1.4\n" and three raw bytes make 12,
    // the attachment length the IMAP test expects back.
    std::ofstream(dir_.path() / "Акт звірки.pdf", std::ios::binary)
        << std::string("%PDF-1.4\n\x01\x02\xff", 12);
  }
  // at() throws when the server has reported fewer ports than the index needs.
  std::string Port(int index) const { return std::to_string(mail_.ports().at(index)); }
  // The options are glued directly to "UID", so a non-empty value has to begin with a semicolon. S
  // holds the result of the connection for the body to report.
  std::string Imap(const std::string& body, const std::string& options = {}) {
    return RunBlock(
        block_, "DECLARE VARIABLE M VARIANT; DECLARE VARIABLE A VARIANT; DECLARE VARIABLE S VARIANT;",
        "M = qvsc_imap_OpenSession('Host=127.0.0.1;Port=" + Port(1) + ";User=kasa;Password=secret;UID" +
            options + "');\nS = qvsc_imap_Connect(M);\n" + body);
  }
  // Both UserName=x and User=kasa are given on purpose: the login succeeds only if User takes
  // precedence.
  std::string Pop3(const std::string& body) {
    return RunBlock(block_, "DECLARE VARIABLE P VARIANT; DECLARE VARIABLE S VARIANT;",
                    "P = qvsc_pop3_OpenSession('Host=127.0.0.1;Port=" + Port(2) +
                        ";UserName=x;User=kasa;Pass=secret');\nS = qvsc_pop3_ConnectAndAuth(P);\n" + body);
  }
  // A sent letter is reported as null, and any other text is the reason of the failure. ASSERT_EQ
  // returns from this function only, so the calling test goes on after a failed send.
  void SendLetter(const std::string& subject) {
    ASSERT_EQ(
        RunBlock(block_, "",
                 "R = qvsc_smtp_SendMail('127.0.0.1', '" + Port(0) +
                     "', 'kasa', 'secret', 'Каса <kasa@shop.example>', 'kasa@shop.example', null, null, " +
                     Quoted(subject) + ", 'Звірка в додатку.', " +
                     Quoted((dir_.path() / "Акт звірки.pdf").string()) + ", null, null, null);"),
        "<null>");
  }

  testsupport::TempDir dir_;
  // The comma expression creates the mail folder before the server process is started with its
  // path. This needs dir_ to be declared first.
  testsupport::ServerProcess mail_{testsupport::LoopbackServerCommand(
      "mail", (fs::create_directories(dir_.path() / "mail"), (dir_.path() / "mail").string()))};
  TQVSBlock block_;
};

TEST_F(Mailbox, ALetterSentByOneBlockIsReadBackThroughImapAndPop3) {
  // The same letter is used by the four blocks below, so their order matters: fetching it over
  // IMAP sets \Seen, which the second block expects among the flags, and the POP3 block removes it
  // at the end. In the POP3 reply LIST is cut to "1 ", so two spaces follow the 1.
  SendLetter("Акт звірки");
  // IMAP: the folder, the search, the message and its attachment.
  EXPECT_EQ(
      Imap("A = qvsc_imap_List(M, '');\n"
           "R = S || ' ' || A[0] || ' ' || qvsc_imap_SelectFolder(M, 'INBOX') || ' ' || "
           "qvsc_imap_StatusFolder(M, 'INBOX', 'messages');\n"
           "A = qvsc_imap_SearchMessage(M, 'ALL');\n"
           "S = qvsc_mime_CreateMessage(qvsc_imap_FetchMessage(M, A[0]));\n"
           "R = R || ' ' || (qvsc_High(A) + 1) || ' ' || qvsc_mime_GetAttachmentFileName(S, 0) || ' ' || "
           "qvsc_Length(qvsc_mime_GetAttachmentData(S, 0)) || ' ' || "
           "(qvsc_Pos('Subject: =?', qvsc_imap_FetchHeader(M, A[0])) > 0) || ' ' || "
           "(qvsc_imap_MessageSize(M, A[0]) > 500);"),
      "True INBOX True 1 1 Акт звірки.pdf 12 True True");
  // Flags come and go; reading the message marked it seen.
  EXPECT_EQ(Imap("qvsc_imap_SelectFolder(M, 'INBOX'); A = qvsc_imap_SearchMessage(M, 'ALL');\n"
                 "R = qvsc_imap_AddMessageFlags(M, A[0], '\\Flagged') || ' ' || qvsc_imap_GetMessageFlags(M, "
                 "A[0]);\n"
                 "R = R || ' ' || qvsc_imap_DelMessageFlags(M, A[0], '\\Flagged') || ' [' || "
                 "qvsc_imap_GetMessageFlags(M, A[0]) || ']';"),
            "True \\Flagged \\Seen True [\\Seen]");

  // POP3: the list, the message, its unique id; then deleted for good.
  EXPECT_EQ(Pop3("R = S || ' ' || qvsc_pop3_List(P) || ' ' || qvsc_Copy(qvsc_pop3_GetProperty(P, 'LIST'), 1, "
                 "2) || ' ' || "
                 "qvsc_pop3_Retr(P, 1) || ' ' || (qvsc_Pos('Content-Disposition: attachment', "
                 "qvsc_pop3_GetProperty(P, 'MSGDATA')) > 0) || ' ' || qvsc_pop3_Uidl(P) || ' ' || "
                 "qvsc_pop3_Dele(P, 1) || ' ' || qvsc_pop3_Quit(P);"),
            "True True 1  True True True True True");
  // A new session sees the empty mailbox, since POP3 carries out deletions at QUIT. Listing an
  // empty mailbox is still a success, hence True with nothing between the brackets.
  EXPECT_EQ(Pop3("R = qvsc_pop3_List(P) || '[' || qvsc_pop3_GetProperty(P, 'LIST') || ']';"), "True[]");
}

TEST_F(Mailbox, ImapDeletesAndFailsWithoutRaising) {
  // Two letters are needed: the search by subject has to pick one of them, and one has to remain
  // after the deletion.
  SendLetter("First");
  SendLetter("Second");
  // One match, the deletion and the expunge both True, then a single message left in the folder.
  EXPECT_EQ(Imap("qvsc_imap_SelectFolder(M, 'INBOX'); A = qvsc_imap_SearchMessage(M, 'SUBJECT First');\n"
                 "R = (qvsc_High(A) + 1) || ' ' || qvsc_imap_DeleteMessage(M, A[0]) || ' ' || "
                 "qvsc_imap_ExpungeFolder(M) || ' ' || qvsc_imap_StatusFolder(M, 'INBOX', 'MESSAGES');"),
            "1 True True 1");
  // A folder that is not there, and an argument with a line break: false, nothing raised.
  EXPECT_EQ(Imap("R = qvsc_imap_SelectFolder(M, 'Немає') || ' ' || qvsc_imap_StatusFolder(M, 'Немає', "
                 "'MESSAGES') || "
                 "' ' || qvsc_imap_AddMessageFlags(M, 1, '\\Seen' || qvsc_CRLF() || 'A1 LOGOUT') || ' ' || "
                 "qvsc_imap_SelectFolder(M, 'INBOX');"),
            "False -1 False True");
  // A wrong password; and a handle of another kind.
  EXPECT_EQ(RunBlock(block_, "",
                     "R = qvsc_imap_Connect(qvsc_imap_OpenSession('Host=127.0.0.1;Port=" + Port(1) +
                         ";User=kasa;Password=wrong'));"),
            "False");
  // A handle of another kind gives null, which scripts can tell from the False of a refused login
  // above.
  EXPECT_EQ(RunBlock(block_, "", "R = qvsc_imap_Connect(qvsc_pop3_OpenSession('Host=127.0.0.1'));"),
            "<null>");
}

// No server runs here, so only option parsing and the behaviour of unconnected sessions are
// tested. User replaces UserName, List fails with False, the port defaults to 110, and a session
// opened with null options can still have its host set.
TEST(MailboxOptions, SessionsTakeTheirOptionsAsScriptsGiveThem) {
  TQVSBlock block;
  for (const auto& [body, expected] : std::vector<std::pair<std::string, std::string>>{
           {"R = qvsc_pop3_GetProperty(qvsc_pop3_OpenSession('Host=h;Port=995;UserName=a;User=b'), "
            "'username');",
            "b"},
           {"R = qvsc_pop3_GetProperty(qvsc_pop3_OpenSession('Host=h'), 'LastResponse');", "<null>"},
           {"R = qvsc_pop3_List(qvsc_pop3_OpenSession('Host=h')) || "
            "qvsc_pop3_GetProperty(qvsc_pop3_OpenSession('Host=h'), 'PORT');",
            "False110"},
           {"R = qvsc_pop3_SetProperty(qvsc_pop3_OpenSession(null), 'HOST', 'mail');", "mail"},
           {"R = qvsc_imap_GetProperty(qvsc_imap_OpenSession(null), 'HOST');", "<null>"},
       }) {
    EXPECT_EQ(RunBlock(block, "", body), expected) << body;
  }
}

// A POP3 server that answers only when the test says so, on a port of its own.
class HeldPop3Server {
 public:
  // The port in the zeroed address stays 0, so the kernel picks a free one and getsockname reads
  // it back. The members are initialised first, so the listening socket already exists.
  HeldPop3Server() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname takes this as the room available and overwrites it with the length it used, so
    // it has to be a variable.
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
    // From here on the kernel completes incoming connections by itself, so a client may connect
    // before Accept is called.
    EXPECT_EQ(::listen(listener_, 1), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    // The port is stored in network byte order and has to be converted before it is printed as a
    // number.
    port_ = ntohs(address.sin_port);
  }
  // client_ is still -1 when nobody was accepted; close then merely fails with EBADF.
  ~HeldPop3Server() {
    ::close(client_);
    ::close(listener_);
  }
  // A copy would own the same descriptors and close them a second time.
  HeldPop3Server(const HeldPop3Server&) = delete;
  HeldPop3Server& operator=(const HeldPop3Server&) = delete;

  std::string Port() const { return std::to_string(port_); }
  // Blocks until a client connects, so the connecting thread has to be started first.
  void Accept() { client_ = ::accept(listener_, nullptr, nullptr); }
  // Sends the text unchanged; the caller supplies the CRLF that ends a POP3 reply.
  void Say(const std::string& line) { ASSERT_GT(::write(client_, line.data(), line.size()), 0); }

 private:
  int listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int client_ = -1;
  int port_ = 0;
};

// Waits until the session reaches `state`; false when it has not after a minute.
bool Reaches(const net::Pop3Session& session, net::Pop3State state) {
  // The steady clock is not moved by changes of the system time, so the limit holds.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (session.State() != state && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Polling can miss a state that lasts less than 10 ms. The test therefore waits only for states
  // the server holds by keeping back its reply.
  return session.State() == state;
}

TEST(MailboxOptions, Pop3StateFollowsTheConversation) {
  HeldPop3Server server;
  net::Pop3Session session({.host = "127.0.0.1", .port = server.Port(), .user_name = "kasa", .password = ""});
  EXPECT_EQ(session.State(), net::Pop3State::kReady);
  // Connect does not return before the banner arrives, so it runs on its own thread while this one
  // watches the state and plays the server.
  std::thread client([&] { EXPECT_TRUE(session.Connect()); });
  server.Accept();
  // The banner has not been sent yet, so the session cannot move past this state while it is
  // polled.
  EXPECT_TRUE(Reaches(session, net::Pop3State::kWaitingBanner));
  server.Say("+OK ready\r\n");
  // Joining comes first for two reasons: the state is final only when the call has returned, and
  // assigning a new thread to one still joinable would terminate the program.
  client.join();
  EXPECT_EQ(session.State(), net::Pop3State::kReady);

  // The same pattern for a command: the reply is withheld until the waiting state has been seen.
  client = std::thread([&] { EXPECT_TRUE(session.User()); });
  EXPECT_TRUE(Reaches(session, net::Pop3State::kWaitingResponse));
  server.Say("+OK\r\n");
  client.join();
  EXPECT_EQ(session.State(), net::Pop3State::kReady);

  // Block code reads the same codes; a session that never connected is ready.
  TQVSBlock block;
  EXPECT_EQ(RunBlock(block, "", "R = qvsc_pop3_GetProperty(qvsc_pop3_OpenSession('Host=h'), 'STATE');"), "0");
}

TEST(MailboxOptions, FolderNamesTravelInModifiedUtf7) {
  // Non-ASCII runs become base64 of their UTF-16BE code units between & and -. For ü, U+00FC, the
  // bytes 00 FC give APw, hence &APw-. A plain & is written &-, and the folder separator / stays
  // as it is.
  for (const auto& [utf8, wire] :
       std::vector<std::pair<std::string, std::string>>{{"INBOX", "INBOX"},
                                                        {"Вхідні", "&BBIERQRWBDQEPQRW-"},
                                                        {"Sent & Trash", "Sent &- Trash"},
                                                        {"a/ü", "a/&APw-"}}) {
    // Both directions are checked, since names go out encoded and come back from the server
    // encoded.
    EXPECT_EQ(net::EncodeImapUtf7(utf8), wire);
    EXPECT_EQ(net::DecodeImapUtf7(wire), utf8);
  }
}

}  // namespace
}  // namespace qvs
