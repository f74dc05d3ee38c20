// The SQL functions the block computes itself against the server, over a table of arguments on
// connections of several character sets: where the block gives a value it must be the server's,
// of the same kind; where the server refuses a call the block must hand it over; and what the
// block must compute (integers, and text it follows) it does compute.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text/utf8.h"
#include "base/time/date_serial.h"
#include "fb/fb.h"
#include "fb/statement_cache.h"
#include "scriptrunner/block/run/server_sql.h"
#include "scriptrunner/block/run/value_binding.h"
#include "scriptrunner/builtins/sql_functions.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Args = std::vector<Variant>;

// The server's value by the road the block sends what it leaves to the server.
struct ServerAnswer {
  std::optional<Variant> value;  // none: the server refused
  // The exception's text when there is no value, otherwise empty.
  std::string error;
};

// Asks the server for a function's value over one connection, whose character set is fixed when
// the oracle is made. A refusal comes back as an answer without a value, because for these tests
// it is a result to compare and not a failure.
class ServerOracle {
 public:
  ServerOracle(const testsupport::TempDatabase& db, const std::string& charset)
      : attachment_(db.Attach(charset)), transaction_(attachment_) {}

  int CharsetId() const { return attachment_.CharsetId(); }

  ServerAnswer Value(const TSqlFunction& function, const Args& args) {
    // A NULL goes as a NULL text, which the server takes for no position or length: there it is
    // a NULL INTEGER, as a variable of that type holds.
    Args typed = args;
    // Only the copy used to write the casts is changed. The 0 lends its INTEGER type to the SQL
    // text, while the NULL itself is still bound from args below. In SUBSTRING each argument after
    // the text is a place or length; in POSITION only the third is.
    for (std::size_t i = 0; i < typed.size(); ++i) {
      const bool place = (function.name == "SUBSTRING" && i > 0) || (function.name == "POSITION" && i > 1);
      if (place && typed[i].IsNull()) {
        typed[i] = Variant(std::int32_t{0});
      }
    }
    // RDB$DATABASE has exactly one row, so the call is computed once and one Fetch is enough. The
    // casts depend on the arguments, so calls of one function may have different SQL texts.
    const std::string sql =
        "SELECT " + CastValueMarkers(function.CallText(args.size()), typed) + " FROM RDB$DATABASE";
    try {
      fb::Statement& statement = statements_.Get(transaction_, sql);
      for (std::size_t i = 0; i < args.size(); ++i) {
        statement.SetParam(i, ToParameter(args[i]));
      }
      statement.Execute(transaction_);
      EXPECT_TRUE(statement.Fetch());
      // The column is turned into a Variant while the row is still open; only then is the
      // statement closed for its next use.
      Variant value = FromColumn(statement.Get(std::size_t{0}));
      statement.Close();
      return {std::move(value), {}};
    } catch (const std::runtime_error& error) {
      // The server's refusal, or a value the road to it cannot carry.
      return {std::nullopt, error.what()};
    }
  }

 private:
  // The order of these members matters: the transaction is started on the attachment, and
  // destruction runs backwards, so statements go first and the connection last.
  fb::Attachment attachment_;
  fb::Transaction transaction_;
  fb::StatementCache statements_{1024};
};

// Gives the type number, an "m" for a marked value and the text. The tests compare these strings,
// so an integer 5 and the text '5' count as different. NULL shows no type, so NULLs of different
// types are equal here.
std::string Shown(const Variant& value) {
  if (value.IsNull()) {
    return "NULL";
  }
  return std::to_string(static_cast<int>(value.Type())) + (value.IsMarked() ? "m:" : ":") + value.ToString();
}

// Used for failure messages only, so long arguments, such as the text of 8191 characters, are cut
// after 40 bytes.
std::string Shown(const Args& args) {
  std::string text;
  for (const Variant& arg : args) {
    const std::string shown = Shown(arg);
    text += (text.empty() ? "" : ", ") + (shown.size() > 40 ? shown.substr(0, 40) + "..." : shown);
  }
  return text;
}

// A marked value is an integer even where its type says string, so it is excluded. The limit is
// the longest UTF8 VARCHAR: 8191 characters of up to four bytes make 32764 bytes.
bool IsAsciiText(const Variant& value) {
  if (value.Type() != VarType::kString || value.IsMarked()) {
    return false;
  }
  const std::string& text = value.StringValue();
  return text.size() <= 8191 &&
         std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The mark is tested first because Type() alone does not show that a marked value is a 64-bit
// integer.
bool IsInteger(const Variant& value) {
  return value.IsMarked() || value.Type() == VarType::kSmallInt || value.Type() == VarType::kInteger ||
         value.Type() == VarType::kInt64;
}

// What the block must compute itself: integers, NULLs and ASCII text within a VARCHAR. The
// functions that choose among their values or read days, ASCII_CHAR beyond ASCII and REPLACE of
// integers leave some of those to the server.
bool MustBeLocal(const TSqlFunction& function, const Args& args) {
  // False here only allows a call to be left to the server; if the block does compute it, the
  // value is still compared. EXTRACT is matched by its beginning because each day part is a
  // function of its own, such as "EXTRACT YEAR".
  for (const std::string_view chooser : {"COALESCE", "IIF", "NULLIF", "ASCII_CHAR"}) {
    if (function.name == chooser || function.name.starts_with("EXTRACT")) {
      return false;
    }
  }
  // REPLACE sizes its result by its texts' types, an integer's its own.
  if (function.name == "REPLACE" && std::any_of(args.begin(), args.end(), IsInteger)) {
    return false;
  }
  // MOD, ABS and SIGN would first have to convert a text to a number, so text arguments may go to
  // the server there. LPAD('ab', 7) must be computed by the block, while UPPER(2.5) need not be.
  const bool text_function = function.name != "MOD" && function.name != "ABS" && function.name != "SIGN";
  return std::all_of(args.begin(), args.end(), [&](const Variant& arg) {
    return arg.IsNull() || IsInteger(arg) || (text_function && IsAsciiText(arg));
  });
}

// How often the block computed a function and how often it left it to the server. Without these
// counts a block that handed everything over would pass nearly unnoticed.
struct Tally {
  int local = 0;
  int server = 0;
};

// Compares the block's own functions with the server's, call by call, over one database per test.
// A test builds lists of arguments, opens an oracle for each character set and passes both to
// Check, which adds to tallies_. The counts run on across the character sets of a test and start
// anew with the next one.
class SqlFunctionsAgainstServer : public testing::Test {
 protected:
  // Runs every call of `cases` on `oracle`; counts who computed what by function.
  void Check(ServerOracle& oracle, const TSqlFunction& function, const std::vector<Args>& cases) {
    for (const Args& args : cases) {
      SCOPED_TRACE(std::string(function.name) + "(" + Shown(args) + ") on charset " +
                   std::to_string(oracle.CharsetId()));
      // The block gets the character set of the oracle's own connection; with another one the two
      // results would not be comparable.
      const std::optional<Variant> local = function.compute(args, oracle.CharsetId());
      const ServerAnswer server = oracle.Value(function, args);
      Tally& tally = tallies_[std::string(function.name)];
      if (!local) {
        ++tally.server;
        // Leaving a call to the server is wrong only if the server has a value and the arguments
        // are of the kinds the block must handle. When the server refuses, handing over is the
        // right answer.
        EXPECT_FALSE(server.value && MustBeLocal(function, args))
            << "left to the server: " << Shown(*server.value);
        continue;
      }
      ++tally.local;
      // A value where the server reports an error would hide that error from the script. The
      // assertion leaves Check, so the rest of this list is skipped while the test goes on with
      // its next list.
      ASSERT_TRUE(server.value) << "the block computed " << Shown(*local) << " where the server says "
                                << server.error;
      EXPECT_EQ(Shown(*local), Shown(*server.value));
    }
  }

  static const TSqlFunction& Function(std::string_view name) {
    const TSqlFunction* function = FindSqlFunction(name);
    EXPECT_NE(function, nullptr) << name;
    return *function;
  }

  testsupport::TempDatabase db_;
  std::map<std::string, Tally> tallies_;
};

// Holds zero, both signs and the ends of the 32-bit and 64-bit ranges, where negating or taking
// the absolute value overflows. 64-bit values appear both as a plain int64 and as LargeInt, which
// the block stores differently.
const Args& Integers() {
  static const Args values = {
      Variant(std::int32_t{0}),
      Variant(std::int32_t{1}),
      Variant(std::int32_t{-1}),
      Variant(std::int32_t{3}),
      Variant(std::int32_t{-7}),
      Variant(std::int32_t{10}),
      Variant(std::numeric_limits<std::int32_t>::max()),
      Variant(std::numeric_limits<std::int32_t>::min()),
      Variant(std::int16_t{-5}),
      Variant(std::int64_t{10000000000}),
      Variant::LargeInt(-10000000000),
      Variant::LargeInt(std::numeric_limits<std::int64_t>::max()),
      Variant::LargeInt(std::numeric_limits<std::int64_t>::min()),
      Variant::Null(),
  };
  return values;
}

// Kinds the block hands over: they cover the road there.
const Args& OtherKinds() {
  static const Args values = {Variant(2.5), Variant(base::Decimal(125, 2)), Variant(true)};
  return values;
}

// The signs @ [ ` { are the ASCII neighbours of A, Z, a and z, and must not change case. The
// letters after them have no simple one-to-one case pair or have a title form. The lengths 8191
// and 8192 lie on both sides of the limit in IsAsciiText, and the last text is not valid UTF-8.
Args Texts() {
  return {Variant(std::string()),
          Variant("a"),
          Variant("abc"),
          Variant("  ab c  "),
          Variant("ababcab"),
          Variant("AbZz@[`{"),
          Variant("абвҐґЁё"),
          Variant("straße ǆ ǅ ı İ µ ΣΑΣ ﬁ"),
          Variant(std::string(8191, 'x')),
          Variant(std::string(8192, 'x')),
          Variant("\xff\xfe a")};
}

Args Join(std::initializer_list<Args> parts) {
  Args all;
  for (const Args& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Each value becomes a call with one argument.
std::vector<Args> Singles(const Args& values) {
  std::vector<Args> cases;
  for (const Variant& value : values) {
    cases.push_back({value});
  }
  return cases;
}

// Every value of the first list with every one of the second, in argument order.
std::vector<Args> Pairs(const Args& first, const Args& second) {
  std::vector<Args> cases;
  for (const Variant& a : first) {
    for (const Variant& b : second) {
      cases.push_back({a, b});
    }
  }
  return cases;
}

// Extends each pair by every third value, so sizes multiply: 4 conditions with 16 and 16 values
// make 1024 calls, each a query to the server.
std::vector<Args> Triples(const Args& first, const Args& second, const Args& third) {
  std::vector<Args> cases;
  for (const Args& pair : Pairs(first, second)) {
    for (const Variant& c : third) {
      cases.push_back({pair[0], pair[1], c});
    }
  }
  return cases;
}

TEST_F(SqlFunctionsAgainstServer, IntegerFunctionsGiveTheServersValueAndType) {
  ServerOracle oracle(db_, "UTF8");
  const Args values = Join({Integers(), OtherKinds()});
  std::vector<Args> mod_cases;
  // 17 values make 289 pairs; one of them is checked against a fixed 0 and the other 288 go to the
  // server.
  for (const Args& pair : Pairs(values, values)) {
    // The server's engine dies of this one (a division trap); the block gives 0, as for INTEGERs.
    if (pair[0].IsMarked() && MarkedValue(pair[0]) == std::numeric_limits<std::int64_t>::min() &&
        IsInteger(pair[1]) && pair[1].ToInt64() == -1) {
      EXPECT_EQ(Shown(*Function("MOD").compute(pair, oracle.CharsetId())), Shown(Variant::LargeInt(0)));
      continue;
    }
    mod_cases.push_back(pair);
  }
  Check(oracle, Function("MOD"), mod_cases);
  Check(oracle, Function("ABS"), Singles(values));
  // Integers and NULL alone make 196 pairs for MOD and 14 calls for ABS. The lower bounds leave
  // room for calls the server refuses, such as 1 by 0.
  EXPECT_GT(tallies_["MOD"].local, 100);
  EXPECT_GT(tallies_["ABS"].local, 10);
}

TEST_F(SqlFunctionsAgainstServer, TextFunctionsFollowTheConnectionsCharacterSet) {
  const Args texts = Texts();
  const Args short_texts = {Variant(std::string()), Variant("b"), Variant("ab"), Variant("б"), Variant(" ")};
  // Places before the start, inside and past the end of the texts, one too large for 32 bits, and
  // NULL. SUBSTRING uses them both as start and as length.
  const Args places = {Variant(std::int32_t{-1}),      Variant(std::int32_t{0}), Variant(std::int32_t{1}),
                       Variant(std::int32_t{2}),       Variant(std::int32_t{4}), Variant(std::int32_t{5}),
                       Variant::LargeInt(10000000000), Variant::Null()};
  const Args haystacks = {Variant(std::string()), Variant("abcb"), Variant("бабб"), Variant("  ab  ab"),
                          Variant(std::int32_t{1212})};
  // One set without an encoding, one of several bytes and one of a single byte. The letter 'б' is
  // two bytes here, which UTF8 counts as one character and NONE as two.
  for (const char* charset : {"NONE", "UTF8", "WIN1251"}) {
    ServerOracle oracle(db_, charset);
    const Args singles = Join({texts, Integers(), OtherKinds()});
    for (const char* name : {"UPPER", "LOWER", "CHAR_LENGTH", "CHARACTER_LENGTH", "OCTET_LENGTH"}) {
      Check(oracle, Function(name), Singles(singles));
    }
    const TSqlFunction& substring = Function("SUBSTRING");
    Check(oracle, substring, Pairs(haystacks, places));
    Check(oracle, substring, Triples(haystacks, places, places));
    // With one argument spaces are trimmed; with two, the first is the text to remove and the
    // second the text it is removed from.
    for (const char* side : {"TRIM BOTH", "TRIM LEADING", "TRIM TRAILING"}) {
      Check(oracle, Function(side), Singles(haystacks));
      Check(oracle, Function(side), Pairs(short_texts, haystacks));
    }
    Check(oracle, Function("POSITION"), Pairs(short_texts, haystacks));
    Check(oracle, Function("POSITION"), Triples(short_texts, haystacks, places));
  }
  // Each function tried must have been computed by the block at least once, or the comparisons
  // above would have tested only the server.
  for (const auto& [name, tally] : tallies_) {
    EXPECT_GT(tally.local, 0) << name;
  }
}

TEST_F(SqlFunctionsAgainstServer, PaddingReplacingAndCuttingFollowTheCharacterSet) {
  const Args texts = {Variant(std::string()),
                      Variant("ab"),
                      Variant("бґa"),
                      Variant("  a "),
                      Variant(std::int32_t{-42}),
                      Variant(std::string(8000, 'x')),
                      Variant("\xff\xfe")};
  const Args fillers = {Variant(std::string()), Variant("0"), Variant("xyz"), Variant("ї"),
                        Variant(std::int32_t{7})};
  // Padding 'ab' on the left to 7 with 'xyz' needs five characters and gives 'xyzxyab', so the
  // filler is cut in its second round. Length 8191 is the most a UTF8 VARCHAR holds, and with the
  // text of 8000 characters it leaves 191 to fill.
  const Args lengths = {Variant(std::int32_t{-1}),
                        Variant(std::int32_t{0}),
                        Variant(std::int32_t{2}),
                        Variant(std::int32_t{7}),
                        Variant(std::int32_t{8191}),
                        Variant::LargeInt(10000000000),
                        Variant::Null()};
  const Args haystacks = {Variant(std::string()), Variant("abcabc"), Variant("баба"), Variant("aaa"),
                          Variant(std::int32_t{1212})};
  // 'aa' in the haystack 'aaa' could match at two overlapping places, so the search must go on
  // after a match and not inside it. The empty piece serves both as the text sought and as the
  // replacement.
  const Args pieces = {Variant(std::string()),    Variant("b"),   Variant("aa"), Variant("ба"),
                       Variant(std::int32_t{12}), Variant::Null()};
  for (const char* charset : {"NONE", "UTF8", "WIN1251"}) {
    ServerOracle oracle(db_, charset);
    for (const char* name : {"LPAD", "RPAD"}) {
      Check(oracle, Function(name), Pairs(texts, lengths));
      Check(oracle, Function(name), Triples(texts, lengths, fillers));
    }
    Check(oracle, Function("REPLACE"), Triples(haystacks, pieces, pieces));
    for (const char* name : {"LEFT", "RIGHT"}) {
      Check(oracle, Function(name), Pairs(Join({haystacks, texts}), lengths));
    }
    const Args singles = Join({Texts(), Integers(), OtherKinds()});
    for (const char* name : {"REVERSE", "ASCII_VAL", "ASCII_CHAR", "SIGN"}) {
      Check(oracle, Function(name), Singles(singles));
    }
    // 127 is the last ASCII code, 128 the first beyond it, and 256 no longer fits in a byte.
    Check(oracle, Function("ASCII_CHAR"),
          Singles({Variant(std::int32_t{1}), Variant(std::int32_t{65}), Variant(std::int32_t{127}),
                   Variant(std::int32_t{128}), Variant(std::int32_t{256})}));
  }
  for (const auto& [name, tally] : tallies_) {
    EXPECT_GT(tally.local, 0) << name;
  }
}

// COALESCE, IIF and NULLIF make one type of their values as the server does: a BIGINT among
// integers, a NULL variable's text among others.
TEST_F(SqlFunctionsAgainstServer, ChoosingFunctionsTypeTheirValueAsTheServerDoes) {
  ServerOracle oracle(db_, "UTF8");
  // 'a' and 'a  ' are there because SQL ignores trailing spaces when it compares, which decides
  // whether NULLIF gives NULL.
  const Args values = {Variant(std::int32_t{0}),
                       Variant(std::int32_t{5}),
                       Variant(std::int16_t{-2}),
                       Variant(std::int64_t{7}),
                       Variant::LargeInt(-10000000000),
                       Variant(std::string()),
                       Variant("a"),
                       Variant("a  "),
                       Variant("bcd"),
                       Variant("Ґ"),
                       Variant("\xff"),
                       Variant(true),
                       Variant(false),
                       Variant(2.5),
                       Variant(base::Decimal(125, 2)),
                       Variant::Null()};
  Check(oracle, Function("COALESCE"), Pairs(values, values));
  // With NULL in front the choice falls on the later values, which the pairs reach only when their
  // first value is NULL.
  Check(oracle, Function("COALESCE"), Triples({Variant::Null()}, values, values));
  Check(oracle, Function("NULLIF"), Pairs(values, values));
  // The conditions are true, false, NULL, which chooses the last value as false does, and an
  // integer, which is not a boolean.
  Check(oracle, Function("IIF"),
        Triples({Variant(true), Variant(false), Variant::Null(), Variant(std::int32_t{1})}, values, values));
  for (const char* name : {"COALESCE", "NULLIF", "IIF"}) {
    EXPECT_GT(tallies_[name].local, 20) << name;
  }
}

// The day parts of every day of a leap year and of the ends of the server's range, at times that
// round into the next day on the server's clock and that do not.
TEST_F(SqlFunctionsAgainstServer, DayPartsAreTheServers) {
  ServerOracle oracle(db_, "UTF8");
  std::vector<Args> days;
  for (int day = 0; day < 366; ++day) {
    const double serial = base::EncodeDate(2024, 1, 1) + day;
    // The server's clock counts ten-thousandths of a second, 864,000,000 to a day. A time 0.4 of a
    // unit before midnight rounds up into the next day, while one 0.6 before it stays in its own.
    for (const double time : {0.0, 0.5, 1 - 0.4 / 864'000'000, 1 - 0.6 / 864'000'000}) {
      days.push_back({Variant::Date(serial + time)});
    }
  }
  // Serials around zero and below it, then the first and last day the server knows. The last entry
  // rounds past the end of that range.
  for (const double serial : {0.25, 1.0, -700.0, base::EncodeDate(1, 1, 1), base::EncodeDate(9999, 12, 31),
                              base::EncodeDate(9999, 12, 31) + 0.99999999999}) {
    days.push_back({Variant::Date(serial)});
  }
  days.push_back({Variant::Null()});
  days.push_back({Variant("2024-01-01")});
  for (const char* part : {"YEAR", "MONTH", "DAY", "WEEKDAY", "YEARDAY"}) {
    Check(oracle, Function(std::string("EXTRACT ") + part), days);
    // The year alone gives 366 * 4 = 1464 calls, so more than 1000 must have been computed by the
    // block.
    EXPECT_GT(tallies_[std::string("EXTRACT ") + part].local, 1000) << part;
  }
}

// Every character of the Unicode planes with letters, cased by the block as UTF8 cases it, and
// every byte as NONE takes it.
TEST_F(SqlFunctionsAgainstServer, CaseOfEveryCharacterIsTheServers) {
  ServerOracle utf8(db_, "UTF8");
  for (const char* name : {"UPPER", "LOWER"}) {
    const TSqlFunction& function = Function(name);
    // Pieces of 2000 characters take at most 8000 bytes and stay within a VARCHAR, so the whole
    // range needs few queries.
    for (char32_t from = 0x80; from < 0x20000; from += 2000) {
      std::string text;
      for (char32_t code = from; code < from + 2000; ++code) {
        // Surrogates are not characters and have no valid UTF-8 form.
        if (code < 0xD800 || code > 0xDFFF) {
          base::AppendUtf8(text, code);
        }
      }
      const Args args = {Variant(text)};
      const std::optional<Variant> local = function.compute(args, utf8.CharsetId());
      const ServerAnswer server = utf8.Value(function, args);
      // Unlike in Check, leaving the call to the server is a failure here.
      ASSERT_TRUE(local && server.value) << server.error;
      if (local->StringValue() != server.value->StringValue()) {
        const std::u32string mine = base::DecodeUtf8(local->StringValue());
        const std::u32string theirs = base::DecodeUtf8(server.value->StringValue());
        // The texts are known to differ by now; this walk only finds the first character to name
        // in the message.
        for (std::size_t i = 0; i < std::min(mine.size(), theirs.size()); ++i) {
          ASSERT_EQ(mine[i], theirs[i])
              << name << " of U+" << std::hex << static_cast<std::uint32_t>(from + i);
        }
        FAIL() << name << " from U+" << std::hex << static_cast<std::uint32_t>(from) << ": lengths differ";
      }
    }
  }
  ServerOracle none(db_, "NONE");
  std::string bytes;
  // Starts at 1, leaving out the zero byte, so the text has 255 bytes, most of them outside ASCII.
  for (int c = 1; c < 256; ++c) {
    bytes += static_cast<char>(c);
  }
  for (const char* name : {"UPPER", "LOWER", "CHAR_LENGTH", "OCTET_LENGTH"}) {
    SCOPED_TRACE(name);
    const Args args = {Variant(bytes)};
    const std::optional<Variant> local = Function(name).compute(args, none.CharsetId());
    const ServerAnswer server = none.Value(Function(name), args);
    ASSERT_TRUE(local && server.value) << server.error;
    EXPECT_EQ(Shown(*local), Shown(*server.value));
  }
}

// The single-byte sets the block follows as far as ASCII goes: every ASCII character through
// each of them.
TEST_F(SqlFunctionsAgainstServer, AsciiIsTheSameInEverySetTheBlockFollows) {
  std::string ascii;
  for (int c = 1; c < 128; ++c) {
    ascii += static_cast<char>(c);
  }
  const Args args = {Variant(ascii)};
  for (const char* charset :
       {"ASCII", "ISO8859_1", "DOS866", "CYRL", "WIN1250", "WIN1251", "WIN1252", "KOI8R", "KOI8U"}) {
    ServerOracle oracle(db_, charset);
    for (const char* name : {"UPPER", "LOWER", "CHAR_LENGTH", "OCTET_LENGTH"}) {
      // The text is pure ASCII, so MustBeLocal holds and Check fails if the block hands the call
      // over in one of these sets.
      Check(oracle, Function(name), {args});
    }
    // The text starts with code 1, so each character's position equals its code and 'z{' is found
    // at 122.
    Check(oracle, Function("POSITION"), {{Variant("z{"), Variant(ascii)}});
  }
}

}  // namespace
}  // namespace qvs
