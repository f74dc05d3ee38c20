/*
 * Writes an expression as bytes and reads it back. Emitting appends to one buffer; variables and
 * built-ins go into side tables, with a 4-byte index left in the bytes. Reading advances a
 * separate position that appending leaves alone. Every change to the bytes drops both prepared
 * forms, so the next preparation starts from the current bytes, and reads that run past the end
 * throw ByteCodeError.
 */
#include "scriptrunner/block/vm/byte_code_stream.h"

#include <bit>
#include <cstring>

namespace qvs {
namespace {

// Numbers are copied as they lie in memory: EmitInt32(1) must give the bytes 1, 0, 0, 0.
static_assert(std::endian::native == std::endian::little, "byte code is written little-endian");

}  // namespace

void TByteCodeStream::Clear() {
  Invalidate();
  bytes_.clear();
  position_ = 0;
  vars_.clear();
  funcs_.clear();
}

// The size itself is a valid position, the one where AtEnd() holds.
void TByteCodeStream::SetPosition(std::size_t position) {
  if (position > bytes_.size()) {
    throw ByteCodeError("byte code position " + std::to_string(position) + " is past the end");
  }
  position_ = position;
}

void TByteCodeStream::Append(const void* data, std::size_t size) {
  Invalidate();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + size);
}

void TByteCodeStream::EndInsideOperand() {
  throw ByteCodeError("byte code ends inside an operand");
}

TVar* TByteCodeStream::UnknownVariable() {
  throw ByteCodeError("byte code refers to an unknown variable");
}

void TByteCodeStream::EmitVarRef(TVar* var) {
  std::int32_t index = 0;
  // The index is taken after the push, so the first variable gets 1 and 0 stays free for null. A
  // variable used twice gets two entries.
  if (var != nullptr) {
    vars_.push_back(var);
    index = static_cast<std::int32_t>(vars_.size());
  }
  EmitInt32(index);
}

void TByteCodeStream::EmitFuncRef(const TBlockFunc* func) {
  funcs_.push_back(func);
  EmitInt32(static_cast<std::int32_t>(funcs_.size()));
}

void TByteCodeStream::EmitString(std::string_view text) {
  EmitInt32(static_cast<std::int32_t>(text.size()));
  Append(text.data(), text.size());
}

void TByteCodeStream::EmitFloat(double value) {
  Append(&value, sizeof value);
}

void TByteCodeStream::EmitLargeInt(std::int64_t value) {
  Append(&value, sizeof value);
}

void TByteCodeStream::EmitInt32(std::int32_t value) {
  Append(&value, sizeof value);
}

void TByteCodeStream::EmitDecimal(base::Decimal value) {
  EmitLargeInt(value.Mantissa());
  EmitByte(static_cast<std::uint8_t>(value.Scale()));
}

void TByteCodeStream::EmitOperator(OperatorCode op) {
  EmitOpcode(Opcode::kOperator);
  EmitByte(static_cast<std::uint8_t>(op));
}

void TByteCodeStream::EmitIntegerOperator(OperatorCode op) {
  const Opcode form = IntegerFormOf(op);
  EmitOpcode(form);
  // Only the comparison form is shared by several operators; the other forms imply theirs, and the
  // preparer reads no byte after them.
  if (form == Opcode::kIntegerCompare) {
    EmitByte(static_cast<std::uint8_t>(op));
  }
}

std::size_t TByteCodeStream::BeginInList(bool negated) {
  EmitOperator(negated ? OperatorCode::kNotIn : OperatorCode::kIn);
  const std::size_t placeholder = Size();
  EmitInt32(0);
  return placeholder;
}

void TByteCodeStream::EndInList(std::size_t placeholder) {
  EmitOpcode(Opcode::kEnd);
  // The offset is taken after kEnd is written, so it points just past the list. With the operator
  // at 10, the placeholder is at 12; one INTEGER item fills 16 to 20, kEnd is 21 and the offset
  // 22.
  PatchInt32(placeholder, static_cast<std::int32_t>(Size()));
}

void TByteCodeStream::PatchInt32(std::size_t at, std::int32_t value) {
  if (at + sizeof value > bytes_.size()) {
    throw ByteCodeError("byte code placeholder is past the end");
  }
  std::memcpy(bytes_.data() + at, &value, sizeof value);
  Invalidate();
}

void TByteCodeStream::Truncate(std::size_t size) {
  Invalidate();
  if (size < bytes_.size()) {
    bytes_.resize(size);
  }
  // The read position may not stay beyond the shortened buffer. The reference tables keep their
  // entries, so indexes still in the bytes remain valid.
  position_ = std::min(position_, bytes_.size());
}

std::int64_t TByteCodeStream::ReadInt64() {
  std::int64_t value = 0;
  Read(&value, sizeof value);
  return value;
}

base::Decimal TByteCodeStream::ReadDecimal() {
  const std::int64_t mantissa = ReadInt64();
  const int scale = ReadByte();
  if (scale > base::Decimal::kMaxScale) {
    throw ByteCodeError("decimal scale " + std::to_string(scale) + " is out of range");
  }
  return base::Decimal(mantissa, scale);
}

double TByteCodeStream::ReadFloat() {
  double value = 0;
  Read(&value, sizeof value);
  return value;
}

std::string TByteCodeStream::ReadString() {
  const std::int32_t length = ReadInt32();
  if (length < 0) {
    throw ByteCodeError("byte code string has a negative length");
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  Read(text.data(), text.size());
  return text;
}

const TBlockFunc* TByteCodeStream::ReadFuncRef() {
  const std::int32_t index = ReadInt32();
  // Unlike a variable reference, index 0 is an error here, and so is a null entry, because the
  // preparer dereferences the result at once.
  if (index <= 0 || static_cast<std::size_t>(index) > funcs_.size() ||
      funcs_[static_cast<std::size_t>(index) - 1] == nullptr) {
    throw ByteCodeError("byte code refers to an unknown function");
  }
  return funcs_[static_cast<std::size_t>(index) - 1];
}

}  // namespace qvs
