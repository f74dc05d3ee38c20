#pragma once

namespace qvs {

class TpFIBExtract;

// What frames the extracted statements: the script header (dialect, names, client library and
// CREATE DATABASE or CONNECT) and the run files of a script written in several files.
class ScriptFrame {
 public:
  explicit ScriptFrame(TpFIBExtract& extractor) : extractor_(extractor) {}

  void WriteHeader();
  void WriteRunFiles();

 private:
  void WriteCreateDatabase();
  void WriteConnect();

  TpFIBExtract& extractor_;
};

}  // namespace qvs
