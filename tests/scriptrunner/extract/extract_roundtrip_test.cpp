#include <algorithm>
// A database extracted, the script run by the script runner into an empty database, and that database
// extracted again: the two scripts are the same, and so is the metadata as isql-fb -x sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <algorithm>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "extract_fixture.h"
#include "fb/attachment.h"
#include "shop_database.h"

namespace qvs {
namespace {

using Lines = std::vector<std::string>;

Lines ExtractLines(fb::Attachment& attachment) {
  TpFIBExtract extract;
  testing::SelectEverything(extract);
  extract.SetDatabase(&attachment);
  Lines lines;
  extract.ExtractToStrings(lines);
  return lines;
}

std::string RunProgram(const std::string& command, int& status) {
  FILE* pipe = popen((command + " </dev/null 2>&1").c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, read);
  }
  status = pclose(pipe);
  return output;
}

// The script runner runs the script on the database (which this process lets go of first).
void RunScript(testsupport::TempDatabase& db, const Lines& script) {
  const std::string path = db.path() + ".extract.sql";
  {
    std::ofstream file(path, std::ios::binary);
    file << "SET LOGINPROMPT OFF;\r\nSET NAMES UTF8;\r\nCONNECT '" << db.path() << "' USER 'SYSDBA';\r\n";
    for (const std::string& line : script) {
      file << line << "\r\n";
    }
  }
  db.attachment().Detach();
  int status = 0;
  const std::string output = RunProgram(std::string("'") + QVSSCRIPT_PROGRAM + "' '" + path + "'", status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

// isql-fb lists views in the order they were created, the extract by name after the views they use;
// both orders create the same database, so the views are compared sorted by name.
std::string ViewsByName(const std::string& text) {
  std::vector<std::string> views;
  std::string rest;
  std::size_t first_view = std::string::npos;
  std::istringstream lines(text);
  std::string view;
  for (std::string line; std::getline(lines, line);) {
    if (view.empty() && !line.starts_with("CREATE VIEW ")) {
      rest += line + "\n";
      continue;
    }
    if (first_view == std::string::npos) {
      first_view = rest.size();
    }
    view += line + "\n";
    if (line.ends_with(";")) {
      views.push_back(std::move(view));
      view.clear();
    }
  }
  if (views.empty()) {
    return text;
  }
  std::sort(views.begin(), views.end());
  std::string sorted;
  for (const std::string& one : views) {
    sorted += one;
  }
  return rest.insert(first_view, sorted + view);
}

// isql-fb -x without the file name and the numbers the server puts into the names it generates; without
// routines and triggers (and their SET TERM blocks) when only the tables' side is compared. isql lists
// views in the order they were created, which the extractor (names, then dependencies) need not
// repeat: the views are compared in name order, after everything else.
std::string IsqlMetadata(const std::string& path, bool without_routines) {
  int status = 0;
  const std::string output = RunProgram("isql-fb -x '" + path + "' -user SYSDBA -ch UTF8", status);
  std::istringstream lines(output);
  std::string kept;
  std::vector<std::string> views;
  bool in_view = false;
  bool in_routines = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("CREATE VIEW ")) {
      views.emplace_back();
      in_view = true;
    }
    if (in_view) {
      views.back() += line + "\n";
      in_view = !line.ends_with(";");
      continue;
    }
    if (without_routines) {
      in_routines = in_routines ? line != "SET TERM ; ^" : line == "SET TERM ^ ;";
      if (in_routines || line == "SET TERM ; ^" || line == "COMMIT WORK;" ||
          line.starts_with("SET AUTODDL") || line.starts_with("/*")) {
        continue;
      }
    }
    if (!line.empty() && line.find("CREATE DATABASE") == std::string::npos) {
      kept += line + "\n";
    }
  }
  std::sort(views.begin(), views.end());
  for (const std::string& view : views) {
    kept += view;
  }
  static const std::regex generated(R"((INTEG_|RDB\$PRIMARY|RDB\$FOREIGN|RDB\$|RDB\$INDEX_)\d+)");
  return std::regex_replace(ViewsByName(kept), generated, "$1#");
}

void ExpectRoundTrip(fb::Attachment& source, const std::string& source_path, bool without_routines,
                     std::string_view charset = "UTF8") {
  const Lines first = ExtractLines(source);
  ASSERT_GT(first.size(), 10u);
  testsupport::TempDatabase copy(charset);
  RunScript(copy, first);
  if (::testing::Test::HasFailure()) {
    return;
  }
  fb::Attachment reopened = copy.Attach("UTF8");
  EXPECT_EQ(ExtractLines(reopened), first);
  reopened.Detach();
  source.Detach();  // isql-fb opens the files itself
  EXPECT_EQ(IsqlMetadata(copy.path(), without_routines), IsqlMetadata(source_path, without_routines));
}

TEST(ExtractRoundTrip, EveryKindOfTheFixtureComesBackTheSame) {
  testsupport::TempDatabase source("UTF8");
  testing::CreateFixture(source);
  ExpectRoundTrip(source.attachment(), source.path(), false);
}

TEST(ExtractRoundTrip, MessagesKeepTheirBytes) {
  testsupport::TempDatabase source("NONE");
  source.Execute(
      {"CREATE EXCEPTION E_CP1251 '\xCF\xF0\xE8\xE2\xB3\xF2'", "CREATE EXCEPTION E_PLAIN 'plain'"});
  fb::Attachment utf8 = source.Attach("UTF8");
  source.attachment().Detach();
  ExpectRoundTrip(utf8, source.path(), false, "NONE");
}

TEST(ExtractRoundTrip, NamesTheServerReservesAreQuoted) {
  testsupport::TempDatabase source("UTF8");
  source.Execute(
      {"CREATE TABLE \"ORDER\" (\"SELECT\" INTEGER NOT NULL, \"ROWS\" VARCHAR(10), "
       "CONSTRAINT \"UNIQUE\" PRIMARY KEY (\"SELECT\"))",
       "CREATE INDEX \"ROWS\" ON \"ORDER\" (\"ROWS\")",
       "CREATE VIEW \"VALUES\" (\"FROM\") AS SELECT \"SELECT\" FROM \"ORDER\""});
  TpFIBExtract extract;
  testing::SelectEverything(extract);
  extract.SetDatabase(&source.attachment());
  Lines lines;
  extract.ExtractToStrings(lines);
  std::string script;
  for (const std::string& line : lines) {
    script += line + "\n";
  }
  for (const char* quoted : {"TABLE \"ORDER\"", "\"SELECT\"  INTEGER", "INDEX \"ROWS\"", "VIEW \"VALUES\""}) {
    EXPECT_NE(script.find(quoted), std::string::npos) << quoted << "\n" << script;
  }
  ExpectRoundTrip(source.attachment(), source.path(), false);
}

TEST(ExtractRoundTrip, TheShopDatabaseComesBackTheSame) {
  testsupport::ShopDatabase shop;
  fb::Attachment attachment = shop.Attach("UTF8");
  // Its routines and triggers are not part of this script.
  ExpectRoundTrip(attachment, shop.path(), true);
}

}  // namespace
}  // namespace qvs
