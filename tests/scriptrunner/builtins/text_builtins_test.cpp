/*
 * Pins down the text functions of the script language: trimming, searching, formatting,
 * identifiers, encodings and CSV. Each table row gives an expression and the exact printed result,
 * and some add a third item, script code that prepares the variables the expression uses. Several
 * rows use Cyrillic text, where one letter takes two bytes in UTF-8, to tell character counts from
 * byte counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "builtin_eval.h"

namespace qvs {
namespace {

TEST(TextBuiltins, TrimCaseSubstringsAndCharacters) {
  // The printed form puts quotes around text without doubling those inside, so the value 'it''s'
  // shows as ''it''s''. The width of qvsc_IntToHex is a minimum: 255 is padded to 00FF, while -1
  // keeps all eight digits of its 32-bit form. qvsc_Ord gives the ANSI code, 198 for Ж, not the
  // Unicode one. A start of 0 in qvsc_Copy acts like 1, and a length past the end is cut.
  ExpectRows({
      {"qvsc_Trim('  a b \t')", "'a b'"},
      {"qvsc_Trim(NULL)", "null"},
      {"qvsc_Length('abc')", "int 3"},
      {"qvsc_Length(NULL)", "int 0"},
      {"qvsc_AnsiUpperCase('Привіт abc')", "'ПРИВІТ ABC'"},
      {"qvsc_AnsiLowerCase('ПРИВІТ ABC')", "'привіт abc'"},
      {"qvsc_IntToHex(255, 4)", "'00FF'"},
      {"qvsc_IntToHex(-1, 2)", "'FFFFFFFF'"},
      {"qvsc_QuotedStr('it''s', '''')", "''it''s''"},
      {"qvsc_QuotedStr('abc', '')", "'abc'"},
      {"qvsc_QuotedStr(NULL, '')", "null"},
      {"qvsc_QuotedStr('Жук', 'Ж')", "'ЖЖЖукЖ'"},  // the quote is a whole character
      {"qvsc_QuotedStr('дім', '№')", "'№дім№'"},
      {"qvsc_CRLF()", "'\r\n'"},
      {"qvsc_Copy('abcdef', 0, 2)", "'ab'"},
      {"qvsc_Copy('abcdef', 5, 10)", "'ef'"},
      {"qvsc_Copy('abc', 9, 1)", "''"},
      {"qvsc_Chr(65)", "'A'"},
      {"qvsc_Chr(448)", "'А'"},  // low byte 0xC0: the ANSI capital A of the Cyrillic alphabet
      {"qvsc_Ord('Жук')", "int 198"},
      {"qvsc_Ord('')", "int 0"},
      {"qvsc_Ord(NULL)", "int 0"},
      {"qvsc_Concat('a', NULL, 1, 'b')", "'a1b'"},
      {"qvsc_StringTurn('abc')", "'cba'"},
      {"qvsc_StringTurn('жаба')", "'абаж'"},
  });
}

TEST(TextBuiltins, PositionsAndLengthsCountCharacters) {
  // Positions start at 1. In 'Привіт' the pair 'ві' begins at the fourth letter, though at byte 7
  // in UTF-8. qvsc_PosEx returns a position in the whole text, not one relative to its start: from
  // 4 it finds the last word's 'т' at 7.
  ExpectRows({
      {"qvsc_Length('Привіт')", "int 6"},
      {"qvsc_Pos('ві', 'Привіт')", "int 4"},
      {"qvsc_PosEx('т', 'тут і там', 2)", "int 3"},
      {"qvsc_PosEx('т', 'тут і там', 4)", "int 7"},
      {"qvsc_Copy('Привіт', 2, 3)", "'рив'"},
      {"qvsc_Copy('Привіт', 5, 10)", "'іт'"},
      {"qvsc_Copy('Привіт', 7, 1)", "''"},
      {"qvsc_Copy('aЖb', 2, 1)", "'Ж'"},
  });
}

TEST(TextBuiltins, SearchReplaceAndSplit) {
  // The last argument of qvsc_StringReplace selects the mode: 0 replaces the first exact match, 1
  // replaces every exact match, and 3 also ignores case. qvsc_Explode keeps empty pieces, even
  // after a final delimiter, and its array counts from 0, so A[2] is the third piece.
  ExpectRows({
      {"qvsc_Pos('b', 'abc')", "int 2"},
      {"qvsc_Pos('x', 'abc')", "int 0"},
      {"qvsc_Pos('b', NULL)", "int 0"},
      {"qvsc_PosEx('a', 'abca', 2)", "int 4"},
      {"qvsc_PosEx('a', 'abca', NULL)", "int 0"},
      {"qvsc_StringReplace('aAa', 'a', 'x', 0)", "'xAa'"},
      {"qvsc_StringReplace('aAa', 'a', 'x', 1)", "'xAx'"},
      {"qvsc_StringReplace('aAa', 'a', 'x', 3)", "'xxx'"},
      {"qvsc_Explode(',', 'a,,b')", "['a', '', 'b']"},
      {"qvsc_Explode(',', 'a,')", "['a', '']"},
      {"qvsc_Explode('', 'a,b')", "'a,b'"},  // one piece: a one-item array
      {"A[2]", "'c'", "A = qvsc_Explode('::', 'a::b::c');"},
  });
}

TEST(TextBuiltins, FormatTemplatesAndNumberPictures) {
  // The nearest double to 2.675 lies slightly below it, so rounding the binary value would give
  // 2.67; the expected 2.68 needs the decimal digits as written. The last row has 18 digits, more
  // than a double can hold: it would turn into 10000000000000000. In the picture '0;(0)' the
  // second part serves negative numbers.
  ExpectRows({
      {"qvsc_Format('plain')", "'plain'"},
      {"qvsc_Format('%s-%d', 'x', 7)", "'x-7'"},
      {"qvsc_Format('%.2f', 2.5)", "'2.50'"},
      {"qvsc_Format('%d', TRUE)", "'0'"},
      {"qvsc_Format('%d', qvsc_Cast('10000000000', __typeInt64))", "'10000000000'"},
      // Floats keep their digits: no detour through four-decimal money.
      {"qvsc_Format('%.6f', 1234567.123456)", "'1234567.123456'"},
      {"qvsc_FormatFloat('0.00', 1234.5)", "'1234.50'"},
      {"qvsc_FormatFloat('0;(0)', -5)", "'(5)'"},
      {"qvsc_FormatFloat('#,##0.00', 1234567.891)", "'1,234,567.89'"},
      // Halves round on the digits the number was written with.
      {"qvsc_FormatFloat('0.00', 2.675)", "'2.68'"},
      {"qvsc_FormatFloat('0.00', 1.005)", "'1.01'"},
      {"qvsc_FormatFloat('0.00', 2.675e0)", "'2.68'"},
      {"qvsc_Format('%.2f', 2.675)", "'2.68'"},
      {"qvsc_Format('%.2f', 1.005e0)", "'1.01'"},
      {"qvsc_FormatFloat('0.00', A)", "'9999999999999999.99'", "A = 9999999999999999.99;"},
  });
  // Searching only at position 0 makes this a prefix test, so the wording after "error: " is free.
  // A fraction given to %d must fail, not be cut to 2.
  EXPECT_EQ(EvalBlock("qvsc_Format('%d', 2.5)").rfind("error: ", 0), 0u);
}

TEST(TextBuiltins, IdentifiersAndTypeTexts) {
  // A name stays bare only if it starts with a capital letter, goes on with capitals, digits, '_'
  // or '$', and is no reserved word; that is why ORDER is quoted although its letters are fine. In
  // the VARCHAR row the size comes from the sixth argument, 20, not from the 80.
  ExpectRows({
      {"qvsc_FormatIdent('abc')", "'\"abc\"'"},
      {"qvsc_FormatIdent('ABC_1$')", "'ABC_1$'"},
      {"qvsc_FormatIdent('order')", "'\"order\"'"},
      {"qvsc_FormatIdent('ORDER')", "'\"ORDER\"'"},
      {"qvsc_FormatIdent('1A')", "'\"1A\"'"},
      {"qvsc_FormatIdent('_A')", "'\"_A\"'"},
      {"qvsc_FormatIdent('A\"B')", "'\"A\"\"B\"'"},
      {"qvsc_FormatIdent('')", "''"},
      {"qvsc_IBTypeToStr(16, 0, 8, -2, NULL, NULL, 0, 3)", "'NUMERIC(18,2)'"},
      {"qvsc_IBTypeToStr(37, 0, 80, 0, 0, 20, NULL, 3)", "'VARCHAR(20)'"},
      {"qvsc_IBTypeToStr(999, 0, 0, 0, 0, 0, 0, 3)", "null"},
      {"qvsc_IBTypeToStr('x', 0, 0, 0, 0, 0, 0, 3)", "null"},
      {"qvsc_IBTriggerTypeToStr(113)", "'BEFORE INSERT OR UPDATE OR DELETE'"},
  });
}

TEST(TextBuiltins, CodePagesBase64AndDigests) {
  // 57 bytes are 19 groups of three, which Base64 turns into 76 characters, one full line with no
  // break after it. One byte more puts the line break at position 77.
  const std::string bytes57(57, 'x');
  ExpectRows({
      {"qvsc_Length(qvsc_UTF8ToAnsiString('Жук'))", "int 3"},
      {"qvsc_AnsiStringToUTF8(qvsc_UTF8ToAnsiString('Жук'))", "'Жук'"},
      {"qvsc_UTF8ToAnsiString('a😀')", "'a?'"},
      {"qvsc_Length(qvsc_mime_Encode('" + bytes57 + "'))", "int 76"},
      {"qvsc_Pos(qvsc_CRLF(), qvsc_mime_Encode('" + bytes57 + "y'))", "int 77"},
      {"qvsc_mime_EncodeNoCRLF('hello')", "'aGVsbG8='"},
      {"qvsc_mime_Decode(' aGVs bG8= ')", "'hello'"},
      {"qvsc_mime_Decode(qvsc_mime_Encode('" + bytes57 + "y'))", "'" + bytes57 + "y'"},
      {"qvsc_mime_Encode(NULL)", "null"},
      {"qvsc_mime_Decode(NULL)", "null"},
      {"qvsc_md5('abc')", "'900150983CD24FB0D6963F7D28E17F72'"},
      {"qvsc_md5(NULL)", "null"},
  });
}

TEST(TextBuiltins, CsvLinesFillTheItemsOfAVariable) {
  // Shows the returned count and the first three items, and spells out null so that it differs
  // from an empty text.
  const std::string items = "qvsc_Concat(N, ':', A[0], '|', A[1], '|', qvsc_IIF(A[2] IS NULL, 'null', A[2]))";
  // The last argument decides what a field without content becomes: null with 1, an empty text
  // with 0. Blanks around real content stay, as in ' x '. Within quotes a delimiter is plain text
  // and a doubled quote stands for one, so №а,№№б№ reads as а,№б. The first argument need not be a
  // variable: the count still comes back.
  ExpectRows({
      {items, "'3:a|b,c|null'", "N = qvsc_ParseCSVLine(A, 'a,\"b,c\",', '\"', '', 1);"},
      {items, "'3:a|b,c|'", "N = qvsc_ParseCSVLine(A, 'a,\"b,c\",', '\"', '', 0);"},
      {items, "'4: x |y|null'", "N = qvsc_ParseCSVLine(A, ' x ;y;  ;', '', ';', 1);"},
      {items, "'2:a|b|null'", "N = qvsc_ParseCSVLine(A, 'a,b,   ', '', ',', 0);"},
      {"qvsc_ParseCSVLine('computed', 'a,b', '', '', 0)", "int 2"},
      // Quotes and delimiters are whole characters of any alphabet.
      {items, "'2:дім|кіт|null'", "N = qvsc_ParseCSVLine(A, 'дім№кіт', '\"', '№', 0);"},
      {items, "'2:а,№б|в|null'", "N = qvsc_ParseCSVLine(A, '№а,№№б№,в', '№', '', 0);"},
  });
}

}  // namespace
}  // namespace qvs
