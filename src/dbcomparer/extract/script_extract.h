#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbcomparer/extract/custom_extract.h"

namespace dbc {

class TIbParser;

// Fills a structure by parsing DDL script files instead of reading a database, so that a database
// can be compared with a script, or two scripts with each other.
class TCustomScriptExtract : public TCustomExtract {
 public:
  TCustomScriptExtract();
  ~TCustomScriptExtract() override;

  // Supplies a script's text instead of the file; answers whether it did.
  std::function<bool(const std::string& file_name, std::string& text)> OnLoadScript;
  std::function<void(const std::string&)> OnDebugMessage;

  // One name, or several each in double quotes ("a.sql" "b.sql"); each may be a wildcard pattern.
  void SetScriptFileName(const std::string& text);
  const std::string& ScriptFileName() const { return script_file_name_; }
  // The existing files the name expands to, in order.
  const std::vector<std::string>& ScriptFiles() const { return script_files_; }

  // True when every file was read and parsed without an error. The message list holds the
  // extractor's own errors and the parser's errors and warnings, with their lines.
  bool ExtractDatabase() override;

 protected:
  virtual std::unique_ptr<TIbParser> CreateParser();
  virtual void PrepareParser(TIbParser& parser);
  virtual std::string ClassName() const { return "TCustomScriptExtract"; }

 private:
  bool LoadScript(const std::string& file_name, std::string& text);

  std::string script_file_name_;
  std::vector<std::string> script_files_;
};

// The Firebird flavour: bodies are parsed too, so dependencies are known.
class TIBScriptExtract : public TCustomScriptExtract {
 public:
  TIBScriptExtract();

 protected:
  std::unique_ptr<TIbParser> CreateParser() override;
  void PrepareParser(TIbParser& parser) override;
  std::string ClassName() const override { return "TIBScriptExtract"; }
};

// The file names a script-file text names: a list of quoted names, or one name (its enclosing
// quotes removed), each expanded as a file pattern.
std::vector<std::string> SplitScriptFileNames(const std::string& text);

}  // namespace dbc
