/*
 * Checks the functions that turn Firebird's numeric metadata codes into SQL text: column types,
 * trigger types, collation attributes and server versions. The tests are mostly tables of codes
 * and expected texts; trigger codes are also decoded and encoded again, which must give back the
 * same number.
 */
#include <gtest/gtest.h>

#include "scriptrunner/toolbox/fb_types.h"

namespace {

TEST(FbTypes, TypeTexts) {
  struct Case {
    int type, sub_type, length, scale, segment, char_length, precision, dialect;
    // Without sizes only the bare name is left, as in "NUMERIC" or "BLOB".
    bool with_size;
    // The server decides between names for one code: type 37 with sub type 1 is VARBINARY for
    // kFB40 but VARCHAR for kFB30.
    qvs::ServerCode server;
    const char* expected;
  };
  // Scale is stored negative, so -2 means two decimals. A precision of 0 falls back to the largest
  // for the storage size: 8 bytes give NUMERIC(18,2), 2 bytes NUMERIC(4,1), while a precision of
  // 15 gives DECIMAL(15,4). Dialect matters too: type 35 is TIMESTAMP in dialect 3 and DATE in
  // dialect 1. An unknown type code gives an empty text.
  const Case cases[] = {
      {16, 0, 8, -2, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "NUMERIC(18,2)"},
      {16, 0, 8, 0, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "BIGINT"},
      {16, 2, 8, -4, 0, 0, 15, 3, true, qvs::ServerCode::kNone, "DECIMAL(15,4)"},
      {16, 5, 8, -2, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "__MONEY(2)"},
      {16, 1, 8, -2, 0, 0, 0, 3, false, qvs::ServerCode::kNone, "NUMERIC"},
      {7, 0, 2, 0, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "SMALLINT"},
      {7, 1, 2, -1, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "NUMERIC(4,1)"},
      {8, 2, 4, 0, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "DECIMAL(9,0)"},
      {27, 0, 8, 0, 0, 0, 0, 1, true, qvs::ServerCode::kNone, "DOUBLE PRECISION"},
      {27, 0, 8, -20, 0, 0, 0, 1, true, qvs::ServerCode::kNone,
       "NUMERIC(15,15)"},                                                        // dialect 1 caps the scale
      {37, 0, 40, 0, 0, 10, 0, 3, true, qvs::ServerCode::kNone, "VARCHAR(10)"},  // characters, not bytes
      {14, 0, 5, 0, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "CHAR(5)"},
      {37, 1, 16, 0, 0, 16, 0, 3, true, qvs::ServerCode::kFB40, "VARBINARY(16)"},
      {37, 1, 16, 0, 0, 16, 0, 3, true, qvs::ServerCode::kFB30, "VARCHAR(16)"},
      {261, 1, 8, 0, 80, 0, 0, 3, true, qvs::ServerCode::kNone, "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
      {261, 0, 8, 0, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "BLOB SUB_TYPE 0"},
      {261, 1, 8, 0, 80, 0, 0, 3, false, qvs::ServerCode::kNone, "BLOB"},
      {35, 0, 8, 0, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "TIMESTAMP"},
      {35, 0, 8, 0, 0, 0, 0, 1, true, qvs::ServerCode::kNone, "DATE"},
      {26, 0, 16, 0, 0, 0, 0, 3, true, qvs::ServerCode::kFB40, "INT128"},
      {26, 1, 16, -3, 0, 0, 0, 3, true, qvs::ServerCode::kFB40, "NUMERIC(38,3)"},
      {24, 0, 8, 0, 0, 0, 0, 3, true, qvs::ServerCode::kFB40, "DECFLOAT(16)"},
      {23, 0, 1, 0, 0, 0, 0, 3, true, qvs::ServerCode::kNone, "BOOLEAN"},
      {29, 0, 12, 0, 0, 0, 0, 3, true, qvs::ServerCode::kFB40, "TIMESTAMP WITH TIME ZONE"},
      {9, 0, 8, 0, 0, 0, 0, 3, true, qvs::ServerCode::kNone, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvs::IBTypeToStr(c.type, c.sub_type, c.length, c.scale, c.segment, c.char_length, c.precision,
                               c.dialect, c.with_size, c.server),
              c.expected)
        << c.expected;
  }
  EXPECT_EQ(qvs::SQLTypeToFieldType(448), 37);
  EXPECT_EQ(qvs::SQLTypeToFieldType(32764), 23);
  EXPECT_EQ(qvs::SQLTypeToFieldType(449), 0);  // the null bit is the caller's to remove
}

TEST(FbTypes, TriggerTypes) {
  struct Case {
    std::int64_t type;
    const char* text;
  };
  // For table triggers, add one to the code: bit 0 is then AFTER, and each pair of bits above it
  // is an action, 1 insert, 2 update, 3 delete. 27 + 1 = 28 is binary 11100, so BEFORE, update,
  // delete. DDL codes have 16384 set, bit 0 for AFTER and one bit for each event. The two ANY
  // codes set every bit from 1 to 62 except 13.
  const Case cases[] = {
      {1, "BEFORE INSERT"},
      {6, "AFTER DELETE"},
      {17, "BEFORE INSERT OR UPDATE"},
      {26, "AFTER INSERT OR DELETE"},
      {27, "BEFORE UPDATE OR DELETE"},
      {113, "BEFORE INSERT OR UPDATE OR DELETE"},
      {114, "AFTER INSERT OR UPDATE OR DELETE"},
      {8192, "ON CONNECT"},
      {8196, "ON TRANSACTION ROLLBACK"},
      {16384 | (1 << 1), "BEFORE CREATE TABLE"},
      {16384 | (std::int64_t{1} << 16) | (std::int64_t{1} << 47) | 1,
       "AFTER CREATE EXCEPTION OR DROP MAPPING"},
      {0x7FFFFFFFFFFFDFFE, "BEFORE ANY DDL STATEMENT"},
      {0x7FFFFFFFFFFFDFFF, "AFTER ANY DDL STATEMENT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvs::IBTriggerTypeToStr(false, c.type), c.text) << c.type;
    // Decoding must lose nothing, or writing a trigger back would change when it fires.
    EXPECT_EQ(qvs::EncodeTriggerType(qvs::DecodeTriggerType(c.type)), c.type) << c.type;
  }
  // The flag leaves out the BEFORE or AFTER.
  EXPECT_EQ(qvs::IBTriggerTypeToStr(true, 113), "INSERT OR UPDATE OR DELETE");

  const qvs::TriggerType dml = qvs::DecodeTriggerType(27);
  EXPECT_EQ(dml.kind, qvs::TriggerKind::kDml);
  EXPECT_FALSE(dml.after);
  EXPECT_EQ(dml.actions, qvs::kTriggerUpdate | qvs::kTriggerDelete);

  qvs::TriggerType ddl;
  ddl.kind = qvs::TriggerKind::kDdl;
  ddl.after = true;
  // Event numbers are also bit positions in the code, so these set bits 4 and 45.
  ddl.ddl_events.set(4).set(45);
  const std::int64_t encoded = qvs::EncodeTriggerType(ddl);
  EXPECT_EQ(qvs::DDLTriggerEventsToStr(encoded), "CREATE PROCEDURE OR CREATE MAPPING");
  EXPECT_EQ(qvs::DecodeTriggerType(encoded).ddl_events, ddl.ddl_events);
  // Database events count from one: 8194 - 8192 = 2 gives event 3.
  EXPECT_EQ(qvs::DecodeTriggerType(8194).database_event, 3);
  // A table trigger's code has no DDL events, so the text is empty.
  EXPECT_EQ(qvs::DDLTriggerEventsToStr(113), "");
  // Number 13 is a gap in the event list and has no name.
  EXPECT_EQ(qvs::DDLEventName(13), "");
  EXPECT_EQ(qvs::DDLEventName(39), "ALTER CHARACTER SET");
}

TEST(FbTypes, SmallTexts) {
  EXPECT_EQ(qvs::SQLSecurityToStr(1), "SQL SECURITY INVOKER");
  EXPECT_EQ(qvs::SQLSecurityToStr(2), "SQL SECURITY DEFINER");
  EXPECT_EQ(qvs::SQLSecurityToStr(0), "");
  // A bit that is not set still gets a line, with the opposite wording: 1 | 4 sets padding and
  // accent, so the case line reads SENSITIVE.
  EXPECT_EQ(qvs::CollationAttributesToStr(1 | 4), "PAD SPACE\r\nCASE SENSITIVE\r\nACCENT INSENSITIVE");
  EXPECT_EQ(qvs::CollationAttributesToStr(2), "NO PAD\r\nCASE INSENSITIVE\r\nACCENT SENSITIVE");
  // COLL-VERSION and the entry without an equals sign are dropped; the others are trimmed and
  // joined again with "; ".
  EXPECT_EQ(
      qvs::FilterCollationSpecificAttributes(" locale=uk_UA ; COLL-VERSION=58.0; noequals;numeric-sort=1 "),
      "locale=uk_UA; numeric-sort=1");
  EXPECT_EQ(qvs::FilterCollationSpecificAttributes("  "), "");

  // Blanks around the text and letter case are ignored. Other words give no value rather than
  // false.
  const std::pair<const char*, std::optional<bool>> bools[] = {{" true ", true},      {"1", true},
                                                               {"False", false},      {"0", false},
                                                               {"yes", std::nullopt}, {"", std::nullopt}};
  for (const auto& [text, expected] : bools) {
    EXPECT_EQ(qvs::StrToBoolVariant(text), expected) << text;
  }
  // Unset, false and true become 0, 1 and 2, so a missing value stays distinct from false.
  EXPECT_EQ(qvs::VarToTriBool(std::nullopt), 0);
  EXPECT_EQ(qvs::VarToTriBool(false), 1);
  EXPECT_EQ(qvs::VarToTriBool(true), 2);

  const base::StringList& names = qvs::ServerVersionNames();
  ASSERT_EQ(names.Count(), 17);
  EXPECT_EQ(names[6], "Firebird 3.0");
  // The server code travels as the entry's object, so callers need not rely on the position in the
  // list.
  EXPECT_EQ(names.Objects(6), static_cast<int>(qvs::ServerCode::kFB30));
  EXPECT_EQ(names.Objects(names.IndexOf("Yaffil 1.0")), static_cast<int>(qvs::ServerCode::kYA10));
}

}  // namespace
