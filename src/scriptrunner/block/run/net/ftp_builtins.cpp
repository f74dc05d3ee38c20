// The qvsc_ftp_ built-ins: FTP sessions held by handle.
#include <string>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/net/net_objects.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

using base::AsciiUpper;

// "512K", "2M" or plain bytes; 0 for anything else (so "1.5M" gives no limit).
std::int64_t BandwidthOf(const std::string& text) {
  // The suffix is taken off before the conversion, which accepts digits alone: "512K" becomes 512
  // times 1024, or 524288. A lone "K" leaves nothing to convert and gives 0.
  std::string upper = AsciiUpper(base::Trim(text));
  if (upper.empty()) {
    return 0;
  }
  std::int64_t multiplier = 1;
  if (upper.back() == 'K') {
    multiplier = 1024;
    upper.pop_back();
  } else if (upper.back() == 'M') {
    multiplier = 1048576;
    upper.pop_back();
  }
  // Widened before the multiplication, so "4096M" gives 4294967296 without overflowing 32 bits.
  return static_cast<std::int64_t>(base::StrToIntDef(upper, 0)) * multiplier;
}

net::FtpSettings SettingsOf(const Variant& text) {
  net::FtpSettings settings;
  // Without options the session starts with the defaults of FtpSettings.
  if (text.IsNull() || text.IsEmpty()) {
    return settings;
  }
  const TMyStringList options = SessionOptions(text);
  const auto value = [&](std::string_view name) { return options.GetStrValue(name, ""); };
  // The first name wins, and the alternative counts only when the first is missing or empty.
  const auto first = [&](std::string_view name, std::string_view alternative) {
    const std::string v = value(name);
    return v.empty() ? value(alternative) : v;
  };
  settings.host = first("HOST", "HostName");
  settings.start_dir = value("HostDirName");
  settings.user_name = first("UserName", "USER");
  settings.password = first("PASSWORD", "Pass");
  // The default port stays unless the options give one.
  if (!value("PORT").empty()) {
    settings.port = value("PORT");
  }
  settings.max_bandwidth = BandwidthOf(value("MAXBANDWIDTH"));
  // MBW is asked when MAXBANDWIDTH is missing, zero or unreadable: with 1.5M there and 2M in MBW,
  // the limit is 2097152.
  if (settings.max_bandwidth == 0) {
    settings.max_bandwidth = BandwidthOf(value("MBW"));
  }
  settings.full_ssl = HasWord(options, "SSL") || HasWord(options, "USESSL");
  // NOTLS wins over TLS and USETLS when both are given. With none of the three, the default stays.
  // full_ssl is set on its own, whatever these words say.
  if (HasWord(options, "NOTLS")) {
    settings.auto_tls = false;
  } else if (HasWord(options, "TLS") || HasWord(options, "USETLS")) {
    settings.auto_tls = true;
  }
  settings.verify_peer = !InsecureOption(options);
  return settings;
}

// Null when the handle is no FTP session. The built-ins below test for that and, SetData apart,
// answer Null.
TFTPSession* SessionOf(BlockHost* host, const Variant& handle) {
  return FindBlockObject<TFTPSession>(host, handle);
}

void OpenSession(EvalStack& stack, BlockHost* host, Variant& result) {
  // The block host takes over the session and the script gets its handle, which it passes to the
  // other built-ins until CloseSession frees the object.
  result = RegisterBlockObject(host, std::make_unique<TFTPSession>(SettingsOf(PopArg(stack))));
}

void CloseSession(EvalStack& stack, BlockHost* host, Variant& result) {
  FreeBlockObject<TFTPSession>(host, PopArg(stack));
  result = Variant::Null();
}

// A built-in of one session argument and a Boolean outcome.
template <bool (net::FtpSession::*Operation)()>
void SessionCall(EvalStack& stack, BlockHost* host, Variant& result) {
  // The operation is a template argument, so each instance is a plain function that fits the table
  // of built-ins. The script can tell three outcomes apart: true, false, and Null for no session.
  TFTPSession* object = SessionOf(host, PopArg(stack));
  result = object != nullptr ? Variant((object->session.*Operation)()) : Variant::Null();
}

// A built-in of a session and one name.
template <bool (net::FtpSession::*Operation)(std::string_view)>
void NameCall(EvalStack& stack, BlockHost* host, Variant& result) {
  // The last argument lies on top of the stack, so the name is popped before the handle. Both are
  // popped even when there is no session, which keeps the stack balanced.
  const std::string name = TextOf(PopArg(stack));
  TFTPSession* object = SessionOf(host, PopArg(stack));
  result = object != nullptr ? Variant((object->session.*Operation)(name)) : Variant::Null();
}

void LastResponse(EvalStack& stack, BlockHost* host, Variant& result) {
  TFTPSession* object = SessionOf(host, PopArg(stack));
  result = object != nullptr ? Variant(object->session.LastResponse()) : Variant::Null();
}

void GetFile(EvalStack& stack, BlockHost* host, Variant& result) {
  // PopArgs gives the arguments in the order of the call, handle first.
  const auto [handle, remote, local] = PopArgs<3>(stack);
  TFTPSession* object = SessionOf(host, handle);
  result =
      object != nullptr ? Variant(object->session.Retrieve(TextOf(remote), TextOf(local))) : Variant::Null();
}

void PutFile(EvalStack& stack, BlockHost* host, Variant& result) {
  // The order is local, then remote, the reverse of GetFile.
  const auto [handle, local, remote] = PopArgs<3>(stack);
  TFTPSession* object = SessionOf(host, handle);
  // Store also receives the text that SetData or the DATA property left in upload.
  result = object != nullptr ? Variant(object->session.Store(TextOf(local), object->upload, TextOf(remote)))
                             : Variant::Null();
}

void Rename(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, old_name, new_name] = PopArgs<3>(stack);
  TFTPSession* object = SessionOf(host, handle);
  result = object != nullptr ? Variant(object->session.Rename(TextOf(old_name), TextOf(new_name)))
                             : Variant::Null();
}

void FileSize(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string name = TextOf(PopArg(stack));
  TFTPSession* object = SessionOf(host, PopArg(stack));
  // A missing session and a size the session could not give both end as an empty optional, and so
  // as Null. A size of 0 is a value and comes back as 0.
  const std::optional<std::int64_t> size = object != nullptr ? object->session.FileSize(name) : std::nullopt;
  result = size ? Variant::LargeInt(*size) : Variant::Null();
}

void FileDateTime(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string name = TextOf(PopArg(stack));
  TFTPSession* object = SessionOf(host, PopArg(stack));
  // As in FileSize, Null stands for no session as well as for no time.
  const auto time = object != nullptr ? object->session.FileTime(name) : std::nullopt;
  result = time ? Variant::Date(*time) : Variant::Null();
}

// The bit in FtpCommand's options that picks DataCommand over Command. Other bits are ignored: 3
// picks DataCommand, 2 does not.
constexpr std::int32_t kFtpGetData = 1;

void FtpCommand(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, command, options] = PopArgs<3>(stack);
  TFTPSession* object = SessionOf(host, handle);
  if (object == nullptr) {
    result = Variant::Null();
    return;
  }
  // Null and Empty are sorted out before the conversion and count as no options.
  const std::int32_t bits = options.IsNull() || options.IsEmpty() ? 0 : options.ToInt32();
  if ((bits & kFtpGetData) != 0) {
    result = Variant(object->session.DataCommand(TextOf(command)));
  } else {
    result = Variant(object->session.Command(TextOf(command)));
  }
}

void List(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, name, names_only] = PopArgs<3>(stack);
  TFTPSession* object = SessionOf(host, handle);
  // A missing third argument asks for the full listing, not for names alone.
  const bool names = !names_only.IsNull() && !names_only.IsEmpty() && names_only.ToBoolean();
  result = object != nullptr ? Variant(object->session.List(TextOf(name), names)) : Variant::Null();
}

void GetData(EvalStack& stack, BlockHost* host, Variant& result) {
  TFTPSession* object = SessionOf(host, PopArg(stack));
  // This is the session's own data, not the upload text that SetData stores.
  result = object != nullptr ? Variant(object->session.Data()) : Variant::Null();
}

// True also for a handle that is no FTP session, which then keeps nothing.
void SetData(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant data = PopArg(stack);
  if (TFTPSession* object = SessionOf(host, PopArg(stack))) {
    object->upload = TextOf(data);
  }
  result = Variant(true);
}

// Expects the name in upper case, as GetProperty passes it. An unknown name gives Null, and so do
// TRANSFERMODE, PASSIVEMODE, TLS and SSL, which can be written but not read.
Variant ReadProperty(TFTPSession& object, const std::string& name) {
  const net::FtpSession& session = object.session;
  const net::FtpSettings& settings = session.Settings();
  if (name == "HOST" || name == "HOSTNAME") {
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
  if (name == "LASTRESPONSE") {
    return Variant(session.LastResponse());
  }
  if (name == "LASTRESPONSECODE") {
    return Variant(session.LastResponseCode());
  }
  if (name == "SESSIONLOG") {
    return Variant(net::JoinLines(session.SessionLog()));
  }
  if (name == "DATA") {
    // DATA has two sides: reading gives the session's data, while writing fills upload.
    return Variant(session.Data());
  }
  if (name == "MAXBANDWIDTH" || name == "MBW") {
    return IntOrLargeInt(settings.max_bandwidth);
  }
  return Variant::Null();
}

// Changes the session's settings in place. False means a name that cannot be written, which
// includes the read-only LASTRESPONSE, LASTRESPONSECODE and SESSIONLOG.
bool WriteProperty(TFTPSession& object, const std::string& name, const Variant& value) {
  net::FtpSettings& settings = object.session.Settings();
  const std::string text = TextOf(value);
  // A lambda, so that the value is converted to a Boolean for the flag properties alone; a host
  // name never goes through ToBoolean.
  const auto flag = [&] { return !value.IsNull() && !value.IsEmpty() && value.ToBoolean(); };
  if (name == "HOST" || name == "HOSTNAME") {
    settings.host = text;
  } else if (name == "PORT") {
    settings.port = text;
  } else if (name == "USER" || name == "USERNAME") {
    settings.user_name = text;
  } else if (name == "PASS" || name == "PASSWORD") {
    settings.password = text;
  } else if (name == "DATA") {
    object.upload = text;
  } else if (name == "MAXBANDWIDTH" || name == "MBW") {
    settings.max_bandwidth = BandwidthOf(text);
  } else if (name == "TRANSFERMODE") {
    const std::string mode = AsciiUpper(text);
    // Any other mode leaves the setting as it was, and the call still returns true.
    if (mode == "BINARY" || mode == "ASCII") {
      settings.binary = mode == "BINARY";
    }
  } else if (name == "PASSIVEMODE") {
    settings.passive = flag();
  } else if (name == "TLS" || name == "USETLS") {
    settings.auto_tls = flag();
  } else if (name == "SSL" || name == "USESSL") {
    settings.full_ssl = flag();
  } else {
    return false;
  }
  return true;
}

void GetProperty(EvalStack& stack, BlockHost* host, Variant& result) {
  // Upper case here makes property names case-insensitive, since ReadProperty compares exactly.
  const std::string name = AsciiUpper(TextOf(PopArg(stack)));
  TFTPSession* object = SessionOf(host, PopArg(stack));
  result = object != nullptr ? ReadProperty(*object, name) : Variant::Null();
}

void SetProperty(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, name, value] = PopArgs<3>(stack);
  TFTPSession* object = SessionOf(host, handle);
  // True for a property that was written, false for an unknown name, Null for no session.
  result =
      object != nullptr ? Variant(WriteProperty(*object, AsciiUpper(TextOf(name)), value)) : Variant::Null();
}

// Turns each line of the list into a table entry. The list names the functions above, so it has to
// be included after them.
#define BLOCK_BUILTIN(name, count, parameters, implementation) {name, count, parameters, implementation},
const BuiltinEntry kEntries[] = {
#include "scriptrunner/block/run/net/ftp_builtins.list"
};
#undef BLOCK_BUILTIN

}  // namespace

void RegisterFtpBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kEntries);
}

}  // namespace qvs
