#pragma once

#include <functional>
#include <string>

#include "dbcomparer/engine/messages.h"
#include "dbcomparer/model/containers.h"

namespace dbc {

// What every extractor shares: the structure it fills, the kinds to extract, events and messages.
class TCustomExtract : public TStructureFiller {
 public:
  TCustomExtract() = default;
  virtual ~TCustomExtract();
  TCustomExtract(const TCustomExtract&) = delete;
  TCustomExtract& operator=(const TCustomExtract&) = delete;

  std::function<void(int value, int max_value)> OnProgressUpdate;
  std::function<void(int step, const std::string& caption, int value, int max_value)> OnProgressStep;
  std::function<void(const std::string&)> OnLogNextLine;
  std::function<void(const std::string&)> OnErrorMessage;
  int ProgressMax = 0;
  int ProgressPos = 0;
  bool ShowFullLog = true;
  TDatabaseType DatabaseType = TDatabaseType::dbAbstract;
  TCmpObjSetType CompareObjects = kDefaultObjectSet;

  TDBStructure* DBStructure() const { return structure_; }
  void SetDBStructure(TDBStructure* structure);
  virtual TMsgManager* GetMsgManager() { return &messages_; }
  // Called by a structure that goes away while linked.
  void StructureGone(const TDBStructure* structure) override {
    if (structure_ == structure) {
      structure_ = nullptr;
    }
  }

  // Clears the messages; the extractors fill the structure and return true when that worked.
  virtual bool ExtractDatabase();

 protected:
  void DoProgressUpdate(int value, int max_value);
  void DoProgressStep(int step, const std::string& caption, int value, int max_value);
  void DoLogLine(const std::string& text);
  // Goes to the handler (or stderr) and always into the message list.
  void DoErrorMessage(const std::string& text);

 private:
  TDBStructure* structure_ = nullptr;
  TMsgManager messages_;
};

}  // namespace dbc
