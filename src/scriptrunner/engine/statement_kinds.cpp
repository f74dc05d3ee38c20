#include "scriptrunner/engine/statement_kinds.h"

#include "scriptrunner/engine/pfib_script.h"

namespace qvs {

std::string GetStatementKindText(int kind, bool /*or_alter*/) {
  switch (kind) {
    case kKindConnect:
      return "Connecting to:";
    case kKindCreateDatabase:
      return "Creating database";
    case kKindExecuteQvsBlock:
      return "Executing QVSBlock";
    case kKindInput:
      return "Input script:";
    case kKindReconnect:
      return "Reconnecting to:";
    default:
      return {};
  }
}

std::string GetStatementDescription(const TScriptStatement& statement) {
  std::string text = GetStatementKindText(statement.Kind, statement.OrAlter);
  if (text.empty()) {
    return text;
  }
  const int kind = statement.Kind;
  if (kind != 70 && kind != 71) {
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
