// File stream built-ins: block code opens a file, reads and writes bytes, little-endian numbers
// and lines through a handle, and closes it. Open files belong to the block and close with it.
#include <array>
#include <optional>

#include "base/files/regular_file.h"
#include "base/files/stream64.h"
#include "base/numbers/string_convert.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/builtin_handles.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// The most that one Readln call reads, and so the longest piece of a line it returns.
constexpr std::int64_t kReadlnChunk = 16384;
// OpenFile takes this off once from modes that reach it, so 65536 opens as mode 0.
constexpr std::int32_t kModeOffset = 65536;

// The handle table owns this object and with it the open stream. The constructor opens the file,
// and a failure there leaves as an exception that OpenFile turns into a null handle.
class TBlockFileStream : public TBuiltinObject {
 public:
  TBlockFileStream(const std::string& name, unsigned mode) : stream(name, mode) {}
  base::TFileStream64 stream;
};

// Null without a host, without a handle table or when the handle finds no file stream. The pointer
// is borrowed from the table, so it must not be kept beyond the call.
base::TStream64* FindStream(BlockHost* host, const Variant& handle) {
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  TBlockFileStream* file = handles != nullptr ? handles->Find<TBlockFileStream>(handle) : nullptr;
  return file != nullptr ? &file->stream : nullptr;
}

// Arguments come off the stack last one first. The handle is the first argument, so call this
// after popping the others, and before any early return, to leave the stack balanced.
base::TStream64* PopStream(EvalStack& stack, BlockHost* host) {
  return FindStream(host, PopArg(stack));
}

// Marked values and any text carry 64 bits; other values go through the 32-bit conversion.
std::int64_t OffsetArg(const Variant& value) {
  if (value.IsString()) {
    return base::StrToInt64(value.StringValue());
  }
  return IntArg(value);
}

void OpenFile(EvalStack& stack, BlockHost* host, Variant& result) {
  std::int32_t mode = IntArg(PopArg(stack));
  const Variant name = PopArg(stack);
  // Set before the checks, so that the early return below leaves a null handle.
  result = Variant::Null();
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  if (handles == nullptr || IsNullOrEmpty(name)) {
    return;
  }
  if (mode >= kModeOffset) {
    mode -= kModeOffset;
  }
  try {
    const std::string file_name = EnsureUTF8(name.ToString());
    // Creating is exempt from the check because the file need not exist yet.
    if (static_cast<unsigned>(mode) != base::kFmCreate) {
      base::RequireRegularFile(file_name);  // opening a FIFO waits for its other end for good
    }
    auto file = std::make_unique<TBlockFileStream>(file_name, static_cast<unsigned>(mode));
    // The table takes over ownership; the block only gets the handle value.
    result = Variant(handles->Register(std::move(file)));
  } catch (const std::exception&) {
    result = Variant::Null();  // a file that cannot be opened is a null handle, not an error
  }
}

// Gives 1 for a null or empty handle and 0 in every other case, even without a handle table, so
// the result does not tell whether a file was closed.
void CloseFile(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant handle = PopArg(stack);
  if (IsNullOrEmpty(handle)) {
    result = Variant(1);
    return;
  }
  if (TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr) {
    handles->Free(handle);
  }
  result = Variant(0);
}

// The result becomes the byte count only after the write has returned; until then the 0 set by the
// caller stands.
void WriteBytes(base::TStream64& stream, const std::string& bytes, Variant& result) {
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  result = Variant(static_cast<std::int32_t>(bytes.size()));
}

// The bytes go out without a length or an end mark, so whoever reads them back with ReadString has
// to know the count.
void WriteString(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant value = PopArg(stack);
  base::TStream64* stream = PopStream(stack, host);
  result = Variant(0);
  if (stream != nullptr) {
    WriteBytes(*stream, value.ToString(), result);
  }
}

// The low `size` bytes of the value, least significant first.
template <int size>
void WriteNumber(EvalStack& stack, BlockHost* host, Variant& result) {
  // Unsigned, so that the shifts below are well defined for negative values too: -1 becomes FF in
  // every byte.
  const auto value = static_cast<std::uint32_t>(IntArg(PopArg(stack)));
  base::TStream64* stream = PopStream(stack, host);
  result = Variant(0);
  if (stream == nullptr) {
    return;
  }
  std::array<unsigned char, size> bytes{};
  // The value 258 written as two bytes gives 02 01; written as one byte it gives 02, the higher
  // bits being cut off without an error.
  for (int i = 0; i < size; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
  }
  stream->WriteBuffer(bytes.data(), size);
  result = Variant(size);
}

// Takes at most 4 bytes, the size of the buffer. The loop starts at the last, most significant
// byte: 02 01 gives 1 first, then 1 * 256 + 2 = 258.
std::uint32_t ReadLittleEndian(base::TStream64& stream, int size) {
  std::array<unsigned char, 4> bytes{};
  stream.ReadBuffer(bytes.data(), size);
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | bytes[static_cast<std::size_t>(i)];
  }
  return value;
}

// One and two bytes are never negative, as the upper bits stay zero: FF reads as 255 and FF FF as
// 65535, while four bytes of FF read as -1.
template <int size>
void ReadNumber(EvalStack& stack, BlockHost* host, Variant& result) {
  base::TStream64* stream = PopStream(stack, host);
  if (stream == nullptr) {
    result = Variant::Null();
    return;
  }
  const std::uint32_t value = ReadLittleEndian(*stream, size);
  result = Variant(static_cast<std::int32_t>(value));  // a double word reads as signed 32 bits
}

void ReadString(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant count_arg = PopArg(stack);
  base::TStream64* stream = PopStream(stack, host);
  if (stream == nullptr) {
    result = Variant::Null();
    return;
  }
  // Without a count the rest of the file is read. The lower bound of 0 covers a position beyond
  // the end, which Seek may have set.
  const std::int64_t count = IsNullOrEmpty(count_arg)
                                 ? std::max<std::int64_t>(0, stream->GetSize() - stream->Position())
                                 : IntArg(count_arg);
  // A negative count would turn into a huge size in the cast, so it is raised to 0 and reads an
  // empty string.
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, count)), '\0');
  stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  result = Variant(bytes);
}

std::string ReadLine(base::TStream64& stream) {
  // Kept because the read below usually runs past the end of the line, and the position must then
  // go back to just behind the line feed.
  const std::int64_t start = stream.Position();
  std::string chunk(kReadlnChunk, '\0');
  const std::int64_t read = stream.Read(chunk.data(), kReadlnChunk);
  chunk.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, read)));
  const std::size_t feed = chunk.find('\n');
  if (feed == std::string::npos) {
    return chunk;  // a longer line comes back in pieces
  }
  // For "ab\r\ncd" read from position 0 the feed is at 3: the next call starts at 4, and the
  // carriage return at 2 is dropped, which leaves "ab".
  stream.SetPosition(start + static_cast<std::int64_t>(feed) + 1);
  const std::size_t end = (feed > 0 && chunk[feed - 1] == '\r') ? feed - 1 : feed;
  return chunk.substr(0, end);
}

void Readln(EvalStack& stack, BlockHost* host, Variant& result) {
  base::TStream64* stream = PopStream(stack, host);
  if (stream == nullptr) {
    result = Variant::Null();
    return;
  }
  // A failing read gives an empty string, while an unknown handle gives null. At the end of the
  // file the result is empty as well, so a blank line can be told from the end only through Eof.
  try {
    result = Variant(ReadLine(*stream));
  } catch (const std::exception&) {
    result = Variant("");
  }
}

// Numbers are written as their text; null writes nothing.
void Writeln(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant value = PopArg(stack);
  base::TStream64* stream = PopStream(stack, host);
  result = Variant(0);
  if (stream != nullptr && !value.IsNull()) {
    // The line end counts in the result: "ab" gives 4, and an empty string still writes 2 bytes.
    WriteBytes(*stream, value.ToString() + "\r\n", result);
  }
}

// An unknown handle gives false, so false alone does not prove that there is more to read.
void Eof(EvalStack& stack, BlockHost* host, Variant& result) {
  base::TStream64* stream = PopStream(stack, host);
  result = Variant(stream != nullptr && stream->Position() >= stream->GetSize());
}

// An unknown handle gives 0, the same as an empty file. LargeInt keeps sizes past 32 bits.
void Size(EvalStack& stack, BlockHost* host, Variant& result) {
  base::TStream64* stream = PopStream(stack, host);
  result = stream != nullptr ? Variant::LargeInt(stream->GetSize()) : Variant(0);
}

void Position(EvalStack& stack, BlockHost* host, Variant& result) {
  base::TStream64* stream = PopStream(stack, host);
  result = stream != nullptr ? Variant::LargeInt(stream->Position()) : Variant(0);
}

void Seek(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::int32_t origin = IntArg(PopArg(stack));
  const Variant offset = PopArg(stack);
  base::TStream64* stream = PopStream(stack, host);
  // The origin is checked before it is cast to the enum, and the offset is converted only once
  // both handle and origin are accepted.
  if (stream == nullptr || origin < 0 || origin > 2) {
    result = Variant(-1);
    return;
  }
  result = Variant::LargeInt(stream->Seek(OffsetArg(offset), static_cast<base::SeekOrigin>(origin)));
}

void SetSize(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant size = PopArg(stack);
  base::TStream64* stream = PopStream(stack, host);
  if (stream == nullptr) {
    result = Variant(0);
    return;
  }
  // Going through text keeps all 64 bits of the size, which IntArg would not. The result is read
  // back from the stream instead of repeating the argument.
  stream->SetSize(base::StrToInt64(size.ToString()));
  result = Variant::LargeInt(stream->GetSize());
}

constexpr std::string_view kHandle = "\"FileHandle : variant\"";

// Each row holds the name, the argument count, the parameter texts and the function. The count
// must equal the number of values the function pops. The double word and Int32 rows share one
// template instance, so they behave alike.
const BuiltinEntry kFileStreamBuiltins[] = {
    {"qvsc_fs_OpenFile", 2, "\"FileName : string\", \"Mode : integer\"", OpenFile},
    {"qvsc_fs_CloseFile", 1, kHandle, CloseFile},
    {"qvsc_fs_WriteString", 2, "\"FileHandle : variant\", \"Value : string\"", WriteString},
    {"qvsc_fs_WriteByte", 2, "\"FileHandle : variant\", \"Value : integer\"", WriteNumber<1>},
    {"qvsc_fs_WriteWord", 2, "\"FileHandle : variant\", \"Value : integer\"", WriteNumber<2>},
    {"qvsc_fs_WriteDoubleWord", 2, "\"FileHandle : variant\", \"Value : integer\"", WriteNumber<4>},
    {"qvsc_fs_WriteInt32", 2, "\"FileHandle : variant\", \"Value : integer\"", WriteNumber<4>},
    {"qvsc_fs_ReadString", 2, "\"FileHandle : variant\", \"Count : integer\"", ReadString},
    {"qvsc_fs_ReadByte", 1, kHandle, ReadNumber<1>},
    {"qvsc_fs_ReadWord", 1, kHandle, ReadNumber<2>},
    {"qvsc_fs_ReadDoubleWord", 1, kHandle, ReadNumber<4>},
    {"qvsc_fs_ReadInt32", 1, kHandle, ReadNumber<4>},
    {"qvsc_fs_Readln", 1, kHandle, Readln},
    {"qvsc_fs_Writeln", 2, "\"FileHandle : variant\", \"Value : string\"", Writeln},
    {"qvsc_fs_Eof", 1, kHandle, Eof},
    {"qvsc_fs_Size", 1, kHandle, Size},
    {"qvsc_fs_Position", 1, kHandle, Position},
    {"qvsc_fs_Seek", 3, "\"FileHandle : variant\", \"Offset : Int64\",  \"Origin : integer\"", Seek},
    {"qvsc_fs_SetSize", 2, "\"FileHandle : variant\", \"NewSize : Int64\"", SetSize},
};

}  // namespace

void RegisterFileStreamBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kFileStreamBuiltins);
}

}  // namespace qvs
