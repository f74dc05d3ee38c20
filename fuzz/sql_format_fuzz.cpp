// Formats arbitrary text with a few option sets and checks the formatter's two promises: the
// result means the same SQL (the same tokens, blanks aside, words compared upper-cased) and
// formatting it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "scriptrunner/extract/code_formatter.h"
#include "scriptrunner/parser/keywords.h"

namespace {

std::vector<std::string> Meaning(std::string_view text) {
  std::vector<std::string> out;
  for (const qvs::SqlToken& token : qvs::TokenizeSql(text)) {
    if (token.kind != qvs::TokenKind::kBlank) {
      out.push_back(token.kind == qvs::TokenKind::kWord ? qvs::UpperAscii(token.text) : token.text);
    }
  }
  return out;
}

const std::vector<std::string>& Keywords() {
  static const std::vector<std::string> words = [] {
    qvs::KeywordList list;
    qvs::FillKeywordList(qvs::kServerFB30, 3, list);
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

std::string Format(std::string_view text, const char* options) {
  qvs::TQVSCodeFormatter formatter;
  formatter.SetKeywords(Keywords());
  formatter.Options.LoadFromText(options);
  formatter.Text = std::string(text);
  return formatter.FormatCode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kOptionSets[] = {
      "",
      "[General]\nRightMargin=30\nKeepEmptyLines=1\nStartSingleLineCommentsFromFirstColumn=1\n"
      "SpaceAfterComma=0\nIdentCharCase=3\n[Select]\nOneColumnInLine=1\nCRLFBeforeCommaInColumnList=1\n"
      "[In]\nItemsInLine=2\nCRLFAfterOpenBracket=1\n[IfThenElse]\nIndentBeforeELSE=2\n",
      "[General]\nEmptyLinesNumber=0\nBlockIndent=4\n[Select]\nCRLFBeforeColumnsList=1\nCRLFAfterFROM=1\n"
      "[InputOutput]\nAlignTypeDefinitions=1\n[DeclareSection]\nAlignTypeDefinitions=1\n"
      "[Execute]\nOneParamValueInLine=1\nOneVariableInLine=1\n[Update]\nCRLFBeforeCommaInColumnList=1\n",
  };
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* options : kOptionSets) {
    const std::string once = Format(text, options);
    FUZZ_CHECK(Meaning(once) == Meaning(text));
    FUZZ_CHECK(Format(once, options) == once);
  }
  return 0;
}
