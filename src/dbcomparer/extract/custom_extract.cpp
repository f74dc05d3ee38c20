/*
 * Keeps an extractor and its structure linked in both directions and forwards progress, log lines
 * and errors to optional handlers.
 */
#include "dbcomparer/extract/custom_extract.h"

namespace dbc {

TCustomExtract::~TCustomExtract() {
  // The structure may have been given to another extractor since; that newer link must stay.
  if (structure_ != nullptr && structure_->Extractor == this) {
    structure_->Extractor = nullptr;
  }
}

void TCustomExtract::SetDBStructure(TDBStructure* structure) {
  // Unlinks the former structure first, so it does not keep a pointer to an extractor that no
  // longer fills it.
  if (structure_ != nullptr && structure_ != structure && structure_->Extractor == this) {
    structure_->Extractor = nullptr;
  }
  structure_ = structure;
  if (structure_ != nullptr) {
    structure_->Extractor = this;
  }
}

bool TCustomExtract::ExtractDatabase() {
  messages_.Clear();
  return false;
}

void TCustomExtract::DoProgressUpdate(int value, int max_value) {
  if (OnProgressUpdate) {
    OnProgressUpdate(value, max_value);
  }
}

void TCustomExtract::DoProgressStep(int step, const std::string& caption, int value, int max_value) {
  if (OnProgressStep) {
    OnProgressStep(step, caption, value, max_value);
  }
}

void TCustomExtract::DoLogLine(const std::string& text) {
  if (OnLogNextLine) {
    OnLogNextLine(text);
  }
}

void TCustomExtract::DoErrorMessage(const std::string& text) {
  if (OnErrorMessage) {
    OnErrorMessage(text);
  } else {
    ShowErrorDialog(text);
  }
  // Recorded without an object, as an error, so HasErrors turns true even when a handler took the
  // text.
  messages_.AddObjectMessage(text, kMsgError, nullptr);
}

}  // namespace dbc
