// The data type clause of a column, a domain or a parameter.
#include "base/text/ascii_case.h"
#include "dbcomparer/model/column.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/parser/clause_readers.h"
#include "fb/field_type_codes.h"

namespace dbc {
namespace {

// The comparer's type code, the catalog's, and the byte length of the storage.
struct TypeCodes {
  int field_type;
  fb::FieldTypeCode raw_type;
  // In bytes. The character types pass 0 here, because ReadCharLength fills the length in
  // afterwards.
  int length;
};

using enum fb::FieldTypeCode;

// Precision and Scale are always cleared, so a caller that has already read them must save them
// and put them back. SubType, CharLength and the charset fields keep their values.
void SetType(TFldData& column, TypeCodes codes) {
  column.FieldType = codes.field_type;
  column.RawFieldType = codes.raw_type;
  column.FieldLength = codes.length;
  column.Precision = 0;
  column.Scale = 0;
}

// The storage the server picks for an exact number of this precision.
TypeCodes ExactStorage(int field_type, int precision, int dialect, bool is_decimal) {
  // Tested first because it overrides the size steps below: a precision of 12 gives an 8-byte
  // kDouble in dialect 1 and an 8-byte kBigint in the others.
  if (dialect == 1 && precision > 9) {
    return {field_type, kDouble, 8};  // dialect 1 keeps wide exact numbers as doubles
  }
  // Only NUMERIC gets the two-byte storage. NUMERIC(4) becomes kSmallint, while DECIMAL(4) falls
  // through to the next step and becomes kInteger.
  if (precision < 5 && !is_decimal) {
    return {field_type, kSmallint, 2};
  }
  if (precision < 10) {
    return {field_type, kInteger, 4};
  }
  // Precisions 10 to 18 end here; from 19 on the number takes the 16 bytes below.
  if (precision < 19) {
    return {field_type, kBigint, 8};
  }
  return {field_type, kInt128, 16};
}

}  // namespace

// A built-in type with its sizes, TYPE OF or a domain, then COMPUTED BY, array bounds and CHARACTER
// SET. Each step reads its words or leaves the tokens as they are when the type is not of its kind.
class TIbParser::DataTypeClause : ClauseReader {
 public:
  DataTypeClause(TIbParser& parser, TFldData& column) : ClauseReader(parser), column_(column) {}
  // Reads the clause into the column; false, reported, when no type stands there.
  bool Read();

 private:
  // The bool readers answer whether the type was theirs. One that returns false must not have
  // moved past a token, since Read then offers the same token to the next reader.
  bool ReadNumeric();
  bool ReadTemporal();
  bool ReadCharacter();
  bool ReadBooleanOrBlob();
  bool ReadTypeReference();
  void ReadPrecision();
  void ReadCharLength();
  void ReadArrayDims();
  void ReadBlobDetails();
  void ReadTypeOfColumn();

  // Borrowed from the caller and filled in place, so a clause that fails halfway leaves what it
  // has already written.
  TFldData& column_;
};

// Leaves the pair in column_.Precision and column_.Scale. Without parentheses the result is 9 and
// 0, so a plain NUMERIC gets kInteger from ExactStorage; with (12) alone the scale stays 0.
void TIbParser::DataTypeClause::ReadPrecision() {
  column_.Precision = 9;
  column_.Scale = 0;
  if (Kind() != tok::kOpenParen) {
    return;
  }
  Next();
  // Expect only checks the current token and does not step past it, which is why Next follows in
  // either case. A wrong token is skipped and the default stays.
  if (Expect(tok::kInteger)) {
    column_.Precision = static_cast<int>(Token().IntValue);
  }
  Next();
  if (Kind() == tok::kComma) {
    Next();
    if (Expect(tok::kInteger)) {
      column_.Scale = static_cast<int>(Token().IntValue);
    }
    Next();
  }
  ExpectAndNext(tok::kCloseParen);
}

// Must run after SetType, whose length would otherwise overwrite FieldLength. CharLength counts
// characters and FieldLength bytes, and both are 1 when no length is given.
void TIbParser::DataTypeClause::ReadCharLength() {
  column_.FieldLength = 1;
  column_.CharLength = 1;
  if (Kind() != tok::kOpenParen) {
    return;
  }
  Next();
  if (Expect(tok::kInteger)) {
    column_.CharLength = static_cast<int>(Token().IntValue);
    column_.FieldLength = column_.CharLength;
    const std::string charset = base::AsciiUpper(p_.ServerOptions.DBCharSet());
    // Bytes are reserved for the widest character of the database's charset: VARCHAR(10) has
    // CharLength 10 and FieldLength 40 under UTF8, 30 under UNICODE_FSS and 10 under other
    // charsets.
    if (charset == "UTF8") {
      column_.FieldLength = 4 * column_.CharLength;
    } else if (charset == "UNICODE_FSS") {
      column_.FieldLength = 3 * column_.CharLength;
    }
  }
  Next();
  ExpectAndNext(tok::kCloseParen);
}

// Entered with the opening bracket as the current token. Each dimension is appended as a (low,
// high) pair, so [2,0:3] gives (1,2) and (0,3).
void TIbParser::DataTypeClause::ReadArrayDims() {
  Next();  // [
  // The check for the statement's end keeps a list with no closing bracket from running on into
  // the next statement.
  while (!p_.AtStatementEnd()) {
    const bool negative_low = Kind() == tok::kMinus;
    if (negative_low) {
      Next();
    }
    int low = Expect(tok::kInteger) ? static_cast<int>(Token().IntValue) : 0;
    low = negative_low ? -low : low;
    Next();
    // A single bound is the upper one: [5] is [1:5].
    int high = low;
    low = 1;
    if (Kind() == tok::kColon) {
      // The number read first was parked in high as if it were a single bound; the colon shows
      // that it was the lower one. For [-2:2] low goes from -2 to 1 and back to -2, then high
      // becomes 2.
      low = high;
      Next();
      const bool negative = Kind() == tok::kMinus;
      if (negative) {
        Next();
      }
      high = Expect(tok::kInteger) ? static_cast<int>(Token().IntValue) : 0;
      high = negative ? -high : high;
      Next();
    }
    column_.ArrayDims.emplace_back(low, high);
    if (Kind() != tok::kComma) {
      break;
    }
    Next();
  }
  ExpectAndNext(tok::kCloseBracket);
}

// The built-in readers come first and the domain name last, because ReadTypeReference takes any
// identifier. The later steps are optional and are tried in this fixed order.
bool TIbParser::DataTypeClause::Read() {
  bool computed = false;
  if (!ReadNumeric() && !ReadTemporal() && !ReadCharacter() && !ReadBooleanOrBlob()) {
    // A column may have no type at all, only its expression. The flag records that the body has
    // been read, so the check below doesn't read a second one.
    if (IsWord("COMPUTED")) {
      computed = true;
      ReadBody(column_, Token().End);
    } else if (!ReadTypeReference()) {
      return false;
    }
  }
  if (!computed && IsWord("COMPUTED")) {
    ReadBody(column_, Token().End);
  }
  if (Kind() == tok::kOpenBracket) {
    ReadArrayDims();
  }
  if (IsWord("CHARACTER")) {
    Next();
    ExpectWord("SET");
    Next();
    column_.CharsetName = Token().Text;
    // A charset equal to the database default is stored as an empty name. The comparison ignores
    // ASCII case, so utf8 and UTF8 count as the same.
    if (base::AsciiSameText(column_.CharsetName, p_.ServerOptions.DBCharSet())) {
      column_.CharsetName.clear();
    }
    Next();
  }
  return true;
}

// SMALLINT to DECFLOAT.
bool TIbParser::DataTypeClause::ReadNumeric() {
  const int dialect = p_.ServerOptions.SQLDialect;
  if (IsWord("SMALLINT")) {
    // The ftype constants are the comparer's codes, and the unqualified ones come from
    // fb::FieldTypeCode. The names look alike but the order in TypeCodes matters.
    SetType(column_, {ftype::kSmallint, kSmallint, 2});
    Next();
  } else if (IsWord("INTEGER") || IsWord("INT")) {
    SetType(column_, {ftype::kInteger, kInteger, 4});
    Next();
  } else if (IsWord("BIGINT")) {
    SetType(column_, {ftype::kBigint, kBigint, 8});
    Next();
  } else if (IsWord("FLOAT")) {
    SetType(column_, {ftype::kFloat, kFloat, 4});
    Next();
  } else if (IsWord("REAL")) {
    // REAL keeps a comparer code of its own, although its catalog code and size are those of
    // FLOAT.
    SetType(column_, {ftype::kReal, kFloat, 4});
    Next();
  } else if (IsWord("DOUBLE")) {
    SetType(column_, {ftype::kDoublePrecision, kDouble, 8});
    Next();
    ExpectWord("PRECISION");
    Next();
  } else if (IsWord("NUMERIC") || IsWord("DECIMAL") || IsWord("DEC")) {
    // Has to be asked before Next, while the type word is still the current token.
    const bool is_decimal = !IsWord("NUMERIC");
    const int field_type = is_decimal ? ftype::kDecimal : ftype::kNumeric;
    Next();
    ReadPrecision();
    // Copied out because SetType resets both fields to 0; they are written back after it.
    const int precision = column_.Precision;
    const int scale = column_.Scale;
    SetType(column_, ExactStorage(field_type, precision, dialect, is_decimal));
    column_.Precision = precision;
    column_.Scale = scale;
    // Needs the RawFieldType just set by SetType. NUMERIC(15,2) gets 1 and DECIMAL(15,2) gets 2 in
    // dialect 3, but in dialect 1 both are stored as kDouble and get 0.
    column_.SubType = dialect == 1 && column_.RawFieldType == kDouble ? 0 : (is_decimal ? 2 : 1);
  } else if (IsIdentWord("DECFLOAT") && !Token().Quoted) {
    SetType(column_, {ftype::kDecFloat34, kDecFloat34, 16});
    Next();
    if (Kind() == tok::kOpenParen) {
      Next();
      // Only 16 switches to the 8-byte form; another number keeps the 34-digit type set above.
      if (Kind() == tok::kInteger && Token().IntValue == 16) {
        SetType(column_, {ftype::kDecFloat16, kDecFloat16, 8});
      }
      Next();
      ExpectAndNext(tok::kCloseParen);
    }
  } else {
    return false;
  }
  return true;
}

// DATE, TIME and TIMESTAMP, with or without a time zone; dialect 1 names TIMESTAMP DATE.
bool TIbParser::DataTypeClause::ReadTemporal() {
  const int dialect = p_.ServerOptions.SQLDialect;
  if (IsWord("DATE")) {
    SetType(column_,
            dialect == 1 ? TypeCodes{ftype::kTimestamp, kTimestamp, 8} : TypeCodes{ftype::kDate, kDate, 4});
    Next();
  } else if (IsWord("TIME") || IsWord("TIMESTAMP")) {
    const bool time = IsWord("TIME");
    SetType(column_, time ? TypeCodes{ftype::kTime, kTime, 4} : TypeCodes{ftype::kTimestamp, kTimestamp, 8});
    Next();
    // WITHOUT TIME ZONE is read but changes nothing. WITH replaces the codes set above, and the
    // length grows from 4 to 8 bytes for TIME and from 8 to 12 for TIMESTAMP.
    if (IsWord("WITH") || IsWord("WITHOUT")) {
      const bool with = IsWord("WITH");
      Next();  // TIME
      Next();  // ZONE
      Next();
      if (with) {
        SetType(column_, time ? TypeCodes{ftype::kTimeTz, kTimeTz, 8}
                              : TypeCodes{ftype::kTimestampTz, kTimestampTz, 12});
      }
    }
  } else {
    return false;
  }
  return true;
}

// CHAR, VARCHAR, NCHAR, CSTRING, BINARY and VARBINARY with their lengths.
bool TIbParser::DataTypeClause::ReadCharacter() {
  // Expects the type word to be consumed already, since ReadCharLength looks for the parenthesis
  // at the current token.
  const auto character = [&](TypeCodes codes) {
    SetType(column_, codes);
    column_.CharsetId = p_.ServerOptions.CharsetID();
    column_.CollationId = 0;
    ReadCharLength();
  };
  if (IsWord("CHAR") || IsWord("CHARACTER") || IsWord("NCHAR")) {
    const bool national = IsWord("NCHAR");
    Next();
    const bool varying = IsWord("VARYING");
    if (varying) {
      Next();
    }
    character(varying ? TypeCodes{ftype::kVarchar, kVarchar, 0} : TypeCodes{ftype::kChar, kChar, 0});
    if (national) {
      // Set before Read reaches its CHARACTER SET step, so a charset written out after the length
      // replaces this name.
      column_.CharsetName = "ISO8859_1";
    }
  } else if (IsWord("VARCHAR")) {
    Next();
    character({ftype::kVarchar, kVarchar, 0});
  } else if (IsWord("CSTRING")) {
    Next();
    SetType(column_, {ftype::kCString, kCstring, 0});
    ReadCharLength();
  } else if ((IsIdentWord("BINARY") || IsIdentWord("VARBINARY")) && !Token().Quoted) {
    bool varying = IsIdentWord("VARBINARY");
    Next();
    if (!varying && IsWord("VARYING")) {
      varying = true;
      Next();
    }
    SetType(column_, varying ? TypeCodes{ftype::kVarchar, kVarchar, 0} : TypeCodes{ftype::kChar, kChar, 0});
    column_.SubType = 1;
    column_.CharsetId = 1;
    column_.CollationId = 0;
    ReadCharLength();
  } else {
    return false;
  }
  return true;
}

bool TIbParser::DataTypeClause::ReadBooleanOrBlob() {
  if (IsWord("BOOLEAN")) {
    SetType(column_, {ftype::kBoolean, kBoolean, 1});
    Next();
  } else if (IsWord("BLOB")) {
    SetType(column_, {ftype::kBlob, kBlob, 8});
    // The segment size when the clause gives none; ReadBlobDetails overwrites it. FieldLength
    // stays 8 whatever the segment size is.
    column_.SegmentSize = 80;
    Next();
    ReadBlobDetails();
  } else {
    return false;
  }
  return true;
}

// TYPE OF a domain or a column, or a domain's name; an error when the type is none of these.
bool TIbParser::DataTypeClause::ReadTypeReference() {
  if (IsIdentWord("TYPE") && !Token().Quoted) {
    Next();
    ExpectWord("OF");
    Next();
    column_.TypeOf = true;
    if (IsWord("COLUMN")) {
      Next();
      ReadTypeOfColumn();
    } else {
      // Only the kind and the domain's name are recorded. The domain is not looked up here, so the
      // sizes are not filled in.
      column_.FieldType = ftype::kDomainType;
      column_.DomainName = ReadName();
    }
  } else if (Kind() == tok::kIdent || Kind() == tok::kString) {
    column_.FieldType = ftype::kDomainType;
    column_.DomainName = Kind() == tok::kString ? Token().Literal : Token().Text;
    Next();
  } else {
    Expect(tok::kIdent);
    return false;
  }
  return true;
}

void TIbParser::DataTypeClause::ReadBlobDetails() {
  // The short form, as in BLOB(512,-3) with SegmentSize 512 and SubType -3. It returns at once, so
  // the word form is not read after it.
  if (Kind() == tok::kOpenParen) {
    Next();
    if (Expect(tok::kInteger)) {
      column_.SegmentSize = static_cast<int>(Token().IntValue);
    }
    Next();
    if (Kind() == tok::kComma) {
      Next();
      const bool negative = Kind() == tok::kMinus;
      if (negative) {
        Next();
      }
      column_.SubType = static_cast<int>(negative ? -Token().IntValue : Token().IntValue);
      Next();
    }
    ExpectAndNext(tok::kCloseParen);
    return;
  }
  // The loop lets SUB_TYPE and SEGMENT SIZE come in either order; if one is repeated, the last
  // value wins.
  while (IsWord("SUB_TYPE") || IsWord("SEGMENT")) {
    if (IsWord("SUB_TYPE")) {
      Next();
      const bool negative = Kind() == tok::kMinus;
      if (Kind() == tok::kMinus || Kind() == tok::kPlus) {
        Next();
      }
      if (Kind() == tok::kInteger) {
        column_.SubType = static_cast<int>(negative ? -Token().IntValue : Token().IntValue);
      } else if (IsIdentWord("BINARY")) {
        column_.SubType = 0;
      } else if (IsIdentWord("TEXT")) {
        column_.SubType = 1;
      } else if (IsIdentWord("BLR")) {
        column_.SubType = 2;
      } else {
        p_.Error("Unknown blob-subtype.");
      }
      Next();
    } else {
      Next();
      ExpectWord("SIZE");
      Next();
      if (Expect(tok::kInteger)) {
        column_.SegmentSize = static_cast<int>(Token().IntValue);
      }
      Next();
    }
  }
}

void TIbParser::DataTypeClause::ReadTypeOfColumn() {
  const std::string relation = ReadName();
  ExpectAndNext(tok::kDot);
  const std::string source_column = ReadName();
  // Both names are stored before any lookup, so they are kept even when the source column cannot
  // be found.
  column_.TypeOfRelation = relation;
  column_.TypeOfColumn = source_column;
  if (column_.ParentObject == nullptr) {
    p_.Error("Ooops!");
    return;
  }
  if (objects_ == nullptr) {
    return;
  }
  AddDependency(column_.ParentObject, objects_->FindObjectOfKinds(relation, ObjKind::Table, ObjKind::View));
  // The type is copied as it stands now, so the source table must have been read earlier, and
  // later changes to its column don't reach this one.
  if (const TFldData* const source = objects_->FindTableColumn(relation, source_column)) {
    column_.DomainName = source->DomainName;
    column_.FieldType = source->FieldType;
    column_.RawFieldType = source->RawFieldType;
    column_.FieldLength = source->FieldLength;
    column_.CharLength = source->CharLength;
    column_.Precision = source->Precision;
    column_.Scale = source->Scale;
  }
}

void TIbParser::ColumnClause::ReadDataType(TFldData& column, bool is_domain) {
  // Attributes are read only after a valid type; on failure the error has been reported and the
  // column is left as it is.
  if (DataTypeClause(p_, column).Read()) {
    ReadAttributes(column, is_domain, nullptr);
  }
}

}  // namespace dbc
