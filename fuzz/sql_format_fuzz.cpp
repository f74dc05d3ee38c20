// Formats arbitrary text with a few option sets and checks the formatter's two promises: the
// result means the same SQL (the same tokens, blanks aside, words compared upper-cased) and
// formatting it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/ascii_case.h"
#include "fuzz_check.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "sql/format/code_formatter.h"

namespace {

// Reduces a text to the token texts that formatting must keep, in order. Blanks are dropped and
// words upper-cased, so a changed indent or letter case compares equal, while a token of any other
// kind must survive byte for byte. A lost, added, split or reordered token makes the lists differ.
std::vector<std::string> Meaning(std::string_view text) {
  std::vector<std::string> out;
  for (const qvs::SqlToken& token : qvs::TokenizeSql(text)) {
    if (token.kind != qvs::SqlTokenKind::kBlank) {
      out.push_back(token.kind == qvs::SqlTokenKind::kWord ? base::AsciiUpper(token.text) : token.text);
    }
  }
  return out;
}

// Built on the first call and kept for the whole run, so the returned reference stays valid and
// Format can ask for the list each time at little cost. The words added by hand are appended
// without a look for duplicates.
const std::vector<std::string>& Keywords() {
  static const std::vector<std::string> words = [] {
    qvs::KeywordList list;
    qvs::FillKeywordList(qvs::ServerCode::kFB30, 3, list);
    std::vector<std::string> out;
    for (const auto& entry : list.Entries()) {
      out.push_back(entry.first);
    }
    for (const char* word : {"AUTONOMOUS", "BLOCK", "BODY", "CALLER", "COMMON", "FIRST", "NEW", "OLD",
                             "PACKAGE", "RECURSIVE", "SECURITY", "SKIP", "SQL"}) {
      out.push_back(word);
    }
    return out;
  }();
  return words;
}

// Uses a new formatter for each call, so no option or text from one pass can leak into the next.
// Keywords, options and text must all be set before FormatCode runs.
std::string Format(std::string_view text, const char* options) {
  qvs::TQVSCodeFormatter formatter;
  formatter.SetKeywords(Keywords());
  formatter.Options.LoadFromText(options);
  formatter.Text = std::string(text);
  return formatter.FormatCode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The defaults, and one more option set chosen by the first byte, so that the fuzzer can steer
  // into the layouts the options switch on.
  static const char* const kOptionSets[] = {
      "[General]\nRightMargin=30\nKeepEmptyLines=1\nStartSingleLineCommentsFromFirstColumn=1\n"
      "SpaceAfterComma=0\nIdentCharCase=3\n[Select]\nOneColumnInLine=1\nCRLFBeforeCommaInColumnList=1\n"
      "[In]\nItemsInLine=2\nCRLFAfterOpenBracket=1\n[IfThenElse]\nIndentBeforeELSE=2\n",
      "[General]\nEmptyLinesNumber=0\nBlockIndent=4\n[Select]\nCRLFBeforeColumnsList=1\nCRLFAfterFROM=1\n"
      "[InputOutput]\nAlignTypeDefinitions=1\n[DeclareSection]\nAlignTypeDefinitions=1\n"
      "[Execute]\nOneParamValueInLine=1\nOneVariableInLine=1\n[Update]\nCRLFBeforeCommaInColumnList=1\n",
      "[General]\nRightMargin=50\n[Select]\nOneColumnInLine=1\nOneOrderByItemInLine=1\nOneVariableInLine=1\n"
      "CRLFAfterWHERE=1\nCRLFAfterJOIN=1\n[Insert]\nOneInsertedColumnInLine=1\nOneValuesExpressionInLine=1\n"
      "OneReturningColumnInLine=1\nCRLFAfterVALUES=1\n[Update]\nOneReturningColumnInLine=1\nCRLFAfterSET=1\n"
      "[Fetch]\nOneVariableInLine=1\n[With]\nOneColumnInLine=1\nCRLFBeforeAS=0\n[Case]\nCRLFAfterTHEN=1\n"
      "[For]\nCRLFBeforeSELECT=1\n[Where]\nCRLFBeforeOR=1\n[JoinOn]\nCRLFBeforeON=1\nCRLFAfterON=1\n",
  };
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte picks the option set but also stays part of the text to format. An input
  // starting with "S" (83) gives 83 % 3 = 2, the third set; an empty input takes the first set,
  // since there is no data[0] to read.
  const char* const chosen = kOptionSets[size > 0 ? data[0] % std::size(kOptionSets) : 0];
  for (const char* options : {"", chosen}) {
    const std::string once = Format(text, options);
    FUZZ_CHECK(Meaning(once) == Meaning(text));
    // The second pass must use the same options as the first, because another layout could rightly
    // move the text again.
    FUZZ_CHECK(Format(once, options) == once);
  }
  return 0;
}
