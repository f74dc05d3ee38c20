// Mail in blocks: qvsc_smtp_SendMail and the qvsc_mime_ built-ins over received messages.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "net/mime_message.h"
#include "net/smtp_client.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/net/net_objects.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/toolbox/version_info.h"

namespace qvs {
namespace {

using base::AsciiUpper;
using base::Trim;

// A parsed message; freed by qvsc_mime_FreeMessage or with the block.
class TMIMEMessage : public TQVSBlockObject {
 public:
  // Filled once by CreateMessage; the rest of the message is not kept. AttachmentAt hands out
  // pointers into this vector, so they must not outlive the object.
  std::vector<net::MimeAttachment> attachments;
};

bool Blank(const Variant& value) {
  return base::Trim(TextOf(value)).empty();
}

// Items at commas and blanks with double-quoted items whole, for a text that begins with a double
// quote; the lines of any other text.
std::vector<std::string> ListItems(const Variant& value) {
  // Trimmed first because the first character picks the mode: a blank before the opening quote
  // must not turn a quoted list into a list of lines.
  const std::string text = base::Trim(TextOf(value));
  std::vector<std::string> items;
  if (text.empty()) {
    return items;
  }
  if (text.front() != '"') {
    for (const std::string& line : net::SplitLines(text)) {
      if (!base::Trim(line).empty()) {
        items.push_back(base::Trim(line));
      }
    }
    return items;
  }
  std::string item;
  bool quoted = false;
  const auto flush = [&] {
    if (!item.empty()) {
      items.push_back(item);
    }
    item.clear();
  };
  // The quotes steer the scan and are not kept. For "a b.txt", c.txt the quoted blank joins the
  // item, the comma flushes a b.txt, the next blank finds item empty and adds nothing, and the
  // flush after the loop adds c.txt.
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      flush();
    } else {
      item += c;
    }
  }
  flush();
  return items;
}

std::string ListSeparators(std::string text) {
  std::replace(text.begin(), text.end(), ';', ',');
  return text;
}

// The addresses of To, CC and BCC: ";" counts as ",", items at commas and blanks with double-quoted
// parts whole, each reduced to the address inside angle brackets.
std::vector<std::string> Recipients(std::initializer_list<const Variant*> fields) {
  std::vector<std::string> addresses;
  for (const Variant* field : fields) {
    const std::string text = ListSeparators(TextOf(*field));
    for (const std::string& piece : net::SplitAddressList(text)) {
      const std::string address = net::BareAddress(piece);
      if (!address.empty()) {
        addresses.push_back(address);
      }
    }
  }
  return addresses;
}

// Compares exactly, so the caller must pass trimmed upper-case text. An unlisted word, or no word,
// gives kUnknown; it does not leave the former priority in place.
net::MailPriority PriorityOf(const std::string& upper) {
  if (upper == "HIGHEST") {
    return net::MailPriority::kHighest;
  }
  if (upper == "HIGH") {
    return net::MailPriority::kHigh;
  }
  if (upper == "NORMAL") {
    return net::MailPriority::kNormal;
  }
  if (upper == "LOW") {
    return net::MailPriority::kLow;
  }
  if (upper == "LOWEST") {
    return net::MailPriority::kLowest;
  }
  return net::MailPriority::kUnknown;
}

// An unknown word gives the fallback and raises no error, so a misspelt AUTHTYPE ends up as kAuto
// in ApplyMailOptions.
net::SmtpAuth AuthOf(const std::string& upper, net::SmtpAuth fallback) {
  if (upper == "NONE") {
    return net::SmtpAuth::kNone;
  }
  if (upper == "PLAIN") {
    return net::SmtpAuth::kPlain;
  }
  if (upper == "LOGIN") {
    return net::SmtpAuth::kLogin;
  }
  if (upper == "CRAM-MD5" || upper == "CRAMMD5" || upper == "CRAM_MD5") {
    return net::SmtpAuth::kCramMd5;
  }
  return fallback;
}

// The option items in order; the name is the part before the first "=".
void ApplyMailOptions(const Variant& text, net::SmtpSettings& settings, net::MailLetter& letter) {
  if (Blank(text)) {
    return;
  }
  const TMyStringList options = SessionOptions(text);
  for (int i = 0; i < options.Count(); ++i) {
    const std::string item = base::Trim(options[i]);
    if (item.empty()) {
      continue;
    }
    // Without "=" the whole item is the name and the value is empty. Priority=high gives the name
    // PRIORITY and the upper text HIGH. Later items overwrite earlier ones: NOTLS followed by TLS
    // leaves auto_tls true.
    const auto equals = item.find('=');
    const std::string name = AsciiUpper(item.substr(0, equals));
    const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
    const std::string upper = AsciiUpper(base::Trim(value));
    if (name == "PRIORITY") {
      letter.priority = PriorityOf(upper);
    } else if (name == "CONFIRM" || name == "CONFIRMRECEIPT") {
      // The bare word counts as yes. Another value, such as 0, leaves the flag as it was and does
      // not clear it.
      if (upper.empty() || upper == "1" || upper == "TRUE" || upper == "YES") {
        letter.confirm_receipt = true;
      }
    } else if (name == "CONTENTTYPE") {
      if (upper == "TEXT/PLAIN" || upper == "PLAIN") {
        letter.html = false;
      } else if (upper == "TEXT/HTML" || upper == "HTML") {
        letter.html = true;
      }
    } else if (name == "SSL" || name == "USESSL") {
      settings.full_ssl = true;
    } else if (name == "NOTLS") {
      settings.auto_tls = false;
    } else if (name == "TLS" || name == "USETLS") {
      settings.auto_tls = true;
    } else if (name == "AUTHTYPE") {
      settings.auth = AuthOf(upper, net::SmtpAuth::kAuto);
    } else if (name == "INSECURE") {
      // Unlike CONFIRM, this writes the setting either way: the bare word, 1 or TRUE turns peer
      // checks off, another value, such as 0, turns them on.
      settings.verify_peer = !(upper.empty() || upper == "1" || upper == "TRUE");
    }
    // ENCODING and CHARSET: the text is sent as UTF-8 and labelled so, whatever they say.
  }
}

// Answers null when SmtpSend reports no errors, and otherwise a text that says what failed.
// Required fields are checked first, then the attachment files, and only then is the letter
// composed and sent; a failed check ends the call.
void SendMail(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [smtp_host, smtp_port, user, password, from, to, cc, bcc, subject, message, attached, headers,
              options, callback] = PopArgs<14>(stack);
  TQVSBlock* block = RunningBlock(host);
  std::unique_ptr<TCallbackBlock> events;
  if (block != nullptr && HasCallbackText(callback)) {
    events = std::make_unique<TCallbackBlock>(*block, callback.ToString());
  }
  result = Variant::Null();
  // Reports one blank field at most, in the order host, user, recipient, sender: with host and
  // recipient both blank, the text names the host.
  const char* failed = Blank(smtp_host) ? "Empty SMTP host."
                       : Blank(user)    ? "Empty username."
                       : Blank(to)      ? "Empty recepient address."
                       : Blank(from)    ? "Empty sender address."
                                        : nullptr;
  if (failed != nullptr) {
    result = Variant("QVS: " + std::string(failed));
    return;
  }
  net::SmtpSettings settings;
  settings.host = base::Trim(TextOf(smtp_host));
  settings.port = smtp_port.IsNull() || smtp_port.IsEmpty() ? "25" : base::Trim(TextOf(smtp_port));
  settings.user_name = TextOf(user);
  settings.password = TextOf(password);
  net::MailLetter letter;
  letter.from = TextOf(from);
  // Mail readers take "," between addresses, never ";".
  letter.to = ListSeparators(TextOf(to));
  letter.cc = ListSeparators(TextOf(cc));
  letter.subject = TextOf(subject);
  letter.body = TextOf(message);
  letter.x_mailer = "Plemorax/QVSScript " + GetExeVersionStr();
  letter.custom_headers = ListItems(headers);
  letter.attachments = ListItems(attached);
  ApplyMailOptions(options, settings, letter);
  // All missing files are collected before the call gives up, so two wrong paths come back as two
  // lines. A directory counts as missing too.
  std::string missing;
  for (const std::string& file : letter.attachments) {
    if (!std::filesystem::is_regular_file(file)) {
      missing += (missing.empty() ? "" : "\r\n") + ("Cannot find file: " + file);
    }
  }
  if (!missing.empty()) {
    result = Variant(missing);
    return;
  }
  const std::string composed = net::ComposeLetter(letter);
  const net::SmtpEventSink sink = [&](const net::SmtpEvent& event) {
    if (events) {
      // An error of the callback block ends its run, not the sending.
      events->RunWithItems({{"EVENT", Variant(event.name)}, {"TEXT", Variant(event.text)}}, true);
    }
  };
  // The envelope is built apart from the letter. BCC joins the recipients here but was put in no
  // field of the letter, which would show it to the other readers. The envelope sender is the bare
  // address, while letter.from keeps the text as given.
  const std::vector<std::string> errors =
      net::SmtpSend(settings, net::BareAddress(letter.from), Recipients({&to, &cc, &bcc}), composed, sink);
  if (!errors.empty()) {
    result = Variant(net::JoinLines(errors));
  }
}

TMIMEMessage* MessageOf(BlockHost* host, const Variant& handle) {
  return FindBlockObject<TMIMEMessage>(host, handle);
}

// Null data gives null and registers nothing. Other data gets an object even when no attachments
// are found, and AttachmentCount then answers 0, as against null for a handle that finds no
// message.
void CreateMessage(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant data = PopArg(stack);
  if (data.IsNull()) {
    result = Variant::Null();
    return;
  }
  auto message = std::make_unique<TMIMEMessage>();
  message->attachments = net::MessageAttachments(TextOf(data));
  result = RegisterBlockObject(host, std::move(message));
}

void FreeMessage(EvalStack& stack, BlockHost* host, Variant& result) {
  FreeBlockObject<TMIMEMessage>(host, PopArg(stack));
  result = Variant::Null();
}

void AttachmentCount(EvalStack& stack, BlockHost* host, Variant& result) {
  const TMIMEMessage* message = MessageOf(host, PopArg(stack));
  result =
      message != nullptr ? Variant(static_cast<std::int32_t>(message->attachments.size())) : Variant::Null();
}

// The attachment at a 0-based index, or null.
const net::MimeAttachment* AttachmentAt(EvalStack& stack, BlockHost* host) {
  // The index is the last argument and so lies on top of the stack. Both arguments are popped
  // before the checks, so a bad handle still leaves the stack level. With two attachments, 0 and 1
  // pass, while -1 and 2 give null.
  const Variant index = PopArg(stack);
  const TMIMEMessage* message = MessageOf(host, PopArg(stack));
  if (message == nullptr || index.IsNull() || index.IsEmpty()) {
    return nullptr;
  }
  const std::int32_t i = index.ToInt32();
  return i >= 0 && static_cast<std::size_t>(i) < message->attachments.size() ? &message->attachments[i]
                                                                             : nullptr;
}

void AttachmentFileName(EvalStack& stack, BlockHost* host, Variant& result) {
  const net::MimeAttachment* attachment = AttachmentAt(stack, host);
  result = attachment != nullptr ? Variant(attachment->file_name) : Variant::Null();
}

void AttachmentData(EvalStack& stack, BlockHost* host, Variant& result) {
  const net::MimeAttachment* attachment = AttachmentAt(stack, host);
  result = attachment != nullptr ? Variant(attachment->data) : Variant::Null();
}

// Each BLOCK_BUILTIN line of the included list becomes one table entry. The include has to follow
// the functions above, because the entries refer to them by name.
#define BLOCK_BUILTIN(name, count, parameters, implementation) {name, count, parameters, implementation},
const BuiltinEntry kEntries[] = {
#include "scriptrunner/block/run/net/mail_builtins.list"
};
#undef BLOCK_BUILTIN

}  // namespace

void RegisterMailBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kEntries);
}

}  // namespace qvs
