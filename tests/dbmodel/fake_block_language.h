#pragma once

#include <functional>
#include <map>
#include <regex>
#include <stdexcept>

#include "dbmodel/ddl/name_rule.h"
#include "dbmodel/script/block_language.h"

namespace dbm::testing {

// Hooks whose behaviour a test sets: `run` gets the input texts (object inputs as their names) and
// fills the outputs, or returns an error message.
struct FakeHook : HookBlock {
  std::size_t inputs = 1;
  std::size_t outputs = 1;
  std::function<std::optional<std::string>(const std::vector<std::string>&,
                                           std::vector<std::optional<std::string>>&)>
      run;
  std::vector<std::string> in;
  std::vector<std::optional<std::string>> out;

  std::size_t InputCount() const override { return inputs; }
  std::size_t OutputCount() const override { return outputs; }
  void Reset() override {
    in.assign(inputs, "");
    out.assign(outputs, std::nullopt);
  }
  void SetInputText(std::size_t index, const std::string& value) override { in.at(index) = value; }
  void SetInputObject(std::size_t index, const ModelPropertySource* object) override {
    const PropValue name = object->GetObjectProp("Name");
    in.at(index) = std::holds_alternative<std::string>(name) ? std::get<std::string>(name) : "(document)";
  }
  std::optional<std::string> Execute() override { return run(in, out); }
  std::optional<std::string> OutputText(std::size_t index) const override { return out.at(index); }
};

// Block texts map to hooks by their text; relations are the names after FROM and JOIN.
struct FakeBlockLanguage : BlockLanguage {
  std::map<std::string, std::function<std::unique_ptr<HookBlock>()>> hooks;
  std::vector<std::string> parsed;

  std::unique_ptr<HookBlock> Prepare(const std::string& text) override {
    const auto found = hooks.find(text);
    if (found == hooks.end()) {
      throw std::runtime_error("syntax error in " + text);
    }
    return found->second();
  }
  std::vector<std::string> RelationsReadBy(const std::string& block_text) override {
    parsed.push_back(block_text);
    std::vector<std::string> names;
    const std::regex relation(R"((?:FROM|JOIN)\s+([A-Za-z0-9_$]+))", std::regex::icase);
    for (auto it = std::sregex_iterator(block_text.begin(), block_text.end(), relation);
         it != std::sregex_iterator(); ++it) {
      if ((*it)[1] != "RDB$DATABASE") {
        names.push_back((*it)[1]);
      }
    }
    return names;
  }
};

}  // namespace dbm::testing
