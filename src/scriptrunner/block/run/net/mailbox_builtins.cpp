// Mailboxes in blocks: the qvsc_pop3_ and qvsc_imap_ built-ins over POP3 and IMAP sessions.
#include <string>

#include "base/text/ascii_case.h"
#include "net/imap_session.h"
#include "net/pop3_session.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/net/net_objects.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

using base::AsciiUpper;
using base::Trim;

// Holds the network session by value, so freeing the block object, by Pop3Close or with the block,
// destroys the session as well. Pointers from Pop3Of are good no longer than that.
class TPop3Session : public TQVSBlockObject {
 public:
  explicit TPop3Session(net::Pop3Settings settings) : session(std::move(settings)) {}
  net::Pop3Session session;
};

class TIMAPSession : public TQVSBlockObject {
 public:
  explicit TIMAPSession(net::ImapSettings settings) : session(std::move(settings)) {}
  net::ImapSession session;
};

// The second name wins: with User=a and UserName=b, the call for UserName and User returns a. An
// empty value counts as absent, so User= falls through to UserName, and with neither set the
// result is empty.
std::string FirstOf(const TMyStringList& options, std::string_view name, std::string_view replacement) {
  const std::string preferred = options.GetStrValue(replacement, "");
  return preferred.empty() ? options.GetStrValue(name, "") : preferred;
}

// Implicit TLS with the bare word SSL or USESSL; STARTTLS off with NOTLS, on with TLS or USETLS.
template <typename Settings>
void ApplyTlsWords(const TMyStringList& options, Settings& settings) {
  // Assigned in either case, so a default of true does not survive an option text without SSL or
  // USESSL. auto_tls differs: without one of its words it keeps the default.
  settings.full_ssl = HasWord(options, "SSL") || HasWord(options, "USESSL");
  // Tested first, so NOTLS wins over TLS wherever the two stand in the list.
  if (HasWord(options, "NOTLS")) {
    settings.auto_tls = false;
  } else if (HasWord(options, "TLS") || HasWord(options, "USETLS")) {
    settings.auto_tls = true;
  }
  settings.verify_peer = !InsecureOption(options);
}

// Null or empty text gives the default settings, which Pop3SetProperty can fill in later.
// Otherwise the port is replaced only by a non-empty value, while host, user and password are
// always overwritten, with empty text if the options do not name them.
net::Pop3Settings Pop3SettingsOf(const Variant& text) {
  net::Pop3Settings settings;
  if (text.IsNull() || text.IsEmpty()) {
    return settings;
  }
  const TMyStringList options = SessionOptions(text);
  if (const std::string port = options.GetStrValue("Port", ""); !port.empty()) {
    settings.port = port;
  }
  settings.host = options.GetStrValue("Host", "");
  settings.user_name = FirstOf(options, "UserName", "User");
  settings.password = FirstOf(options, "Password", "Pass");
  ApplyTlsWords(options, settings);
  return settings;
}

// The defaults hold as a set only for null or empty text. Once options are given, UID and implicit
// TLS have to be asked for: HOST=x alone leaves both off, while UID together with SSL turns both
// on.
net::ImapSettings ImapSettingsOf(const Variant& text) {
  net::ImapSettings settings;  // UID, STARTTLS and implicit TLS on
  if (text.IsNull() || text.IsEmpty()) {
    return settings;
  }
  const TMyStringList options = SessionOptions(text);
  if (const std::string port = options.GetStrValue("PORT", ""); !port.empty()) {
    settings.port = port;
  }
  settings.host = options.GetStrValue("HOST", "");
  settings.user_name = FirstOf(options, "UserName", "USER");
  settings.password = FirstOf(options, "PASSWORD", "PASS");
  std::string uid;
  // A line with a name and value is told apart from the bare word. UID=0 turns the setting off,
  // the bare word UID turns it on, and UID=maybe throws with the text as it was written. The throw
  // comes before ImapOpen registers an object, so no handle is left behind.
  if (options.IndexOfName("UID") >= 0) {
    uid = AsciiUpper(base::Trim(options.GetStrValue("UID", "")));
    if (uid == "TRUE" || uid == "1") {
      settings.uid = true;
    } else if (uid == "FALSE" || uid == "0") {
      settings.uid = false;
    } else {
      throw std::runtime_error("'" + options.GetStrValue("UID", "") + "' is not a valid boolean value");
    }
  } else {
    settings.uid = HasWord(options, "UID");
  }
  ApplyTlsWords(options, settings);
  return settings;
}

// ---- POP3

net::Pop3Session* Pop3Of(BlockHost* host, const Variant& handle) {
  TPop3Session* object = FindBlockObject<TPop3Session>(host, handle);
  return object != nullptr ? &object->session : nullptr;
}

void Pop3Open(EvalStack& stack, BlockHost* host, Variant& result) {
  result = RegisterBlockObject(host, std::make_unique<TPop3Session>(Pop3SettingsOf(PopArg(stack))));
}

void Pop3Close(EvalStack& stack, BlockHost* host, Variant& result) {
  FreeBlockObject<TPop3Session>(host, PopArg(stack));
  result = Variant::Null();
}

// The operation is a template argument, so each instance is a plain function with the signature
// the table needs. The result is null without a session, otherwise the operation's own true or
// false.
template <bool (net::Pop3Session::*Operation)()>
void Pop3Call(EvalStack& stack, BlockHost* host, Variant& result) {
  net::Pop3Session* session = Pop3Of(host, PopArg(stack));
  result = session != nullptr ? Variant((session->*Operation)()) : Variant::Null();
}

template <bool (net::Pop3Session::*Operation)(std::int32_t)>
void Pop3NumberCall(EvalStack& stack, BlockHost* host, Variant& result) {
  // The message number is the last argument and is popped first; swapping these two statements
  // would take it for the handle.
  const std::int32_t number = IntArg(PopArg(stack));
  net::Pop3Session* session = Pop3Of(host, PopArg(stack));
  result = session != nullptr ? Variant((session->*Operation)(number)) : Variant::Null();
}

// Expects the name in upper case, as both callers pass it. An unknown name gives null.
Variant Pop3Property(net::Pop3Session& session, const std::string& name) {
  const net::Pop3Settings& settings = session.Settings();
  if (name == "HOST") {
    return Variant(settings.host);
  }
  if (name == "PORT") {
    return Variant(settings.port);
  }
  if (name == "USER" || name == "USERNAME") {
    return Variant(settings.user_name);
  }
  if (name == "PASS" || name == "PASSWORD") {
    return Variant(settings.password);
  }
  if (name == "STATE") {
    return Variant(static_cast<std::int32_t>(session.State()));
  }
  if (name == "MSGDATA" || name == "MESSAGEDATA") {
    return Variant(net::JoinLines(session.MessageLines()));
  }
  if (name == "LASTRESPONSE") {
    // Null when there are no response lines, whereas the message data, UIDL and LIST are joined to
    // text even when they have no lines.
    return session.ResponseLines().empty() ? Variant::Null()
                                           : Variant(net::JoinLines(session.ResponseLines()));
  }
  if (name == "UIDL") {
    return Variant(net::JoinLines(session.UidlLines()));
  }
  if (name == "LIST") {
    return Variant(net::JoinLines(session.ListLines()));
  }
  return Variant::Null();
}

void Pop3GetProperty(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string name = AsciiUpper(TextOf(PopArg(stack)));
  net::Pop3Session* session = Pop3Of(host, PopArg(stack));
  result = session != nullptr ? Pop3Property(*session, name) : Variant::Null();
}

// HOST, PORT, USER or USERNAME, PASS or PASSWORD from the value's text; false for other names.
template <typename Settings>
bool SetServerProperty(Settings& settings, const std::string& name, const Variant& value) {
  if (name == "HOST") {
    settings.host = TextOf(value);
  } else if (name == "PORT") {
    settings.port = TextOf(value);
  } else if (name == "USER" || name == "USERNAME") {
    settings.user_name = TextOf(value);
  } else if (name == "PASS" || name == "PASSWORD") {
    settings.password = TextOf(value);
  } else {
    return false;
  }
  return true;
}

void Pop3SetProperty(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, property, value] = PopArgs<3>(stack);
  net::Pop3Session* session = Pop3Of(host, handle);
  result = Variant::Null();
  if (session == nullptr) {
    return;
  }
  const std::string name = AsciiUpper(TextOf(property));
  SetServerProperty(session->Settings(), name, value);
  // Reads the property back, so the caller gets the value as stored. A name that cannot be set
  // changes nothing and is just read: STATE returns the current state.
  result = Pop3Property(*session, name);
}

// ---- IMAP

net::ImapSession* ImapOf(BlockHost* host, const Variant& handle) {
  TIMAPSession* object = FindBlockObject<TIMAPSession>(host, handle);
  return object != nullptr ? &object->session : nullptr;
}

void ImapOpen(EvalStack& stack, BlockHost* host, Variant& result) {
  result = RegisterBlockObject(host, std::make_unique<TIMAPSession>(ImapSettingsOf(PopArg(stack))));
}

void ImapClose(EvalStack& stack, BlockHost* host, Variant& result) {
  FreeBlockObject<TIMAPSession>(host, PopArg(stack));
  result = Variant::Null();
}

void ImapConnect(EvalStack& stack, BlockHost* host, Variant& result) {
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  result = session != nullptr ? Variant(session->Connect()) : Variant::Null();
}

VariantArray ArrayOf(std::vector<Variant> elements) {
  VariantArray array;
  array.elements = std::move(elements);
  return array;
}

// Null means that there is no session or that List gave no answer. A list without folders is a
// result of its own: an array with no elements. ImapSearch keeps the same distinction.
void ImapList(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string folder = TextOf(PopArg(stack));
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  const auto folders = session != nullptr ? session->List(folder) : std::nullopt;
  if (!folders) {
    result = Variant::Null();
    return;
  }
  std::vector<Variant> names;
  for (const std::string& name : *folders) {
    names.emplace_back(name);
  }
  result = Variant(ArrayOf(std::move(names)));
}

void ImapSearch(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string criteria = TextOf(PopArg(stack));
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  const auto ids = session != nullptr ? session->Search(criteria) : std::nullopt;
  if (!ids) {
    result = Variant::Null();
    return;
  }
  std::vector<Variant> numbers;
  for (const std::int64_t id : *ids) {
    // IMAP numbers are unsigned 32-bit, so an id such as 3000000000 would not fit a signed 32-bit
    // integer.
    numbers.push_back(IntOrLargeInt(id));
  }
  result = Variant(ArrayOf(std::move(numbers)));
}

template <bool (net::ImapSession::*Operation)(std::string_view)>
void ImapFolderCall(EvalStack& stack, BlockHost* host, Variant& result) {
  // Kept in a local because the operation takes a string_view, which needs the text to stay alive
  // during the call.
  const std::string folder = TextOf(PopArg(stack));
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  result = session != nullptr ? Variant((session->*Operation)(folder)) : Variant::Null();
}

void ImapStatus(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, folder, request] = PopArgs<3>(stack);
  net::ImapSession* session = ImapOf(host, handle);
  result =
      session != nullptr ? IntOrLargeInt(session->Status(TextOf(folder), TextOf(request))) : Variant::Null();
}

void ImapExpunge(EvalStack& stack, BlockHost* host, Variant& result) {
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  result = session != nullptr ? Variant(session->Expunge()) : Variant::Null();
}

// Null and empty become 0, which names no message, since IMAP numbers and UIDs start at 1.
std::int64_t IdOf(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? 0 : VarToLargeInt(value);
}

// Null covers both a missing session and an operation without a result; a fetched text that is
// empty still comes back as text.
template <std::optional<std::string> (net::ImapSession::*Operation)(std::int64_t)>
void ImapFetchCall(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int64_t id = IdOf(PopArg(stack));
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  const auto text = session != nullptr ? (session->*Operation)(id) : std::nullopt;
  result = text ? Variant(*text) : Variant::Null();
}

void ImapAppend(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, folder, message] = PopArgs<3>(stack);
  net::ImapSession* session = ImapOf(host, handle);
  result = session != nullptr ? Variant(session->Append(TextOf(folder), TextOf(message))) : Variant::Null();
}

void ImapCopy(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, id, folder] = PopArgs<3>(stack);
  net::ImapSession* session = ImapOf(host, handle);
  result = session != nullptr ? Variant(session->Copy(IdOf(id), TextOf(folder))) : Variant::Null();
}

// Adds the flag that marks the message and leaves its other flags alone. The message stays in the
// folder until it is expunged, for instance by ImapExpunge.
void ImapDelete(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int64_t id = IdOf(PopArg(stack));
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  result = session != nullptr ? Variant(session->Store(id, "+FLAGS.SILENT", "\\Deleted")) : Variant::Null();
}

void ImapSize(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int64_t id = IdOf(PopArg(stack));
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  result = session != nullptr ? IntOrLargeInt(session->Size(id)) : Variant::Null();
}

void ImapGetFlags(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int64_t id = IdOf(PopArg(stack));
  net::ImapSession* session = ImapOf(host, PopArg(stack));
  result = session != nullptr ? Variant(session->Flags(id)) : Variant::Null();
}

// How is a pointer used as a template argument, which a string literal cannot be; hence the named
// arrays below.
template <const char* How>
void ImapStoreFlags(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, id, flags] = PopArgs<3>(stack);
  net::ImapSession* session = ImapOf(host, handle);
  result = session != nullptr ? Variant(session->Store(IdOf(id), How, TextOf(flags))) : Variant::Null();
}
// The sign decides what happens to flags already set. If a message has \Seen and the call passes
// \Flagged, kReplace leaves just \Flagged, kAdd leaves both, and kRemove leaves \Seen. SILENT asks
// the server not to send the new flags back.
constexpr char kReplace[] = "FLAGS.SILENT";
constexpr char kAdd[] = "+FLAGS.SILENT";
constexpr char kRemove[] = "-FLAGS.SILENT";

void ImapGetProperty(EvalStack& stack, BlockHost*, Variant& result) {
  // Both arguments must leave the stack, even though the answer is null whatever they are.
  PopArgs<2>(stack);
  result = Variant::Null();
}

void ImapSetProperty(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, property, value] = PopArgs<3>(stack);
  result = Variant::Null();
  net::ImapSession* session = ImapOf(host, handle);
  if (session == nullptr) {
    return;
  }
  const std::string name = AsciiUpper(TextOf(property));
  // UID is tried once the shared names have been ruled out. A null or empty value turns it off
  // without reaching ToBoolean. Unlike Pop3SetProperty, this answers null even after a change.
  if (!SetServerProperty(session->Settings(), name, value) && name == "UID") {
    session->Settings().uid = !value.IsNull() && !value.IsEmpty() && value.ToBoolean();
  }
}

// The entries name functions of this file, so the include must stay below the last of them, as in
// the mail built-ins.
#define BLOCK_BUILTIN(name, count, parameters, implementation) {name, count, parameters, implementation},
const BuiltinEntry kEntries[] = {
#include "scriptrunner/block/run/net/mailbox_builtins.list"
};
#undef BLOCK_BUILTIN

}  // namespace

void RegisterMailboxBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kEntries);
}

}  // namespace qvs
