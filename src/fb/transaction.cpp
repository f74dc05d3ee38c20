/*
 * Turns textual transaction parameters into a Firebird parameter buffer and manages the life of a
 * transaction handle. Words are checked and normalised when added, then looked up again by
 * BuildTpb when Active opens the handle on first need. The four commit and rollback methods share
 * Finish, while DropHandle rolls back whatever is still open on destruction or move assignment. A
 * null handle in the shared TransactionCore means that nothing is running, and the next use starts
 * a transaction with the current params.
 */
#include "fb/transaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/core.h"

namespace fb {
namespace {

// What has to follow the '=' of a word: nothing at all, a non-negative integer or a table name.
enum class TpbArg { kNone, kInt, kTable };

struct TpbWord {
  std::string_view name;
  unsigned char tag;
  TpbArg arg;
};

// Names have to be lower case without the prefix, because ParseWord lowers its input before it
// compares.
constexpr std::array<TpbWord, 17> kTpbWords = {{
    {"consistency", isc_tpb_consistency, TpbArg::kNone},
    {"concurrency", isc_tpb_concurrency, TpbArg::kNone},
    {"shared", isc_tpb_shared, TpbArg::kNone},
    {"protected", isc_tpb_protected, TpbArg::kNone},
    {"exclusive", isc_tpb_exclusive, TpbArg::kNone},
    {"wait", isc_tpb_wait, TpbArg::kNone},
    {"nowait", isc_tpb_nowait, TpbArg::kNone},
    {"read", isc_tpb_read, TpbArg::kNone},
    {"write", isc_tpb_write, TpbArg::kNone},
    {"lock_read", isc_tpb_lock_read, TpbArg::kTable},
    {"lock_write", isc_tpb_lock_write, TpbArg::kTable},
    {"ignore_limbo", isc_tpb_ignore_limbo, TpbArg::kNone},
    {"read_committed", isc_tpb_read_committed, TpbArg::kNone},
    {"rec_version", isc_tpb_rec_version, TpbArg::kNone},
    {"no_rec_version", isc_tpb_no_rec_version, TpbArg::kNone},
    {"no_auto_undo", isc_tpb_no_auto_undo, TpbArg::kNone},
    {"lock_timeout", isc_tpb_lock_timeout, TpbArg::kInt},
}};

// The pointer refers to an entry of kTpbWords, which has static storage, so it outlives any parse.
struct ParsedWord {
  const TpbWord* word;
  std::string arg;
};

// Splits "lock_timeout=5" and checks it.
ParsedWord ParseWord(std::string_view word) {
  // Without '=' the position is npos, and substr then takes the whole word as the name.
  const size_t eq = word.find('=');
  const std::string name = base::AsciiLower(word.substr(0, eq));
  const auto it =
      std::find_if(kTpbWords.begin(), kTpbWords.end(), [&](const auto& w) { return w.name == name; });
  if (it == kTpbWords.end()) {
    throw Error("unknown transaction parameter \"" + std::string(word) + "\"");
  }
  const std::string arg = eq == std::string_view::npos ? std::string() : std::string(word.substr(eq + 1));
  // The first test rejects both "wait=1" and a bare "lock_timeout", the second "lock_timeout="
  // with nothing after the sign.
  if ((it->arg == TpbArg::kNone) != (eq == std::string_view::npos) ||
      (it->arg != TpbArg::kNone && arg.empty())) {
    throw Error("transaction parameter \"" + std::string(word) + "\" " +
                (it->arg == TpbArg::kNone ? "takes no value" : "needs a value"));
  }
  if (it->arg == TpbArg::kInt) {
    int number = 0;
    const auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), number);
    // The pointer test rejects trailing text as in "5s", and the error code covers values too big
    // for an int. BuildTpb relies on this when it calls std::stoi on the same text.
    if (ec != std::errc() || ptr != arg.data() + arg.size() || number < 0) {
      throw Error("transaction parameter \"" + std::string(word) + "\" needs a number");
    }
  }
  return {&*it, arg};
}

// Unquoted table names are stored in upper case; "Quoted" ones as written.
std::string TableName(std::string_view arg) {
  // The length test keeps a lone quote from counting as both the opening and the closing one,
  // which would make size() - 2 wrap around.
  if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') {
    return std::string(arg.substr(1, arg.size() - 2));
  }
  std::string out(arg);
  // The parameter is unsigned char because toupper is undefined for negative char values.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Inserts the words in the order they were added and checks the status after each one, so an error
// surfaces at the word that caused it. The bytes are copied out because the builder goes away on
// return.
std::vector<unsigned char> BuildTpb(const Client& client, const TransactionParams& params) {
  XpbBuilder tpb(client, Firebird::IXpbBuilder::TPB);
  for (const std::string& text : params.Words()) {
    const ParsedWord word = ParseWord(text);
    switch (word.word->arg) {
      case TpbArg::kNone:
        tpb->insertTag(tpb.status().get(), word.word->tag);
        break;
      case TpbArg::kInt:
        tpb->insertInt(tpb.status().get(), word.word->tag, std::stoi(word.arg));
        break;
      case TpbArg::kTable:
        tpb->insertString(tpb.status().get(), word.word->tag, TableName(word.arg).c_str());
        break;
    }
    tpb.status().Check();
  }
  const unsigned char* data = tpb.data();
  return std::vector<unsigned char>(data, data + tpb.length());
}

}  // namespace

TransactionParams::TransactionParams(std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) {
    Add(word);
  }
}

// Runs of separators count as one, and text with nothing else gives an empty set. For "read, wait"
// the words are found at 0 to 4 and 6 to 10. The first word that Add refuses ends the parse with
// its error.
TransactionParams TransactionParams::Parse(std::string_view text) {
  TransactionParams params;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = text.find_first_not_of(" \t\r\n,;", i);
    if (start == std::string_view::npos) {
      break;
    }
    size_t end = text.find_first_of(" \t\r\n,;", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    params.Add(text.substr(start, end - start));
    i = end;
  }
  return params;
}

// Stores the table's own spelling of the name but the argument as written, since the case of a
// quoted table name matters: "ISC_TPB_LOCK_TIMEOUT=5" becomes "lock_timeout=5". Bad words fail
// here and not when the transaction starts.
void TransactionParams::Add(std::string_view word) {
  constexpr std::string_view kPrefix = "isc_tpb_";
  if (word.size() >= kPrefix.size() && base::AsciiLower(word.substr(0, kPrefix.size())) == kPrefix) {
    word.remove_prefix(kPrefix.size());
  }
  const ParsedWord parsed = ParseWord(word);
  words_.push_back(parsed.word->arg == TpbArg::kNone ? std::string(parsed.word->name)
                                                     : std::string(parsed.word->name) + "=" + parsed.arg);
}

TransactionParams TransactionParams::ReadCommitted() {
  return {"read", "read_committed", "rec_version", "nowait"};
}

TransactionParams TransactionParams::WriteReadCommitted() {
  return {"write", "read_committed", "rec_version", "nowait"};
}

// The shared pointer keeps the attachment core alive until the destructor has taken this child off
// its list.
TransactionCore::TransactionCore(std::shared_ptr<AttachmentCore> att) : attachment(std::move(att)) {
  attachment->AddChild(this);
}

TransactionCore::~TransactionCore() {
  DropHandle();
  attachment->RemoveChild(this);
}

// Does nothing without a handle, so the owner and the core's destructor may both call it. A
// successful rollback frees the interface; after a failed one the reference is still held and has
// to be released here. The error itself is not reported.
void TransactionCore::DropHandle() noexcept {
  if (handle == nullptr) {
    return;
  }
  Status status(*attachment);
  handle->rollback(status.get());
  if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
    handle->release();
  }
  handle = nullptr;
}

// The parameters are read only when a transaction is opened, so SetParams leaves a running one as
// it is.
Firebird::ITransaction* TransactionCore::Active() {
  if (handle == nullptr) {
    Firebird::IAttachment* att = attachment->Handle();
    const std::vector<unsigned char> tpb = BuildTpb(*attachment->client, params);
    Status status(*attachment);
    handle = att->startTransaction(status.get(), static_cast<unsigned>(tpb.size()), tpb.data());
    status.Check();
  }
  return handle;
}

// The event only refers to the caller's text and values, so a hook that keeps them past the call
// must copy them.
void TransactionCore::BeforeExecute(std::string_view sql, std::span<const std::string> names,
                                    std::span<const Value> values, bool typed_by_hand) const {
  if (hook) {
    hook(ExecuteEvent{sql, names, values, typed_by_hand});
  }
}

Transaction::Transaction(Attachment& attachment, TransactionParams params)
    : core_(std::make_shared<TransactionCore>(attachment.core())) {
  core_->params = std::move(params);
}

Transaction::Transaction(Transaction&&) noexcept = default;
// Rolls back explicitly instead of relying on the core's destructor: others may hold the core
// through core(), and it would then live on with its transaction open.
Transaction& Transaction::operator=(Transaction&& other) noexcept {
  if (this != &other) {
    if (core_) {
      core_->DropHandle();
    }
    core_ = std::move(other.core_);
  }
  return *this;
}

Transaction::~Transaction() {
  // The core is null after a move, and then there is nothing to end.
  if (core_) {
    core_->DropHandle();
  }
}

void Transaction::SetParams(TransactionParams params) {
  core_->params = std::move(params);
}
const TransactionParams& Transaction::params() const {
  return core_->params;
}

void Transaction::Start() {
  if (core_->handle != nullptr) {
    throw Error("the transaction is already active");
  }
  core_->Active();
}

void Transaction::EnsureStarted() {
  core_->Active();
}

namespace {

enum class Ending { kCommit, kRollback };

// Commit and rollback release the handle on success; the retaining forms keep it.
template <typename Call>
void Finish(TransactionCore& core, Call call, Ending ending, bool releases) {
  if (core.handle == nullptr) {
    throw Error("the transaction is not active");
  }
  core.attachment->Handle();
  // Commit listeners run before the commit is sent, retaining or not, so that cached statements no
  // longer hold the objects it changes. A rollback skips them.
  if (ending == Ending::kCommit) {
    core.attachment->BeforeCommit();
  }
  Status status(*core.attachment);
  {
    const WatchedCall watched(core.attachment->watch.get());
    call(core.handle, status.get());
  }
  // A failure throws before the handle is cleared, so the transaction stays active and can still
  // be rolled back.
  status.Check();
  if (releases) {
    core.handle = nullptr;
  }
}

}  // namespace

void Transaction::Commit() {
  Finish(
      *core_, [](auto* tr, auto* st) { tr->commit(st); }, Ending::kCommit, true);
}

void Transaction::CommitRetaining() {
  Finish(
      *core_, [](auto* tr, auto* st) { tr->commitRetaining(st); }, Ending::kCommit, false);
}

void Transaction::Rollback() {
  Finish(
      *core_, [](auto* tr, auto* st) { tr->rollback(st); }, Ending::kRollback, true);
}

void Transaction::RollbackRetaining() {
  Finish(
      *core_, [](auto* tr, auto* st) { tr->rollbackRetaining(st); }, Ending::kRollback, false);
}

// A leftover handle does not count once the attachment has lost its own.
bool Transaction::IsActive() const {
  return core_->handle != nullptr && core_->attachment->handle != nullptr;
}

void Transaction::SetBeforeExecute(BeforeExecuteHook hook) {
  core_->hook = std::move(hook);
}

void Transaction::ExecuteImmediate(std::string_view sql) {
  AttachmentCore& att = *core_->attachment;
  Firebird::IAttachment* handle = att.Handle();
  // The hook sees the text as given, before encoding, and runs before a transaction is opened on
  // demand.
  core_->BeforeExecute(sql, {}, {});
  const std::string text = att.EncodeText(sql, att.charset_id);
  Firebird::ITransaction* tr = core_->Active();
  Status status(att);
  const WatchedCall watched(att.watch.get());
  // The length is that of the encoded text, which may differ from that of sql. The returned handle
  // is stored only after the check, so a failed statement keeps the current transaction.
  Firebird::ITransaction* after =
      handle->execute(status.get(), tr, static_cast<unsigned>(text.size()), text.c_str(), att.dialect,
                      nullptr, nullptr, nullptr, nullptr);
  status.Check();
  // A COMMIT or ROLLBACK statement ends the transaction and the client frees its handle.
  core_->handle = after;
}

}  // namespace fb
