#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// Fields of `text` between every `delimiter`; blanks are ordinary characters and an empty text
// gives one empty field.
std::vector<std::string> SplitString(char delimiter, std::string_view text);

// Runs of blanks and tabs shrink to their first character.
std::string CollapseSpaces(std::string_view text);

// Complement of every UTF-16 code unit; applying it twice gives the text back.
std::u16string InvertChars(std::u16string_view text);

// Removes one final CR LF pair.
std::string TrimTrailingCRLF(std::string_view text);

// Keeps only the characters with codes 32 to 127.
std::string StripNonPrintable(std::string_view text);

// Every character is a decimal digit (true for the empty text).
bool IsDigitsOnly(std::string_view text);

// Removes one pair of matching surrounding double or single quotes.
std::string Dequote(std::string_view text);

// "Surname Name Patronymic" -> "Surname N. P."; a character counts as a capital when
// upper-casing leaves it unchanged, so blanks and punctuation count too.
std::string GetInitials(std::string_view full_name);

}  // namespace common
