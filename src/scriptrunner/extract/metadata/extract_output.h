#pragma once

#include <string>

#include "scriptrunner/extract/metadata/extract_options.h"
#include "scriptrunner/extract/metadata/script_data_writer.h"

namespace qvs {

class TpFIBExtract;

// Where the extraction's text goes: the script writer with the statement terminator in force, and
// the per-object files of a version-control extraction.
class ExtractOutput {
 public:
  explicit ExtractOutput(TpFIBExtract& extractor) : extractor_(extractor) {}

  TSQLScriptDataWriter& Writer() { return writer_; }
  const TSQLScriptDataWriter& Writer() const { return writer_; }
  const std::string& Terminator() const { return terminator_; }
  void ResetTerminator() { terminator_ = ";"; }

  void Write(const std::string& text) { writer_.Write(text); }
  void SectionBanner(const std::string& title, bool flag = true);
  std::string CommitWorkText() const { return "COMMIT WORK" + terminator_; }
  void CommitAfterDDL();
  void SetTermCaret(bool on);
  void SetTermSemicolon(bool on);
  void AppendToObjectFile(const std::string& text, const std::string& name, bool append,
                          const std::string& ext);
  // Writes one object's statement (or its object file) between its events.
  void EmitObject(TExtractObject kind, const std::string& name, const std::string& text,
                  const std::string& ext);
  // A constraint or index statement; in per-object mode appended to its table's file.
  void AddToTable(TExtractObject kind, const std::string& name, const std::string& table,
                  const std::string& text, bool commit_after);

 private:
  TpFIBExtract& extractor_;
  TSQLScriptDataWriter writer_;
  std::string terminator_ = ";";
};

}  // namespace qvs
