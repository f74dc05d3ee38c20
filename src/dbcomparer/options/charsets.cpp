/*
 * Looks up a Firebird character set in a table fixed at compile time and returns its id, name and
 * bytes per character. The lookup upper-cases the name it is given, compares it with each entry in
 * turn and takes the first equal one.
 */
#include "dbcomparer/options/charsets.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"

namespace dbc {
namespace {

// Sorted by name for the binary search.
constexpr std::array<TCharsetData, 52> kCharsets{{
    {2, "ASCII", 1},       {56, "BIG_5", 2},      {68, "CP943C", 2},    {50, "CYRL", 1},
    {10, "DOS437", 1},     {9, "DOS737", 1},      {15, "DOS775", 1},    {11, "DOS850", 1},
    {45, "DOS852", 1},     {46, "DOS857", 1},     {16, "DOS858", 1},    {13, "DOS860", 1},
    {47, "DOS861", 1},     {17, "DOS862", 1},     {14, "DOS863", 1},    {18, "DOS864", 1},
    {12, "DOS865", 1},     {48, "DOS866", 1},     {49, "DOS869", 1},    {6, "EUCJ_0208", 2},
    {69, "GB18030", 4},    {67, "GBK", 2},        {57, "GB_2312", 2},   {21, "ISO8859_1", 1},
    {40, "ISO8859_13", 1}, {22, "ISO8859_2", 1},  {23, "ISO8859_3", 1}, {34, "ISO8859_4", 1},
    {35, "ISO8859_5", 1},  {36, "ISO8859_6", 1},  {37, "ISO8859_7", 1}, {38, "ISO8859_8", 1},
    {39, "ISO8859_9", 1},  {63, "KOI8R", 1},      {64, "KOI8U", 1},     {44, "KSC_5601", 2},
    {19, "NEXT", 1},       {0, "NONE", 1},        {1, "OCTETS", 1},     {5, "SJIS_0208", 2},
    {66, "TIS620", 1},     {3, "UNICODE_FSS", 3}, {4, "UTF8", 4},       {51, "WIN1250", 1},
    {52, "WIN1251", 1},    {53, "WIN1252", 1},    {54, "WIN1253", 1},   {55, "WIN1254", 1},
    {58, "WIN1255", 1},    {59, "WIN1256", 1},    {60, "WIN1257", 1},   {65, "WIN1258", 1},
}};

}  // namespace

std::optional<TCharsetData> FindCharset(std::string_view name) {
  // The table names are in upper case, so folding the input once is enough: "utf8" becomes "UTF8"
  // and finds id 4 with 4 bytes per character.
  const std::string upper = base::Utf8UpperCase(name);
  const auto found = std::find_if(kCharsets.begin(), kCharsets.end(),
                                  [&](const TCharsetData& entry) { return entry.name == upper; });
  if (found == kCharsets.end()) {
    // An empty optional keeps a failed lookup apart from NONE, whose id 0 is a real entry.
    return std::nullopt;
  }
  // The entry is copied, but its name still views a string literal and so stays valid.
  return *found;
}

}  // namespace dbc
