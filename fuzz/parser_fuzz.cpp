// Feeds arbitrary texts to the three parse entry points; the first byte picks the entry point,
// the dialect and the server version. Checks that every finding, declared variable and statement
// lies within the text, that part markers point into the list, that the SQL texts can be built,
// and that a parse ends with a context or the stack-overflow error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>

#include "scriptrunner/block/syntax/parse_entry.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void CheckContext(const qvs::TParseContext& context, std::size_t size) {
  const auto within = [size](int position, int length) {
    return position >= 0 && length >= 0 && static_cast<std::size_t>(position + length) <= size;
  };
  for (std::size_t i = 0; i < context.errors.Count(); ++i) {
    const qvs::TParserError& error = context.errors[i];
    Check(within(error.position, error.length));
    (void)error.GetMessageText();
  }
  for (std::size_t i = 0; i < context.vars.Count(); ++i) {
    const qvs::TVar& var = context.vars[i];
    Check(within(var.declaration_position, var.declaration_length));
    Check(var.default_text.size() <= size);
  }
  for (std::size_t i = 0; i < context.statements.Count(); ++i) {
    const qvs::TQVSProcStatement& statement = *context.statements.GetItem(static_cast<int>(i));
    Check(statement.kind != qvs::BlockStatementKind::kProvisional);
    Check(within(statement.source_start, std::max(0, statement.source_end - statement.source_start)));
    Check(statement.text_start >= 0 && static_cast<std::size_t>(statement.text_start) <= size);
    for (const qvs::TQVSProcStatement* part :
         {statement.first_part, statement.second_part, statement.third_part}) {
      Check(part == nullptr || context.statements.IndexOf(part) > static_cast<int>(i));
    }
  }
  for (const auto& sub : context.sub_contexts) {
    Check(sub->parent == &context);
    CheckContext(*sub, size);
  }
}

// A few built-ins so that calls, lazy forms and constants compile as they do in the runner.
qvs::BlockBuiltins Builtins() {
  static const qvs::TQVSBlockFunctions functions = [] {
    qvs::TQVSBlockFunctions f;
    const auto none = [](qvs::EvalStack&, qvs::BlockHost*, qvs::Variant&) {};
    f.AddFunction("qvsc_iif", 3, 0, 0, "", none);
    f.AddFunction("qvsc_coalesce", -1, 0, 0, "", none);
    f.AddFunction("qvsc_decode", -3, 0, 0, "", none);
    f.AddFunction("now", 0, 0, 0, "", none);
    f.AddNamespaceFunction("str", "up", 0, 0, "", none, 1);
    return f;
  }();
  static const qvs::TQVSBlockConstants constants = [] {
    qvs::TQVSBlockConstants c;
    c.Add("answer", qvs::Variant(42));
    return c;
  }();
  return {&functions, &constants};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t selector = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int dialect = (selector & 1) != 0 ? 3 : 1;
  constexpr qvs::ServerCode kServers[] = {qvs::ServerCode::kNone, qvs::ServerCode::kFB15,
                                          qvs::ServerCode::kFB25, qvs::ServerCode::kFB30,
                                          qvs::ServerCode::kFB40, qvs::ServerCode::kYA10};
  const qvs::ServerCode server = kServers[((selector >> 1) & 7) % std::size(kServers)];
  std::unique_ptr<qvs::TParseContext> context;
  try {
    switch ((selector >> 4) % 3) {
      case 0:
        context = qvs::ParseBlock(text, dialect, server, Builtins());
        break;
      case 1:
        context = qvs::ParsePSQLObject(text, dialect, server);
        break;
      default:
        context = qvs::ParseExecuteBlock(text, dialect, server);
        break;
    }
  } catch (const qvs::ParserOverflowError&) {
    return 0;
  }
  Check(context != nullptr);
  CheckContext(*context, text.size());
  context->statements.PrepareSQLTexts(text);
  return 0;
}
