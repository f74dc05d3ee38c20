#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace report {

// One file inside an OpenDocument package besides content.xml and styles.xml (pictures).
struct OdfPart {
  std::string path;  // "Pictures/1.png"
  std::string media_type;
  std::string bytes;
};

// Writes an OpenDocument package: "mimetype" first and stored, as readers require, then the
// manifest, content.xml, styles.xml and the extra parts; written whole or not at all.
void WriteOdfPackage(const std::filesystem::path& file, const std::string& mimetype,
                     const std::string& content_xml, const std::string& styles_xml,
                     const std::vector<OdfPart>& parts = {});

// The namespace declarations the exports use, for the root element of content.xml and styles.xml.
extern const char* const kOdfNamespaces;

}  // namespace report
