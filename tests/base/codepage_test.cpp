/*
 * Checks conversion between UTF-8 and other code pages, the errors for text that cannot be
 * converted, and UTF-8 validation. The table-driven SingleByteCodePage is compared with the
 * general converter, which serves as the reference.
 */
#include "base/text/codepage.h"
#include "base/text/single_byte_codepage.h"
#include "base/text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(CodePage, CyrillicRoundTripsThroughCp1251AndCp866) {
  // CP866 has no Ukrainian letters beyond the Russian set, so it gets its own text.
  for (const auto& [page, utf8] : {std::pair<const char*, std::string>{"CP1251", "Торнель: ґанок, їжак, Єва"},
                                   {"CP866", "Торнель: склад №5"}}) {
    const std::string bytes = base::FromUtf8(utf8, page);
    // A Cyrillic letter takes two bytes in UTF-8 and one in these pages, so an unchanged size
    // would mean that nothing was converted.
    EXPECT_LT(bytes.size(), utf8.size()) << page;
    EXPECT_EQ(base::ToUtf8(bytes, page), utf8) << page;
  }
  EXPECT_EQ(base::FromUtf8("Ї", "CP1251"), "\xAF");
}

TEST(CodePage, UnmappableOrInvalidInputIsAnError) {
  EXPECT_THROW(base::FromUtf8("日本", "CP1251"), base::CodePageError);
  // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte.
  EXPECT_THROW(base::ToUtf8("\xC3\x28", "UTF-8"), base::CodePageError);
  EXPECT_THROW(base::ConvertText("x", "NO-SUCH-PAGE", "UTF-8"), base::CodePageError);
}

TEST(CodePage, ATableOfASingleBytePageReadsEveryByteAsTheConverterDoes) {
  for (const char* name : {"CP1251", "CP866", "KOI8-U", "CP437"}) {
    const std::optional<base::SingleByteCodePage> page = base::SingleByteCodePage::Load(name);
    ASSERT_TRUE(page.has_value()) << name;
    for (int byte = 0; byte < 256; ++byte) {
      // The letters on both sides show that the neighbours of the tested byte survive. Appending
      // it as a char keeps the zero byte too.
      const std::string bytes = std::string("a") + static_cast<char>(byte) + "z";
      std::string expected;
      try {
        expected = base::ToUtf8(bytes, name);
      } catch (const base::CodePageError&) {
        // Where the converter refuses a byte, the table must refuse it as well and not substitute
        // a character.
        EXPECT_THROW(page->ToUtf8(bytes), base::CodePageError) << name << " " << byte;
        continue;
      }
      EXPECT_EQ(page->ToUtf8(bytes), expected) << name << " " << byte;
    }
  }
  EXPECT_FALSE(base::SingleByteCodePage::Load("NO-SUCH-PAGE").has_value());
}

TEST(CodePage, Utf8Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"Київ", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},      // overlong "/"
      {"\xED\xA0\x80", false},  // surrogate
      {"\xE2\x82", false},      // cut short
      {"\xFF", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::IsValidUtf8(c.text), c.valid) << c.text;
  }
}

}  // namespace
