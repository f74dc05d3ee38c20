// The output services the section writers share.
#include "scriptrunner/extract/metadata/extract_output.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "sql/sql_text.h"

namespace qvs {

// Both the comments switch and the caller's flag must be on; a caller uses the flag to suppress
// one heading without touching the options.
void ExtractOutput::SectionBanner(const std::string& title, bool flag) {
  if (extractor_.Options.Has(TExtractOption::eopIncludeComments) && flag) {
    Write("\r\n\r\n" + MakeCommentBanner(title) + "\r\n\r\n");
  }
}

// The commit ends with the terminator in force, so between the two SET TERM switches it reads
// COMMIT WORK^ and not COMMIT WORK;.
void ExtractOutput::CommitAfterDDL() {
  if (!extractor_.VCSFiles && extractor_.OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit)) {
    Write(CommitWorkText() + "\r\n\r\n");
  }
}

// The statement is still closed by the old semicolon; terminator_ changes only after it is
// written, and later commits pick up the caret.
void ExtractOutput::SetTermCaret(bool on) {
  if (on && !extractor_.Options.Has(TExtractOption::eopDontUseSetTerm)) {
    Write("\r\n\r\nSET TERM ^ ;\r\n\r\n");
    terminator_ = "^";
  }
}

// Callers pass the same value as to SetTermCaret, so that the switches stay paired. The closing
// caret is the terminator still in force at that point.
void ExtractOutput::SetTermSemicolon(bool on) {
  if (on && !extractor_.Options.Has(TExtractOption::eopDontUseSetTerm)) {
    Write("\r\nSET TERM ; ^\r\n\r\n");
    terminator_ = ";";
  }
}

void ExtractOutput::AppendToObjectFile(const std::string& text, const std::string& name, bool append,
                                       const std::string& ext) {
  // No separator is added between folder and name, so the folder text has to bring its own.
  const std::string path = extractor_.output_folder_ + name + "." + ext;
  std::ofstream file;
  if (append) {
    // Appending never creates a file: if it is missing, the stream stays closed and the error
    // branch below reports it. The object's main file therefore has to be written first.
    if (std::filesystem::exists(path)) {
      file.open(path, std::ios::binary | std::ios::app);
    }
  } else {
    file.open(path, std::ios::binary | std::ios::trunc);
  }
  // Without an OnError handler the failure ends the extraction by exception; with one, this text
  // is dropped and the work goes on.
  if (!file.is_open()) {
    const std::string message = "Cannot open file " + path;
    if (!extractor_.OnError) {
      throw std::runtime_error(message);
    }
    extractor_.OnError(TExtractObject::eoObjectFile, path, message);
    return;
  }
  file << text;
}

void ExtractOutput::EmitObject(TExtractObject kind, const std::string& name, const std::string& text,
                               const std::string& ext) {
  extractor_.Notify(extractor_.OnBeforeExtractMetaObject, kind, name);
  // In per-object mode the file is replaced and gets no commit; in a script the text is written as
  // it stands, followed by the optional commit.
  if (extractor_.VCSFiles) {
    AppendToObjectFile(base::Trim(text), name, false, ext);
  } else {
    Write(text);
    CommitAfterDDL();
  }
  extractor_.Notify(extractor_.OnAfterExtractMetaObject, kind, name);
}

void ExtractOutput::AddToTable(TExtractObject kind, const std::string& name, const std::string& table,
                               const std::string& text, bool commit_after) {
  extractor_.Notify(extractor_.OnBeforeExtractMetaObject, kind, name);
  // Trimming removes the statement's own line breaks, so one is put in front to separate it from
  // what the table's file already holds. commit_after has no effect in this mode.
  if (extractor_.VCSFiles) {
    AppendToObjectFile("\r\n" + base::Trim(text), table, true, "tbl");
  } else {
    Write(text);
    if (commit_after) {
      CommitAfterDDL();
    }
  }
  extractor_.Notify(extractor_.OnAfterExtractMetaObject, kind, name);
}

}  // namespace qvs
