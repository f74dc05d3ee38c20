#include "scriptrunner/engine/statement_kinds.h"

#include <array>
#include <string_view>

#include "scriptrunner/engine/pfib_script.h"

namespace qvs {
namespace {

constexpr std::string_view kSettingDescription = "Setting description for";

// Log texts by kind code; empty: no line is printed.
constexpr std::array<std::string_view, 134> kKindTexts = [] {
  std::array<std::string_view, 134> t{};
  t[0] = "Connecting to:";
  t[1] = "Creating database";
  t[6] = "Creating domain";
  t[7] = "Altering domain";
  t[8] = "Dropping domain";
  t[9] = "Creating table";
  t[10] = "Altering table";
  t[11] = "Dropping table";
  t[12] = "Recreating table";
  t[13] = "Creating view";
  t[14] = "Altering view";
  t[15] = "Dropping view";
  t[17] = "Creating procedure";
  t[18] = "Altering procedure";
  t[19] = "Dropping procedure";
  t[21] = "Creating trigger";
  t[22] = "Altering trigger";
  t[23] = "Dropping trigger";
  t[25] = "Creating exception";
  t[26] = "Altering exception";
  t[27] = "Dropping exception";
  t[28] = "Creating generator/sequence";
  t[29] = "Setting generator/sequence";
  t[30] = "Dropping generator/sequence";
  t[31] = "Altering generator/sequence";
  t[32] = "Recreating generator/sequence";
  t[33] = "Creating index";
  t[34] = "Altering index";
  t[35] = "Dropping index";
  t[36] = "Creating role";
  t[37] = "Dropping role";
  t[38] = "Creating user";
  t[39] = "Altering user";
  t[40] = "Dropping user";
  t[41] = "Creating package";
  t[42] = "Altering package header";
  t[43] = "Dropping package";
  t[44] = "Creating package body";
  t[45] = "Recreating package body";
  t[46] = "Dropping package body";
  for (int kind : {53, 54, 55, 56, 57, 58, 59, 62, 63, 65}) {
    t[kind] = kSettingDescription;
  }
  t[67] = "Declaring UDF";
  t[68] = "Dropping UDF";
  t[70] = "Commiting work...";
  t[71] = "Rolling back...";
  t[72] = "Creating shadow";
  t[73] = "Setting documentation";
  t[74] = "Inserting into";
  t[75] = "Updating";
  t[76] = "Deleting from";
  t[96] = "Granting privileges";
  t[97] = "Revoking privileges";
  t[98] = "Executing procedure";
  t[99] = "Executing Firebird block";
  t[100] = "Executing QVSBlock";
  t[101] = "Executing SELECT";
  t[102] = "Input script:";
  t[105] = "Reconnecting to:";
  t[106] = "Importing data from external file";
  t[107] = "Inserting into";
  t[110] = "Testing conditional directive";
  for (int kind = 113; kind <= 125; ++kind) {
    t[kind] = kSettingDescription;
  }
  t[130] = "Merging into";
  t[132] = "Updating (or inserting into)";
  return t;
}();

}  // namespace

std::string GetStatementKindText(int kind, bool or_alter) {
  if (or_alter) {
    switch (kind) {
      case 13:
        return "Creating or altering view";
      case 17:
        return "Creating or altering procedure";
      case 21:
        return "Creating or altering trigger";
      default:
        break;
    }
  }
  if (kind < 0 || kind >= static_cast<int>(kKindTexts.size())) {
    return {};
  }
  return std::string(kKindTexts[static_cast<std::size_t>(kind)]);
}

std::string GetStatementDescription(const TScriptStatement& statement) {
  std::string text = GetStatementKindText(statement.Kind, statement.OrAlter);
  if (text.empty()) {
    return text;
  }
  const int kind = statement.Kind;
  if (kind != kKindCommit && kind != kKindRollback) {
    if (!statement.ObjectName.empty()) {
      text += " " + statement.ObjectName;
    }
    if (kind != kKindInput) {
      text += "...";
    }
  }
  if (kind == kKindConnect || kind == kKindCreateDatabase || kind == kKindReconnect) {
    text += " using " + (statement.Owner ? statement.Owner->ClientLibrary() : std::string());
    if (kind != kKindCreateDatabase) {
      text += ", " + statement.Extra;
    }
    text += "...";
  }
  return text;
}

}  // namespace qvs
