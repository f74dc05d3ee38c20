// The qvsc_http_ built-ins: HTTP sessions held by handle.
#include <string>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/net/net_objects.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

using base::AsciiUpper;

// Case and outer blanks do not matter, but the rest must match exactly: " tls1.2 " gives kTls12,
// while "TLS1.3" or an empty text gives the default.
net::TlsVersion TlsVersionOf(const std::string& text) {
  const std::string upper = AsciiUpper(base::Trim(text));
  if (upper == "TLS1") {
    return net::TlsVersion::kTls10;
  }
  if (upper == "TLS1.1") {
    return net::TlsVersion::kTls11;
  }
  if (upper == "TLS1.2") {
    return net::TlsVersion::kTls12;
  }
  // AUTO, and SSL 2, SSL 3 and SSH 2, which no TLS library speaks any more.
  return net::TlsVersion::kDefault;
}

// Missing and unreadable numbers both become 0, so an absent range bound looks the same as a bound
// of 0.
std::int32_t IntOrZero(const std::string& text) {
  return static_cast<std::int32_t>(base::StrToIntDef(base::Trim(text), 0));
}

net::HttpSettings SettingsOf(const Variant& text) {
  const TMyStringList options = SessionOptions(text);
  const auto value = [&](std::string_view name) { return options.GetStrValue(name, ""); };
  net::HttpSettings settings;
  settings.url = value("URL");
  settings.range_start = IntOrZero(value("ContentRangeBegin"));
  settings.range_end = IntOrZero(value("ContentRangeEnd"));
  settings.user_name = value("UserName");
  settings.password = value("Password");
  // The option may hold several cookies, one to a line; blank lines are dropped and the others
  // trimmed.
  for (std::string& line : net::SplitLines(value("Cookie"))) {
    if (!base::Trim(line).empty()) {
      settings.cookies.push_back(base::Trim(line));
    }
  }
  settings.proxy_host = value("Proxy");
  settings.proxy_user = value("ProxyUserName");
  settings.proxy_password = value("ProxyPassword");
  // An empty option must not overwrite the default proxy port.
  if (!value("ProxyPort").empty()) {
    settings.proxy_port = value("ProxyPort");
  }
  settings.tls_version = TlsVersionOf(value("SSLType"));
  settings.verify_peer = !InsecureOption(options);
  return settings;
}

// Goes one step further than its FTP namesake: it returns the HTTP session inside the block
// object, or null when the handle is not one.
net::HttpSession* SessionOf(BlockHost* host, const Variant& handle) {
  THTTPSession* object = FindBlockObject<THTTPSession>(host, handle);
  return object != nullptr ? &object->session : nullptr;
}

void OpenSession(EvalStack& stack, BlockHost* host, Variant& result) {
  // The host owns the session from here on; the script holds just the handle, until CloseSession.
  result = RegisterBlockObject(host, std::make_unique<THTTPSession>(SettingsOf(PopArg(stack))));
}

void CloseSession(EvalStack& stack, BlockHost* host, Variant& result) {
  FreeBlockObject<THTTPSession>(host, PopArg(stack));
  result = Variant::Null();
}

void Get(EvalStack& stack, BlockHost* host, Variant& result) {
  if (net::HttpSession* session = SessionOf(host, PopArg(stack))) {
    // The outcome is not returned. The script learns it afterwards through StatusCode, State or
    // Data.
    session->Get();
  }
  result = Variant::Null();
}

void GetAsync(EvalStack& stack, BlockHost* host, Variant& result) {
  if (net::HttpSession* session = SessionOf(host, PopArg(stack))) {
    // The script follows the request through State, which also joins it once it has finished.
    session->StartAsyncGet();
  }
  result = Variant::Null();
}

// Shared by the RcvdCount built-in and the property of that name, so that both give the same type
// for the same count.
Variant RcvdCountOf(net::HttpSession& session) {
  return IntOrLargeInt(session.ReceivedCount());
}

Variant StateOf(net::HttpSession& session) {
  // Called for its effect alone, and before State(), so that the state returned takes a finished
  // request into account.
  session.AsyncRunning();  // a finished GET is joined first
  return Variant(static_cast<std::int32_t>(session.State()));
}

void Data(EvalStack& stack, BlockHost* host, Variant& result) {
  net::HttpSession* session = SessionOf(host, PopArg(stack));
  result = session != nullptr ? Variant(session->Data()) : Variant::Null();
}

void RcvdCount(EvalStack& stack, BlockHost* host, Variant& result) {
  net::HttpSession* session = SessionOf(host, PopArg(stack));
  result = session != nullptr ? RcvdCountOf(*session) : Variant::Null();
}

void GetHeader(EvalStack& stack, BlockHost* host, Variant& result) {
  net::HttpSession* session = SessionOf(host, PopArg(stack));
  // Head() runs first, and the status is looked at only if it succeeded. Just 200 counts: a 204
  // gives false.
  result = session != nullptr ? Variant(session->Head() && session->StatusCode() == 200) : Variant::Null();
}

void Header(EvalStack& stack, BlockHost* host, Variant& result) {
  net::HttpSession* session = SessionOf(host, PopArg(stack));
  // Unlike GetHeader, this does not call Head(); it gives the header text the session has,
  // trimmed.
  result = session != nullptr ? Variant(base::Trim(session->HeaderText())) : Variant::Null();
}

void HeaderSection(EvalStack& stack, BlockHost* host, Variant& result) {
  // Both arguments are popped before either is tested, so the stack stays balanced when the name
  // is Null.
  const Variant name = PopArg(stack);
  net::HttpSession* session = SessionOf(host, PopArg(stack));
  result = session != nullptr && !name.IsNull() && !name.IsEmpty()
               ? Variant(session->HeaderSection(name.ToString()))
               : Variant::Null();
}

void State(EvalStack& stack, BlockHost* host, Variant& result) {
  net::HttpSession* session = SessionOf(host, PopArg(stack));
  // Goes through StateOf, as the STATE property does, so a finished asynchronous GET is joined
  // here too.
  result = session != nullptr ? StateOf(*session) : Variant::Null();
}

void StatusCode(EvalStack& stack, BlockHost* host, Variant& result) {
  net::HttpSession* session = SessionOf(host, PopArg(stack));
  result = session != nullptr ? Variant(session->StatusCode()) : Variant::Null();
}

void GetProperty(EvalStack& stack, BlockHost* host, Variant& result) {
  // The name is the last argument and so comes off the stack first. Upper case makes the
  // comparisons below case-insensitive.
  const std::string name = AsciiUpper(PopArg(stack).ToString());
  net::HttpSession* session = SessionOf(host, PopArg(stack));
  // This stays the result for a handle that is no session and for a name not in the chain.
  result = Variant::Null();
  if (session == nullptr) {
    return;
  }
  const net::HttpSettings& settings = session->Settings();
  if (name == "CRB" || name == "CONTENTRANGEBEGIN") {
    // The range bounds are returned as text, whereas the status code below is passed on as the
    // session gives it.
    result = Variant(std::to_string(settings.range_start));
  } else if (name == "CRE" || name == "CONTENTRANGEEND") {
    result = Variant(std::to_string(settings.range_end));
  } else if (name == "URL") {
    result = Variant(settings.url);
  } else if (name == "STATUSCODE") {
    result = Variant(session->StatusCode());
  } else if (name == "STATE") {
    result = StateOf(*session);
  } else if (name == "DATA") {
    result = Variant(session->Data());
  } else if (name == "RCVDCOUNT") {
    result = RcvdCountOf(*session);
  } else if (name == "HEADER") {
    result = Variant(base::Trim(session->HeaderText()));
  } else if (name == "LASTSENTHEADERS") {
    result = Variant(session->LastSentHeaders());
  } else if (name == "SSLERRORS") {
    result = Variant(session->TlsErrors());
  }
}

void Abort(EvalStack& stack, BlockHost* host, Variant& result) {
  if (net::HttpSession* session = SessionOf(host, PopArg(stack))) {
    session->Abort();
  }
  result = Variant::Null();
}

void Post(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant data = PopArg(stack);
  if (net::HttpSession* session = SessionOf(host, PopArg(stack))) {
    // Null and Empty post an empty body and are never converted to text.
    session->Post(data.IsNull() || data.IsEmpty() ? std::string() : data.ToString());
  }
  result = Variant::Null();
}

void SetHeader(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant lines = PopArg(stack);
  if (net::HttpSession* session = SessionOf(host, PopArg(stack))) {
    // One header to a line. Null or Empty hands over an empty list, so the call is made in either
    // case.
    session->SetRequestHeaders(lines.IsNull() || lines.IsEmpty() ? std::vector<std::string>{}
                                                                 : net::SplitLines(lines.ToString()));
  }
  result = Variant::Null();
}

// Same scheme as for the FTP built-ins: the included list becomes the table. Both files can use
// the same function names because each keeps its own in an unnamed namespace.
#define BLOCK_BUILTIN(name, count, parameters, implementation) {name, count, parameters, implementation},
const BuiltinEntry kEntries[] = {
#include "scriptrunner/block/run/net/http_builtins.list"
};
#undef BLOCK_BUILTIN

}  // namespace

// The entry point for the program: it adds the whole table to the block's functions.
void RegisterHttpBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kEntries);
}

}  // namespace qvs
