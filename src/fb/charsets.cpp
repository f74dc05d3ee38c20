/*
 * Maps Firebird character sets, by id or by name, to their iconv name and width. Both lookups scan
 * one constant table and give a pointer into it, so a result stays valid for the life of the
 * program and must not be freed.
 */
#include "fb/charsets.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace fb {
namespace {

// Ids as stored in RDB$CHARACTER_SETS of Firebird 3.
constexpr std::array<CharsetInfo, 52> kCharsets = {{
    {0, "NONE", "", 1},
    {1, "OCTETS", "", 1},
    {2, "ASCII", "ASCII", 1},
    {3, "UNICODE_FSS", "UTF-8", 3},
    {4, "UTF8", "UTF-8", 4},
    {5, "SJIS_0208", "SHIFT_JIS", 2},
    {6, "EUCJ_0208", "EUC-JP", 2},
    {9, "DOS737", "CP737", 1},
    {10, "DOS437", "CP437", 1},
    {11, "DOS850", "CP850", 1},
    {12, "DOS865", "CP865", 1},
    {13, "DOS860", "CP860", 1},
    {14, "DOS863", "CP863", 1},
    {15, "DOS775", "CP775", 1},
    {16, "DOS858", "CP858", 1},
    {17, "DOS862", "CP862", 1},
    {18, "DOS864", "CP864", 1},
    {19, "NEXT", "NEXTSTEP", 1},
    {21, "ISO8859_1", "ISO-8859-1", 1},
    {22, "ISO8859_2", "ISO-8859-2", 1},
    {23, "ISO8859_3", "ISO-8859-3", 1},
    {34, "ISO8859_4", "ISO-8859-4", 1},
    {35, "ISO8859_5", "ISO-8859-5", 1},
    {36, "ISO8859_6", "ISO-8859-6", 1},
    {37, "ISO8859_7", "ISO-8859-7", 1},
    {38, "ISO8859_8", "ISO-8859-8", 1},
    {39, "ISO8859_9", "ISO-8859-9", 1},
    {40, "ISO8859_13", "ISO-8859-13", 1},
    {44, "KSC_5601", "EUC-KR", 2},
    {45, "DOS852", "CP852", 1},
    {46, "DOS857", "CP857", 1},
    {47, "DOS861", "CP861", 1},
    {48, "DOS866", "CP866", 1},
    {49, "DOS869", "CP869", 1},
    {50, "CYRL", "CP1251", 1},  // the engine maps it byte for byte as WIN1251
    {51, "WIN1250", "CP1250", 1},
    {52, "WIN1251", "CP1251", 1},
    {53, "WIN1252", "CP1252", 1},
    {54, "WIN1253", "CP1253", 1},
    {55, "WIN1254", "CP1254", 1},
    {56, "BIG_5", "BIG5", 2},
    {57, "GB_2312", "GB2312", 2},
    {58, "WIN1255", "CP1255", 1},
    {59, "WIN1256", "CP1256", 1},
    {60, "WIN1257", "CP1257", 1},
    {63, "KOI8R", "KOI8-R", 1},
    {64, "KOI8U", "KOI8-U", 1},
    {65, "WIN1258", "CP1258", 1},
    {66, "TIS620", "TIS-620", 1},
    {67, "GBK", "GBK", 2},
    {68, "CP943C", "CP932", 2},
    {69, "GB18030", "GB18030", 4},
}};

// The sizes are compared first, so std::equal cannot run past the end of b. The casts matter
// because std::toupper is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The ids have gaps (6 is followed by 9, 23 by 34), so an id is searched for and not used as an
// index: 52 gives WIN1251, 7 gives nullptr.
const CharsetInfo* FindCharset(int id) {
  const auto it =
      std::find_if(kCharsets.begin(), kCharsets.end(), [id](const auto& c) { return c.id == id; });
  return it == kCharsets.end() ? nullptr : &*it;
}

// Only the Firebird names are compared, not the iconv ones: "utf8" finds id 4, while "UTF-8" finds
// nothing. An iconv name would not identify a set anyway, as CYRL and WIN1251 share CP1251.
const CharsetInfo* FindCharset(std::string_view name) {
  const auto it = std::find_if(kCharsets.begin(), kCharsets.end(),
                               [name](const auto& c) { return SameName(c.name, name); });
  return it == kCharsets.end() ? nullptr : &*it;
}

}  // namespace fb
