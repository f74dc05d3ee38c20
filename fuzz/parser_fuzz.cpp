// Feeds arbitrary texts to the three parse entry points; the first byte picks the entry point,
// the dialect and the server version. Checks that every finding and every declared variable lies
// within the text and that a parse ends with a context or the stack-overflow error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>

#include "scriptrunner/parser/parse_entry.h"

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
  for (const auto& sub : context.sub_contexts) {
    Check(sub->parent == &context);
    CheckContext(*sub, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t selector = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int dialect = (selector & 1) != 0 ? 3 : 1;
  constexpr int kServers[] = {qvs::kServerNone, qvs::kServerFB15, qvs::kServerFB25,
                              qvs::kServerFB30, qvs::kServerFB40, qvs::kServerYA10};
  const int server = kServers[((selector >> 1) & 7) % std::size(kServers)];
  std::unique_ptr<qvs::TParseContext> context;
  try {
    switch ((selector >> 4) % 3) {
      case 0:
        context = qvs::ParseBlock(text, dialect, server);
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
  return 0;
}
