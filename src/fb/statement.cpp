/*
 * Prepares, runs and reads one SQL statement through the Firebird client API. StatementCore holds
 * the client handles, message buffers and parameter values; Statement is a thin front that checks
 * names and indexes and passes calls on. Prepare describes markers and columns once. Each Execute
 * converts the current values into the input message, then either opens a cursor, from which the
 * fetch calls fill the output buffer, or fills that buffer directly. The column getters read that
 * buffer and need a current row. The handles can be dropped while the Statement lives, after which
 * executing or fetching throws.
 */
#include "fb/statement.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>

#include "base/text/utf8.h"
#include "fb/charsets.h"
#include "fb/core.h"
#include "fb/sql_params.h"
#include "fb/transaction.h"

namespace fb {
namespace {

// In bytes, not characters. With the two-byte length prefix a value takes at most 32767 bytes.
constexpr unsigned kMaxVarchar = 32765;

// Folds case byte by byte, so names of different byte length differ at once. The casts matter
// because toupper is undefined for a negative char.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// One input field as sent: the type we describe and its bytes.
struct InField {
  unsigned type = 0;
  int sub_type = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned charset = 0;
  bool null = false;
  // For VARCHAR this starts with the two-byte length prefix, which the length field does not
  // count. It stays empty for a null.
  std::string data;

  // Leaves out null and data on purpose: a changed value or null flag alone must not force a new
  // message description. The tuple holds references, so the field has to outlive it.
  auto Shape() const { return std::tie(type, sub_type, scale, length, charset); }
};

// Copies the value in the machine's own byte order, which is how the client library expects it in
// a message buffer.
template <typename T>
std::string RawBytes(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

bool IsText(SqlType type) {
  return type == SqlType::kText || type == SqlType::kVarying;
}

// The names of the codes are this layer's; the client's header has the numbers.
static_assert(static_cast<unsigned>(SqlType::kVarying) == SQL_VARYING);
static_assert(static_cast<unsigned>(SqlType::kText) == SQL_TEXT);
static_assert(static_cast<unsigned>(SqlType::kLong) == SQL_LONG);
static_assert(static_cast<unsigned>(SqlType::kBlob) == SQL_BLOB);
static_assert(static_cast<unsigned>(SqlType::kInt64) == SQL_INT64);
static_assert(static_cast<unsigned>(SqlType::kBoolean) == SQL_BOOLEAN);
static_assert(static_cast<unsigned>(SqlType::kNull) == SQL_NULL);

// Cuts CHAR padding of multi-byte sets down to the declared number of characters.
std::string TrimToChars(std::string text, size_t chars) {
  text.resize(base::Utf8PrefixBytes(text, chars));
  return text;
}

}  // namespace

// Registered with its attachment by raw pointer from construction to destruction, so it must stay
// at one address. The shared pointers keep the attachment and transaction cores alive at least as
// long as the statement.
struct StatementCore : AttachmentChild {
  StatementCore(std::shared_ptr<TransactionCore> tx)
      : attachment(tx->attachment), transaction(std::move(tx)) {
    attachment->AddChild(this);
  }
  ~StatementCore() override {
    // The handles go first, while this object is still registered with the attachment.
    DropHandle();
    attachment->RemoveChild(this);
  }

  // Leaves the statement unprepared but keeps the SQL, values and column descriptions. Every
  // pointer is set to null once released, so a second call, such as the one from the destructor,
  // does nothing more. Errors are swallowed because nothing may be thrown from here.
  void DropHandle() noexcept override {
    Status status(*attachment);
    if (cursor != nullptr) {
      cursor->release();
      cursor = nullptr;
    }
    for (Firebird::IMessageMetadata** meta : {&in_meta, &out_meta, &in_built}) {
      if (*meta != nullptr) {
        (*meta)->release();
        *meta = nullptr;
      }
    }
    if (handle != nullptr) {
      handle->free(status.get());
      // A successful free also gives up the interface. Only after a failure is the reference still
      // held here and in need of a release.
      if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
        handle->release();
      }
      handle = nullptr;
    }
    row_ready = false;
  }

  Firebird::IStatement* Handle() const {
    // The result is ignored; the call comes first so that an error about the attachment is raised
    // before one about the statement.
    attachment->Handle();
    if (handle == nullptr) {
      throw Error("the statement is no longer prepared");
    }
    return handle;
  }

  // Serves both directions: Prepare calls it for the input metadata, one entry per marker, and for
  // the output metadata, one entry per column.
  std::vector<ColumnInfo> Describe(Firebird::IMessageMetadata* meta) {
    Status status(*attachment);
    const unsigned count = meta->getCount(status.get());
    status.Check();
    std::vector<ColumnInfo> described(count);
    auto text = [this](const char* name) {
      return name == nullptr ? std::string() : attachment->DecodeText(name, attachment->charset_id);
    };
    for (unsigned i = 0; i < count; ++i) {
      ColumnInfo& c = described[i];
      c.name = text(meta->getField(status.get(), i));
      c.relation = text(meta->getRelation(status.get(), i));
      c.owner = text(meta->getOwner(status.get(), i));
      c.alias = text(meta->getAlias(status.get(), i));
      // The low bit only says whether the field can be null, so 497 becomes 496, kLong.
      // Nullability is read separately below.
      c.type = static_cast<SqlType>(meta->getType(status.get(), i) & ~1u);
      c.nullable = meta->isNullable(status.get(), i);
      c.sub_type = meta->getSubType(status.get(), i);
      c.length = meta->getLength(status.get(), i);
      c.scale = meta->getScale(status.get(), i);
      // The low byte is the character set; the bits above it carry the collation.
      c.charset = meta->getCharSet(status.get(), i) & 0xFF;
      status.Check();
    }
    return described;
  }

  // Called once, from the Statement constructor. The order counts: the markers are parsed before
  // the text goes to the server, and the server's descriptions are then matched against them.
  void Prepare(std::string_view text, StatementOptions options) {
    sql = std::string(text);
    scrollable = options.scrollable;
    typed_by_hand = options.typed_by_hand;
    if (options.named_params) {
      parsed = ParseNamedParams(text);
    } else {
      parsed.sql = sql;
    }
    // The length passed to prepare is that of the encoded bytes, which can differ from the length
    // of the original text.
    const std::string encoded = attachment->EncodeText(parsed.sql, attachment->charset_id);
    Firebird::IAttachment* att = attachment->Handle();
    Firebird::ITransaction* tr = transaction->Active();
    Status status(*attachment);
    handle = att->prepare(status.get(), tr, static_cast<unsigned>(encoded.size()), encoded.c_str(),
                          attachment->dialect, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.Check();
    type = handle->getType(status.get());
    status.Check();
    in_meta = handle->getInputMetadata(status.get());
    status.Check();
    out_meta = handle->getOutputMetadata(status.get());
    status.Check();
    positions = Describe(in_meta);
    columns = Describe(out_meta);
    if (!options.named_params) {
      // Without named parameters the text was not searched, so the server's count decides. Each
      // marker becomes its own unnamed parameter: three markers give slots 0, 1, 2.
      parsed.names.assign(positions.size(), std::string());
      parsed.slots.resize(positions.size());
      for (size_t i = 0; i < positions.size(); ++i) {
        parsed.slots[i] = i;
      }
    }
    // BuildInput looks up parsed.slots for each server position, so the two counts have to agree
    // before anything is executed.
    if (parsed.slots.size() != positions.size()) {
      throw Error("the statement has " + std::to_string(positions.size()) + " parameters but " +
                  std::to_string(parsed.slots.size()) + " markers were found");
    }
    slot_info.resize(parsed.names.size());
    // Runs backwards so that the first use of a repeated parameter wins. With slots 0, 1, 0 the
    // description of marker 2 is stored for parameter 0 first and then overwritten by that of
    // marker 0.
    for (size_t p = parsed.slots.size(); p-- > 0;) {
      slot_info[parsed.slots[p]] = positions[p];
    }
    values.assign(parsed.names.size(), Value());
    // The output message keeps the server's own layout, so the buffer and offsets are set up once
    // here and reused by every execution and fetch.
    out_buffer.assign(out_meta->getMessageLength(status.get()), 0);
    status.Check();
    out_offsets.resize(columns.size());
    for (unsigned i = 0; i < columns.size(); ++i) {
      out_offsets[i] = {out_meta->getOffset(status.get(), i), out_meta->getNullOffset(status.get(), i)};
      status.Check();
    }
  }

  // Starts from the server's description of the marker, then mostly replaces it with the type of
  // the value itself and leaves the conversion to the column type to the server. A null keeps the
  // described type. Text and bytes for a blob parameter are written to the server during this
  // call, so it needs a usable transaction.
  InField Convert(const ColumnInfo& param, const Value& value, const std::shared_ptr<TransactionCore>& tx) {
    InField f;
    f.type = static_cast<unsigned>(param.type);
    f.sub_type = param.sub_type;
    f.scale = param.scale;
    f.length = param.length;
    f.charset = param.charset;
    // For fixed-size values. The sub type is cleared so that the one described for the parameter
    // is not sent along with a type it does not belong to.
    auto set = [&f](unsigned sql_type, unsigned length, std::string data, int scale = 0) {
      f.type = sql_type;
      f.length = length;
      f.scale = scale;
      f.sub_type = 0;
      f.data = std::move(data);
    };
    // Describes the field by its actual byte count, but with a length of at least 1: an empty text
    // goes out as length 1 with a prefix of 0. The callers may raise the length afterwards.
    auto varchar = [&f](std::string bytes, unsigned charset) {
      if (bytes.size() > kMaxVarchar) {
        throw Error("text of " + std::to_string(bytes.size()) + " bytes is too long for a parameter");
      }
      const unsigned size = static_cast<unsigned>(bytes.size());
      f.type = SQL_VARYING;
      f.sub_type = 0;
      f.scale = 0;
      f.charset = charset;
      f.length = std::max(size, 1u);
      f.data = RawBytes(static_cast<std::uint16_t>(size)) + bytes;
    };
    // Stores the bytes as a new blob in the executing transaction and puts only its eight-byte id
    // in the message. Type, sub type and length stay as described, so this is only for parameters
    // that are blobs.
    auto blob = [&](std::string_view bytes) {
      BlobWriter writer(tx, param.sub_type);
      writer.Write(bytes);
      const BlobId id = writer.Close();
      ISC_QUAD quad;
      quad.gds_quad_high = static_cast<ISC_LONG>(id.high);
      quad.gds_quad_low = id.low;
      f.data = RawBytes(quad);
    };
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            f.null = true;
          } else if constexpr (std::is_same_v<T, bool>) {
            set(SQL_BOOLEAN, 1, std::string(1, v ? '\1' : '\0'));
          } else if constexpr (std::is_same_v<T, std::int16_t>) {
            set(SQL_SHORT, 2, RawBytes(v));
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            set(SQL_LONG, 4, RawBytes(v));
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            set(SQL_INT64, 8, RawBytes(v));
          } else if constexpr (std::is_same_v<T, Numeric>) {
            // Scales in a message are zero or negative, so a positive one is worked into the value
            // first. 12.34 is sent as 1234 with scale -2.
            if (v.scale > 0) {
              const Numeric whole = v.Rescaled(0);
              set(SQL_INT64, 8, RawBytes(whole.value), 0);
            } else {
              set(SQL_INT64, 8, RawBytes(v.value), v.scale);
            }
          } else if constexpr (std::is_same_v<T, float>) {
            set(SQL_FLOAT, 4, RawBytes(v));
          } else if constexpr (std::is_same_v<T, double>) {
            set(SQL_DOUBLE, 8, RawBytes(v));
          } else if constexpr (std::is_same_v<T, std::string>) {
            if (param.type == SqlType::kBlob) {
              // The blob's own set: a NONE connection does not convert text blobs.
              blob(param.sub_type == kBlobSubTypeText ? attachment->EncodeText(v, param.charset) : v);
            } else {
              // Text for a parameter that is not text, say an INTEGER, or whose set is OCTETS or
              // NONE, goes out in the connection's character set. Otherwise the parameter's own
              // set is used.
              const bool text_param = IsText(param.type) && param.charset != kCharsetOctets;
              const unsigned charset =
                  text_param && param.charset != kCharsetNone ? param.charset : attachment->charset_id;
              const unsigned declared = param.length;
              varchar(attachment->EncodeText(v, charset), charset);
              // Keeping the declared length while the text fits keeps the described message the
              // same between executions, so it is built once.
              if (text_param && f.length <= declared) {
                // For a parameter of 20 bytes, texts of 5 and of 2 bytes are both described as 20,
                // so the second execution reuses the message. One of 25 bytes is described as 25,
                // and the server decides whether it fits.
                f.length = declared;
              }
            }
          } else if constexpr (std::is_same_v<T, Bytes>) {
            if (param.type == SqlType::kBlob) {
              blob(v.data);
            } else {
              const unsigned declared = param.length;
              // Marked as OCTETS so that the server takes the bytes as they are, without
              // converting between character sets.
              varchar(v.data, kCharsetOctets);
              if (IsText(param.type) && f.length <= declared) {
                f.length = declared;
              }
            }
          } else if constexpr (std::is_same_v<T, Date>) {
            set(SQL_TYPE_DATE, 4, RawBytes(EncodeDate(v)));
          } else if constexpr (std::is_same_v<T, Time>) {
            set(SQL_TYPE_TIME, 4, RawBytes(EncodeTime(v)));
          } else if constexpr (std::is_same_v<T, Timestamp>) {
            ISC_TIMESTAMP ts{EncodeDate(v.date), EncodeTime(v.time)};
            set(SQL_TIMESTAMP, 8, RawBytes(ts));
          } else if constexpr (std::is_same_v<T, BlobId>) {
            ISC_QUAD quad;
            quad.gds_quad_high = static_cast<ISC_LONG>(v.high);
            quad.gds_quad_low = v.low;
            f.type = SQL_BLOB;
            f.length = 8;
            f.scale = 0;
            // The id is passed on without reading the blob. The sub type is taken over only when
            // the parameter is itself a blob.
            f.sub_type = param.type == SqlType::kBlob ? param.sub_type : 0;
            f.data = RawBytes(quad);
          }
        },
        value.storage());
    return f;
  }

  ISC_DATE EncodeDate(const Date& d) const {
    // The client would quietly roll 30 February over into March.
    const bool leap = d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be tested before the day, because it is used as an index into kDays.
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0)) {
      throw Error("invalid date " + Value(d).AsString());
    }
    return attachment->client->util()->encodeDate(d.year, d.month, d.day);
  }
  // The fraction counts ten-thousandths of a second, hence the limit of 9999. A second of 60 is
  // refused.
  ISC_TIME EncodeTime(const Time& t) const {
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
        t.fraction < 0 || t.fraction > 9999) {
      throw Error("invalid time " + Value(t).AsString());
    }
    return attachment->client->util()->encodeTime(t.hour, t.minute, t.second, t.fraction);
  }

  // Describes and fills the input message for the current values.
  void BuildInput(const std::shared_ptr<TransactionCore>& tx) {
    // Every value is converted on every call, including those that have not changed, and a
    // parameter used at several markers is converted once for each. A blob parameter given as text
    // or bytes therefore gets a new blob each time.
    std::vector<InField> fields;
    fields.reserve(positions.size());
    for (size_t p = 0; p < positions.size(); ++p) {
      fields.push_back(Convert(positions[p], values[parsed.slots[p]], tx));
    }
    // The built metadata is reused only if each field has the same type, sub type, scale, length
    // and character set as when it was built. Otherwise the metadata, offsets and buffer are all
    // made anew, since the offsets depend on the shapes.
    bool same = in_built != nullptr && fields.size() == in_shapes.size();
    for (size_t p = 0; same && p < fields.size(); ++p) {
      same = fields[p].Shape() == in_shapes[p].Shape();
    }
    Status status(*attachment);
    if (!same) {
      Firebird::IMetadataBuilder* builder = in_meta->getBuilder(status.get());
      status.Check();
      for (unsigned p = 0; p < fields.size(); ++p) {
        const InField& f = fields[p];
        builder->setType(status.get(), p, f.type);
        builder->setSubType(status.get(), p, f.sub_type);
        builder->setLength(status.get(), p, f.length);
        builder->setScale(status.get(), p, f.scale);
        builder->setCharSet(status.get(), p, f.charset);
        // The builder is a counted interface that no wrapper owns here, so it has to be released
        // before the throw.
        if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
          builder->release();
          status.Throw();
        }
      }
      Firebird::IMessageMetadata* built = builder->getMetadata(status.get());
      builder->release();
      status.Check();
      if (in_built != nullptr) {
        in_built->release();
      }
      in_built = built;
      in_shapes = fields;
      in_offsets.resize(fields.size());
      for (unsigned p = 0; p < fields.size(); ++p) {
        in_offsets[p] = {in_built->getOffset(status.get(), p), in_built->getNullOffset(status.get(), p)};
        status.Check();
      }
      in_buffer.assign(in_built->getMessageLength(status.get()), 0);
      status.Check();
    }
    for (size_t p = 0; p < fields.size(); ++p) {
      const auto [offset, null_offset] = in_offsets[p];
      // The client reads the null indicator as a 16-bit value, with -1 for null.
      const short null_flag = fields[p].null ? -1 : 0;
      std::memcpy(in_buffer.data() + null_offset, &null_flag, sizeof(null_flag));
      if (!fields[p].null) {
        // Only the actual bytes are copied. A shorter text can leave bytes of an earlier one
        // behind it in a reused buffer, but the length prefix keeps them out of the value.
        std::memcpy(in_buffer.data() + offset, fields[p].data.data(), fields[p].data.size());
      }
    }
  }

  // The transaction may differ from the one used to prepare, as long as both belong to the same
  // attachment. The order of steps matters: the old cursor is closed and the old row given up
  // before the conversion, which can throw, so a failed execution leaves no stale row to read.
  void Execute(const std::shared_ptr<TransactionCore>& tx) {
    if (tx->attachment != attachment) {
      throw Error("the transaction belongs to another attachment");
    }
    Firebird::IStatement* stmt = Handle();
    CloseCursor();
    row_ready = false;
    BuildInput(tx);
    // Gets the original SQL with its parameter names and values, not the text with plain markers
    // that was prepared.
    tx->BeforeExecute(sql, parsed.names, values, typed_by_hand);
    Firebird::ITransaction* tr = tx->Active();
    Status status(*attachment);
    // Kept for later blob reads, which have to use the transaction that produced the row.
    executed_in = tx;
    // Lives to the end of the function, so it spans the call to the server in either branch.
    const WatchedCall watched(attachment->watch.get());
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
      // Opening a cursor reads no row yet, so row_ready stays false until the first fetch.
      cursor = stmt->openCursor(status.get(), tr, in_built, in_buffer.data(), out_meta,
                                scrollable ? Firebird::IStatement::CURSOR_TYPE_SCROLLABLE : 0);
      status.Check();
    } else {
      if (type == isc_info_sql_stmt_commit) {
        attachment->BeforeCommit();
      }
      Firebird::ITransaction* after =
          stmt->execute(status.get(), tr, in_built, in_buffer.data(), columns.empty() ? nullptr : out_meta,
                        columns.empty() ? nullptr : out_buffer.data());
      status.Check();
      // A prepared COMMIT or ROLLBACK ends the transaction and the client frees its handle.
      tx->handle = after;
      // A statement such as EXECUTE PROCEDURE returns its one row straight into out_buffer. The
      // getters work at once, and Fetch would throw because there is no cursor.
      row_ready = !columns.empty();
    }
  }

  // Returns false at the end of the rows and closes the cursor, so one more call after that throws
  // instead of returning false again.
  bool Fetch() {
    if (cursor == nullptr) {
      throw Error("the statement has no open cursor");
    }
    Status status(*attachment);
    int result = 0;
    {
      // The inner scope ends the watch before the status is checked and the cursor possibly
      // closed.
      const WatchedCall watched(attachment->watch.get());
      result = cursor->fetchNext(status.get(), out_buffer.data());
    }
    status.Check();
    row_ready = result == Firebird::IStatus::RESULT_OK;
    if (!row_ready) {
      CloseCursor();
    }
    return row_ready;
  }

  // A scrollable cursor stays open where no row is: it can move back.
  bool FetchScroll(FetchMove move, int offset) {
    // Only kAbsolute and kRelative use the offset. Execute opens a scrollable cursor only if the
    // option was set at preparation, and the moves other than kNext depend on that.
    if (cursor == nullptr) {
      throw Error("the statement has no open cursor");
    }
    Status status(*attachment);
    unsigned char* row = out_buffer.data();
    int result = Firebird::IStatus::RESULT_NO_DATA;
    const WatchedCall watched(attachment->watch.get());
    switch (move) {
      case FetchMove::kNext:
        result = cursor->fetchNext(status.get(), row);
        break;
      case FetchMove::kPrior:
        result = cursor->fetchPrior(status.get(), row);
        break;
      case FetchMove::kFirst:
        result = cursor->fetchFirst(status.get(), row);
        break;
      case FetchMove::kLast:
        result = cursor->fetchLast(status.get(), row);
        break;
      case FetchMove::kAbsolute:
        result = cursor->fetchAbsolute(status.get(), offset, row);
        break;
      case FetchMove::kRelative:
        result = cursor->fetchRelative(status.get(), offset, row);
        break;
    }
    status.Check();
    row_ready = result == Firebird::IStatus::RESULT_OK;
    return row_ready;
  }

  // Does nothing without a cursor, so it can be called at any time. It leaves row_ready alone:
  // after an explicit Close the last fetched row can still be read from the buffer.
  void CloseCursor() {
    if (cursor == nullptr) {
      return;
    }
    Status status(*attachment);
    cursor->close(status.get());
    // As with the statement handle, a successful close gives up the interface and a failed one
    // does not. The error itself is not reported.
    if (status.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
      cursor->release();
    }
    cursor = nullptr;
  }

  // Checks the column and the current row for all the getters, so a new getter should go through
  // it before touching out_buffer. The pointer is valid only until the next fetch or execution
  // changes the buffer.
  const unsigned char* Field(size_t column) const {
    if (column >= columns.size()) {
      throw Error("column index " + std::to_string(column) + " is out of range");
    }
    if (!row_ready) {
      throw Error("there is no current row");
    }
    return out_buffer.data() + out_offsets[column].first;
  }

  bool IsNull(size_t column) const {
    // Called only for its checks; they must come before out_offsets is indexed.
    Field(column);
    short flag = 0;
    std::memcpy(&flag, out_buffer.data() + out_offsets[column].second, sizeof(flag));
    return flag != 0;
  }

  // Copies instead of casting the pointer, because the buffer is plain bytes and a direct read
  // could break the alignment and aliasing rules.
  template <typename T>
  static T ReadAt(const unsigned char* field) {
    T value;
    std::memcpy(&value, field, sizeof(T));
    return value;
  }
  template <typename T>
  T Read(size_t column) const {
    return ReadAt<T>(Field(column));
  }

  BlobId ReadBlobId(size_t column) const {
    const auto quad = Read<ISC_QUAD>(column);
    return BlobId{static_cast<std::uint32_t>(quad.gds_quad_high), quad.gds_quad_low};
  }

  Date ReadDate(ISC_DATE raw) const {
    unsigned y = 0, m = 0, d = 0;
    attachment->client->util()->decodeDate(raw, &y, &m, &d);
    return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
  }
  Time ReadTime(ISC_TIME raw) const {
    unsigned h = 0, m = 0, s = 0, f = 0;
    attachment->client->util()->decodeTime(raw, &h, &m, &s, &f);
    return Time{static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(f)};
  }

  std::string DecodeChars(const ColumnInfo& c, std::string_view bytes, bool fixed) const {
    std::string text = attachment->DecodeText(bytes, c.charset);
    const CharsetInfo* info = FindCharset(static_cast<int>(c.charset));
    // CHAR values arrive padded to their full byte length. CHAR(5) in a set of 4 bytes per
    // character takes 20 bytes, so "abc" comes with 17 blanks; 20 / 4 = 5 characters are kept,
    // which leaves "abc" and two blanks.
    if (fixed && info != nullptr && info->bytes_per_char > 1) {
      text = TrimToChars(std::move(text), c.length / info->bytes_per_char);
    }
    return text;
  }

  Value Get(size_t column) const {
    // Tested before the type, so a null gives an empty Value even in a column whose type is not
    // read below.
    if (IsNull(column)) {
      return Value();
    }
    const ColumnInfo& c = columns[column];
    const unsigned char* p = Field(column);
    switch (static_cast<unsigned>(c.type)) {
      case SQL_TEXT: {
        // CHAR has no length prefix: the value fills the whole declared length.
        const std::string_view bytes(reinterpret_cast<const char*>(p), c.length);
        return c.charset == kCharsetOctets ? Value(Bytes{std::string(bytes)})
                                           : Value(DecodeChars(c, bytes, true));
      }
      case SQL_VARYING: {
        const auto size = Read<std::uint16_t>(column);
        // The first two bytes hold the actual length in bytes, and the text follows them.
        const std::string_view bytes(reinterpret_cast<const char*>(p) + 2, size);
        return c.charset == kCharsetOctets ? Value(Bytes{std::string(bytes)})
                                           : Value(DecodeChars(c, bytes, false));
      }
      case SQL_SHORT: {
        const auto v = Read<std::int16_t>(column);
        // A negative scale marks a NUMERIC or DECIMAL column: 1234 with scale -2 stands for 12.34
        // and is returned as a Numeric, so no digits are lost to floating point.
        return c.scale < 0 ? Value(Numeric{v, c.scale}) : Value(v);
      }
      case SQL_LONG: {
        const auto v = Read<std::int32_t>(column);
        return c.scale < 0 ? Value(Numeric{v, c.scale}) : Value(v);
      }
      case SQL_INT64: {
        const auto v = Read<std::int64_t>(column);
        return c.scale < 0 ? Value(Numeric{v, c.scale}) : Value(v);
      }
      case SQL_FLOAT:
        return Value(Read<float>(column));
      case SQL_DOUBLE:
      case SQL_D_FLOAT:
        return Value(Read<double>(column));
      case SQL_BOOLEAN:
        return Value(*p != 0);
      case SQL_TYPE_DATE:
        return Value(ReadDate(Read<ISC_DATE>(column)));
      case SQL_TYPE_TIME:
        return Value(ReadTime(Read<ISC_TIME>(column)));
      case SQL_TIMESTAMP: {
        const auto ts = Read<ISC_TIMESTAMP>(column);
        return Value(Timestamp{ReadDate(ts.timestamp_date), ReadTime(ts.timestamp_time)});
      }
      case SQL_BLOB: {
        // Loads the whole blob into memory. OpenBlob gives a reader instead, for those that are
        // too large for this.
        BlobReader reader(ExecutedIn(), ReadBlobId(column), c.sub_type);
        std::string data = reader.ReadAll();
        if (c.sub_type == kBlobSubTypeText) {
          return Value(attachment->DecodeText(data, c.charset));
        }
        return Value(Bytes{std::move(data)});
      }
      case SQL_NULL:
        return Value();
      // INT128, DECFLOAT and the types with a time zone end here. The query still runs; only
      // reading a value of such a column throws.
      default:
        throw Error("column " + c.alias + " has a type this client does not read (" +
                    std::to_string(static_cast<unsigned>(c.type)) + ")");
    }
  }

  // One check of the column and the row for the flag and the value together.
  std::optional<std::int64_t> GetInteger(size_t column) const {
    const unsigned char* field = Field(column);
    short null_flag = 0;
    std::memcpy(&null_flag, out_buffer.data() + out_offsets[column].second, sizeof(null_flag));
    // Decided before the type, so a null in a text column gives nullopt, while any other value
    // there throws.
    if (null_flag != 0) {
      return std::nullopt;
    }
    const ColumnInfo& c = columns[column];
    // Only whole-number columns pass. A NUMERIC(9,2) is stored as an integer too, but its raw
    // value would be a hundred times too large, so it is refused.
    if (c.scale == 0) {
      switch (static_cast<unsigned>(c.type)) {
        case SQL_SHORT:
          return ReadAt<std::int16_t>(field);
        case SQL_LONG:
          return ReadAt<std::int32_t>(field);
        case SQL_INT64:
          return ReadAt<std::int64_t>(field);
        default:
          break;
      }
    }
    throw Error("column " + c.alias + " is not an integer column");
  }

  // The transaction of the latest execution, not the one given at preparation. It is set just
  // before the call to the server, so it is there even when that call failed.
  const std::shared_ptr<TransactionCore>& ExecutedIn() const {
    if (!executed_in) {
      throw Error("the statement has not been executed");
    }
    return executed_in;
  }

  // Must stay declared before transaction: members are initialised in this order, and the
  // constructor reads tx->attachment before it moves tx away.
  std::shared_ptr<AttachmentCore> attachment;
  std::shared_ptr<TransactionCore> transaction;
  std::shared_ptr<TransactionCore> executed_in;
  std::string sql;
  ParsedSql parsed;
  Firebird::IStatement* handle = nullptr;
  Firebird::IResultSet* cursor = nullptr;
  Firebird::IMessageMetadata* in_meta = nullptr;
  Firebird::IMessageMetadata* out_meta = nullptr;
  // The metadata BuildInput made for the values last sent. in_meta stays as the server described
  // it and serves as the starting point for each rebuild.
  Firebird::IMessageMetadata* in_built = nullptr;
  unsigned type = 0;
  bool scrollable = false;
  bool typed_by_hand = false;
  std::vector<ColumnInfo> positions;  // per marker
  std::vector<ColumnInfo> slot_info;  // per distinct parameter
  std::vector<ColumnInfo> columns;
  // One value per distinct parameter, in step with parsed.names and slot_info, not one per marker.
  std::vector<Value> values;
  std::vector<InField> in_shapes;
  // Here and in out_offsets, the first number is where the data starts in the buffer and the
  // second is where the null flag lies.
  std::vector<std::pair<unsigned, unsigned>> in_offsets;
  std::vector<unsigned char> in_buffer;
  std::vector<std::pair<unsigned, unsigned>> out_offsets;
  std::vector<unsigned char> out_buffer;
  bool row_ready = false;
};

Statement::Statement(Transaction& transaction, std::string_view sql, StatementOptions options)
    : core_(std::make_shared<StatementCore>(transaction.core())) {
  // If this throws, core_ already exists and its destructor releases whatever had been obtained by
  // then.
  core_->Prepare(sql, options);
}

// A moved-from Statement has no core, so it may only be destroyed or assigned to.
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

const std::string& Statement::sql() const {
  return core_->sql;
}
// The text with plain "?" markers. It equals sql() when named parameters are switched off or none
// were found.
const std::string& Statement::prepared_sql() const {
  return core_->parsed.sql;
}

StatementType Statement::Type() const {
  switch (core_->type) {
    case isc_info_sql_stmt_select:
      return StatementType::kSelect;
    case isc_info_sql_stmt_insert:
      return StatementType::kInsert;
    case isc_info_sql_stmt_update:
      return StatementType::kUpdate;
    case isc_info_sql_stmt_delete:
      return StatementType::kDelete;
    case isc_info_sql_stmt_ddl:
      return StatementType::kDdl;
    case isc_info_sql_stmt_get_segment:
      return StatementType::kGetSegment;
    case isc_info_sql_stmt_put_segment:
      return StatementType::kPutSegment;
    case isc_info_sql_stmt_exec_procedure:
      return StatementType::kExecProcedure;
    case isc_info_sql_stmt_start_trans:
      return StatementType::kStartTransaction;
    case isc_info_sql_stmt_commit:
      return StatementType::kCommit;
    case isc_info_sql_stmt_rollback:
      return StatementType::kRollback;
    case isc_info_sql_stmt_select_for_upd:
      return StatementType::kSelectForUpdate;
    case isc_info_sql_stmt_set_generator:
      return StatementType::kSetGenerator;
    case isc_info_sql_stmt_savepoint:
      return StatementType::kSavepoint;
    default:
      return StatementType::kUnknown;
  }
}

std::string Statement::Plan(bool detailed) const {
  Status status(*core_->attachment);
  // Throws if the statement is no longer prepared. The text belongs to the client, so it is
  // decoded into a string of our own before returning.
  const char* plan = core_->Handle()->getPlan(status.get(), detailed);
  status.Check();
  return plan == nullptr ? std::string() : core_->attachment->DecodeText(plan, core_->attachment->charset_id);
}

// Counts distinct parameters: ":a + :a + :b" has two, though three markers are sent. Plain "?"
// markers count one each.
std::size_t Statement::ParamCount() const {
  return core_->values.size();
}
const std::vector<std::string>& Statement::ParamNames() const {
  return core_->parsed.names;
}
const std::vector<ColumnInfo>& Statement::Params() const {
  return core_->slot_info;
}

std::optional<std::size_t> Statement::FindParam(std::string_view name) const {
  const auto& names = core_->parsed.names;
  for (size_t i = 0; i < names.size(); ++i) {
    // Plain "?" markers have empty names and are passed over, so they can be reached only by index
    // and an empty name finds nothing.
    if (!names[i].empty() && SameName(names[i], name)) {
      return i;
    }
  }
  return std::nullopt;
}

void Statement::SetParam(std::string_view name, Value value) {
  const auto index = FindParam(name);
  if (!index) {
    throw Error("parameter \"" + std::string(name) + "\" is not in the statement");
  }
  // The value is only stored. Its type, length and range are looked at when the statement is
  // executed, and it stays set for later executions.
  core_->values[*index] = std::move(value);
}

void Statement::SetParam(std::size_t index, Value value) {
  if (index >= core_->values.size()) {
    throw Error("parameter index " + std::to_string(index) + " is out of range");
  }
  core_->values[index] = std::move(value);
}

const Value& Statement::Param(std::size_t index) const {
  if (index >= core_->values.size()) {
    throw Error("parameter index " + std::to_string(index) + " is out of range");
  }
  return core_->values[index];
}

// Makes every parameter null again; the statement stays prepared.
void Statement::ClearParams() {
  std::fill(core_->values.begin(), core_->values.end(), Value());
}

const std::vector<ColumnInfo>& Statement::Columns() const {
  return core_->columns;
}
std::size_t Statement::ColumnCount() const {
  return core_->columns.size();
}

// Looks through all the aliases before any column name. In "SELECT a AS b, b AS c" the name "b"
// finds column 0 by its alias, although column 1 is the one read from b. Among equal aliases the
// first wins.
std::optional<std::size_t> Statement::FindColumn(std::string_view name) const {
  const auto& columns = core_->columns;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (SameName(columns[i].alias, name)) {
      return i;
    }
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    if (SameName(columns[i].name, name)) {
      return i;
    }
  }
  return std::nullopt;
}

std::size_t Statement::ColumnIndex(std::string_view name) const {
  const auto index = FindColumn(name);
  if (!index) {
    throw Error("column \"" + std::string(name) + "\" is not in the result");
  }
  return *index;
}

// True if the statement is still prepared, its attachment is connected and the given transaction
// belongs to that attachment. It does not test whether the transaction is active.
bool Statement::Usable(const Transaction& transaction) const {
  return core_->handle != nullptr && core_->attachment == transaction.core()->attachment &&
         core_->attachment->handle != nullptr;
}

void Statement::Execute() {
  core_->Execute(core_->transaction);
}
void Statement::Execute(Transaction& transaction) {
  // The given transaction serves this execution and the blob reads after it. A later Execute()
  // without an argument goes back to the one given at construction.
  core_->Execute(transaction.core());
}
bool Statement::Fetch() {
  return core_->Fetch();
}
bool Statement::FetchScroll(FetchMove move, int offset) {
  return core_->FetchScroll(move, offset);
}
bool Statement::HasCursor() const {
  return core_->cursor != nullptr;
}
void Statement::Close() {
  core_->CloseCursor();
}

std::uint64_t Statement::RowsAffected() const {
  Status status(*core_->attachment);
  const ISC_UINT64 count = core_->Handle()->getAffectedRecords(status.get());
  status.Check();
  return count;
}

bool Statement::IsNull(std::size_t column) const {
  return core_->IsNull(column);
}
Value Statement::Get(std::size_t column) const {
  return core_->Get(column);
}

std::optional<std::int64_t> Statement::GetInteger(std::size_t column) const {
  return core_->GetInteger(column);
}

std::optional<BlobId> Statement::GetBlobId(std::size_t column) const {
  // Null is answered before the type is tested, so the error for a column that is not a blob comes
  // only when it holds a value.
  if (core_->IsNull(column)) {
    return std::nullopt;
  }
  if (core_->columns[column].type != SqlType::kBlob) {
    throw Error("column " + core_->columns[column].alias + " is not a blob");
  }
  return core_->ReadBlobId(column);
}

BlobReader Statement::OpenBlob(std::size_t column, bool raw) const {
  const auto id = GetBlobId(column);
  // GetBlobId has already checked the index and the row, so columns[column] can be used directly
  // from here on.
  if (!id) {
    throw Error("column " + core_->columns[column].alias + " is NULL");
  }
  return BlobReader(core_->ExecutedIn(), *id, core_->columns[column].sub_type, raw);
}

}  // namespace fb
