// The design model in block code: qvsc_CreateModelScript writes a model file's DDL script, and
// qvsc_dbd_GetObjectProp reads the model objects that the script's hooks receive.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "dbmodel/model/model_file.h"
#include "dbmodel/script/script_producer.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/parse_entry.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

// A model object handed to a hook block: the block holds its handle, never its address.
class ModelObjectReference : public TBuiltinObject {
 public:
  explicit ModelObjectReference(const dbm::ModelPropertySource* of) : source(of) {}
  // Not owned. Freeing the handle destroys this wrapper and leaves the model object alone, so the
  // model has to outlive the handle.
  const dbm::ModelPropertySource* source;
};

// Only text and boolean properties have a counterpart in block code; whatever else the value holds
// becomes NULL.
Variant ToVariant(const dbm::PropValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return Variant(*text);
  }
  if (const auto* flag = std::get_if<bool>(&value)) {
    return Variant(*flag);
  }
  return Variant::Null();
}

// A hook of the script producer run as a block of the block language.
class HookBlockRun : public dbm::HookBlock {
 public:
  // Prepares the text once, so that the producer can run the hook many times. A syntax error
  // throws here, and no half-prepared hook object comes into being.
  explicit HookBlockRun(const std::string& text) {
    block_.SetText(text);
    block_.Prepare();
    if (!block_.GetPrepared() || !block_.SyntaxErrorMessage().empty()) {
      throw std::runtime_error(block_.SyntaxErrorMessage());
    }
  }

  std::size_t InputCount() const override { return block_.GetInputVars().size(); }
  std::size_t OutputCount() const override { return block_.GetOutputVars().size(); }

  // Has to run before the inputs are filled for the next call. It frees the handles of the
  // previous call first, which makes them invalid for block code; without it one more handle would
  // pile up for each object passed.
  void Reset() override {
    for (const std::int32_t handle : references_) {
      block_.BuiltinHandles()->Free(Variant(handle));
    }
    references_.clear();
    block_.Reset();
  }

  void SetInputText(std::size_t index, const std::string& value) override {
    block_.GetInputVars().at(index)->SetValue(Variant(value));
  }

  // The block receives an integer handle, which DbdGetObjectProp turns back into the object. The
  // handle is noted in references_ so that Reset can free it.
  void SetInputObject(std::size_t index, const dbm::ModelPropertySource* object) override {
    const std::int32_t handle =
        block_.BuiltinHandles()->Register(std::make_unique<ModelObjectReference>(object));
    references_.push_back(handle);
    block_.GetInputVars().at(index)->SetValue(Variant(handle));
  }

  // Returns the error text instead of throwing, so an empty optional means success.
  std::optional<std::string> Execute() override {
    block_.Execute();
    if (block_.EndedWithError()) {
      const TQVSBlockError* error = block_.LastError();
      return error != nullptr ? error->message : std::string("the block ended with an error");
    }
    return std::nullopt;
  }

  // NULL comes back as no value, which keeps it apart from an output holding an empty string.
  std::optional<std::string> OutputText(std::size_t index) const override {
    const Variant& value = block_.GetOutputVars().at(index)->Value();
    return value.IsNull() ? std::nullopt : std::optional<std::string>(value.ToString());
  }

 private:
  // Mutable because the const methods InputCount, OutputCount and OutputText have to reach the
  // block's variables.
  mutable TQVSBlock block_;
  // Handles registered since the last Reset.
  std::vector<std::int32_t> references_;
};

class BlockLanguageRun : public dbm::BlockLanguage {
 public:
  std::unique_ptr<dbm::HookBlock> Prepare(const std::string& text) override {
    return std::make_unique<HookBlockRun>(text);
  }

  // Parses the block without running it and collects the tables its statements affect. Names are
  // not made unique, so a table used by two statements is listed twice.
  std::vector<std::string> RelationsReadBy(const std::string& block_text) override {
    const std::unique_ptr<TParseContext> parsed =
        ParseBlock(block_text, 3, ServerCode::kNone, BlockBuiltinRegistry());
    std::vector<std::string> relations;
    for (std::size_t i = 0; i < parsed->statements.Count(); ++i) {
      for (const auto& [name, type] : parsed->statements.GetItem(static_cast<int>(i))->affected_objects) {
        if (type == kObjTable) {
          relations.push_back(name);
        }
      }
    }
    return relations;
  }
};

// Options bit 1: names upper-cased; bit 2: the object descriptions. No other bit is passed on.
void CreateModelScript(EvalStack& stack, BlockHost* host, Variant& result) {
  // Options is declared last and therefore popped first. A value of 3 sets both flags, and 4 sets
  // neither.
  const std::uint32_t options = static_cast<std::uint32_t>(PopArg(stack).ToInt64());
  const std::string script_file = PopArg(stack).ToString();
  const std::string model_file = PopArg(stack).ToString();
  result = Variant(std::string());
  // The editor reads any other file as an empty model; a script of nothing would pass for success.
  if (!dbm::IsModelFile(model_file)) {
    throw std::runtime_error("The file " + model_file + " is not a model file.");
  }
  const std::unique_ptr<dbm::TDocument> document = dbm::LoadModelFile(model_file);
  BlockLanguageRun language;
  // The producer is given a pointer to language and works on the loaded document, so both are
  // declared before it and are destroyed after it.
  dbm::TCaseScriptProducer producer(&language);
  producer.SetDocument(*document);
  producer.Flags = ((options & 1) != 0 ? dbm::kScriptUpperCaseNames : 0) |
                   ((options & 2) != 0 ? dbm::kScriptDescriptions : 0);
  // Opened only once the model has loaded, because opening empties an existing file: a wrong model
  // file leaves the old script untouched. Binary mode keeps line breaks as the producer writes
  // them.
  std::ofstream output(script_file, std::ios::binary | std::ios::trunc);
  if (!output) {
    throw std::runtime_error("Cannot create the script file " + script_file + ".");
  }
  producer.OutputStream = &output;
  producer.GenerateScript();
  // Closing flushes the buffer, so the check below also catches a write that fails only at the
  // end, such as on a full disk.
  output.close();
  if (!output) {
    throw std::runtime_error("Cannot write the script file " + script_file + ".");
  }
  // What the server will refuse is the model's to mend; the script is written as the model has it.
  if (auto* block = dynamic_cast<TQVSBlock*>(host)) {
    // Warnings are shown as progress lines and do not fail the call. Without a running block as
    // host they are not shown.
    for (const std::string& warning : producer.Warnings()) {
      block->DoProgress("Warning: " + warning);
    }
  }
  // Checked after the file is closed, so the incomplete script stays on disk for the user although
  // the call fails.
  if (!producer.Errors().empty()) {
    std::string text = "The script " + script_file + " of " + model_file + " is written, but not all of it:";
    for (const std::string& error : producer.Errors()) {
      text += "\r\n" + error;
    }
    throw std::runtime_error(text);
  }
}

// The property name is upper-cased, so block code may write it in any case. A missing host, an
// unknown handle and a handle of another kind of object give NULL and raise no error.
void DbdGetObjectProp(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string property = base::AsciiUpper(PopArg(stack).ToString());
  const Variant object = PopArg(stack);
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  const auto* reference = handles != nullptr ? handles->Find<ModelObjectReference>(object) : nullptr;
  result = reference != nullptr ? ToVariant(reference->source->GetObjectProp(property)) : Variant::Null();
}

// The counts 3 and 2 must match the pops in the two functions.
const BuiltinEntry kDesignModelBuiltins[] = {
    {"qvsc_CreateModelScript", 3, "\"ModelFile : string\", \"ScriptFile : string\", \"Options : cardinal\"",
     CreateModelScript},
    {"qvsc_dbd_GetObjectProp", 2, "\"Object : variant\", \"PropName : string\"", DbdGetObjectProp},
};

}  // namespace

void RegisterDesignModelBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kDesignModelBuiltins);
}

}  // namespace qvs
