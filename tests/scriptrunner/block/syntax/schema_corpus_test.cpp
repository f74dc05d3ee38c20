/*
 * Runs the PSQL parser over the schema scripts on disk and fails on any finding of error severity.
 * The scripts are read in sorted order, cut into sections at the terminator switches and then into
 * chunks at each caret; chunks that begin with a creating or altering word become modules. Each
 * module is parsed on its own, so a failure can name the file and the first line of the module.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/parse_entry.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;

struct Module {
  std::string where;
  std::string text;
};

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is folded to upper case, so the prefix must be passed in upper case.
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

// Drops leading comments so that a chunk starts with its first word.
std::string SkipComments(std::string text) {
  for (;;) {
    text = base::Trim(text);
    if (text.rfind("/*", 0) == 0) {
      const auto end = text.find("*/");
      // A comment that is never closed swallows the rest, and the next round returns the empty
      // string.
      text = end == std::string::npos ? std::string() : text.substr(end + 2);
    } else if (text.rfind("--", 0) == 0) {
      const auto end = text.find('\n');
      text = end == std::string::npos ? std::string() : text.substr(end + 1);
    } else {
      return text;
    }
  }
}

// The PSQL modules of the schema: the statements between SET TERM ^ and SET TERM ; that create
// a procedure, trigger, function, package or view.
std::vector<Module> SchemaModules() {
  std::vector<fs::path> files;
  for (const auto& entry :
       fs::directory_iterator(fs::path(std::getenv("TORNEL_SOURCE_DIR")) / "db" / "schema")) {
    if (entry.path().extension() == ".sql") {
      files.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order; sorting keeps the order of modules and failures stable
  // between runs.
  std::sort(files.begin(), files.end());
  std::vector<Module> modules;
  for (const auto& file : files) {
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    std::size_t at = 0;
    while ((at = text.find("SET TERM ^ ;", at)) != std::string::npos) {
      const std::size_t end = text.find("SET TERM ; ^", at);
      // The opening switch is 12 characters long. If no closing switch follows, end is npos and
      // substr simply stops at the end of the text.
      const std::string section = text.substr(at + 12, end - at - 12);
      std::size_t from = 0;
      for (std::size_t caret = section.find('^'); caret != std::string::npos;
           caret = section.find('^', from)) {
        const std::string chunk = SkipComments(section.substr(from, caret - from));
        if (StartsWithNoCase(chunk, "CREATE") || StartsWithNoCase(chunk, "ALTER") ||
            StartsWithNoCase(chunk, "RECREATE")) {
          modules.push_back({file.filename().string() + ": " + chunk.substr(0, chunk.find('\n')), chunk});
        }
        from = caret + 1;
      }
      at = end == std::string::npos ? text.size() : end;
    }
  }
  return modules;
}

// Grows with the schema: every module the shop database holds must parse without an error.
TEST(SchemaCorpus, EveryModuleOfTheShopSchemaParses) {
  const std::vector<Module> modules = SchemaModules();
  // Without this floor, a split that finds no modules would pass without parsing anything.
  ASSERT_GT(modules.size(), 10u);
  for (const Module& module : modules) {
    const auto context = ParsePSQLObject(module.text, 3, ServerCode::kFB30);
    for (std::size_t i = 0; i < context->errors.Count(); ++i) {
      const TParserError& error = context->errors[i];
      EXPECT_NE(error.severity, kSeverityError)
          << module.where << "\n  at " << error.position << ": " << error.GetMessageText() << "\n  near: "
          << module.text.substr(static_cast<std::size_t>(std::max(error.position - 30, 0)), 60);
    }
    // A module that yields no statements is accepted only when its context is flagged external.
    EXPECT_FALSE(context->statements.Count() == 0 && (context->flags & kCtxExternal) == 0) << module.where;
  }
}

}  // namespace
}  // namespace qvs
