#pragma once

#include <libxml/xmlreader.h>

#include <memory>
#include <string>

struct archive;

namespace qvs {

// One XML member of a zip file (an .xlsx or .ods document) read as a stream, without unpacking it.
class ZipXmlReader {
 public:
  // Throws when the file is no zip; Found() tells whether the member is there.
  ZipXmlReader(const std::string& zip_file, const std::string& member);
  ZipXmlReader(const ZipXmlReader&) = delete;
  ZipXmlReader& operator=(const ZipXmlReader&) = delete;
  ~ZipXmlReader();

  bool Found() const { return reader_ != nullptr; }
  // The next node; false at the end. A damaged member throws.
  bool Read();
  xmlTextReaderPtr Get() const { return reader_.get(); }

  // Of the current node: its local name, an attribute by its qualified name, and whether it is an
  // element start or end.
  std::string Name() const;
  std::string Attribute(const char* name) const;
  bool IsStart(const char* name) const;
  bool IsEnd(const char* name) const;
  bool IsEmptyElement() const;
  // The text inside the current element, markup left out.
  std::string InnerText() const;
  // Moves past the current element and what it holds; false at the end.
  bool Skip();

 private:
  struct ArchiveFree {
    void operator()(archive* a) const;
  };
  std::unique_ptr<archive, ArchiveFree> archive_;
  std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> reader_{nullptr, xmlFreeTextReader};
  std::string member_;
};

}  // namespace qvs
