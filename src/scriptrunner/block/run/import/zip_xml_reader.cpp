/*
 * Streams one member of a zip archive through libxml2's pull reader. The constructor walks the
 * archive's headers up to the wanted member and ties an XML reader to it; each Read or Skip then
 * makes libxml2 call ReadMember, which unpacks just the next piece. Archive and reader therefore
 * share one position, and the archive must not move to another header while the reader is in use.
 * When the member is absent there is no reader, so callers ask Found() before they read.
 */
#include "scriptrunner/block/run/import/zip_xml_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <stdexcept>

namespace qvs {
namespace {

// Follows libxml2's contract for read callbacks: the number of bytes, 0 at the end, -1 for an
// error.
int ReadMember(void* context, char* buffer, int length) {
  const la_ssize_t read =
      archive_read_data(static_cast<archive*>(context), buffer, static_cast<size_t>(length));
  return read < 0 ? -1 : static_cast<int>(read);
}

int KeepOpen(void*) {
  return 0;  // the archive closes with the reader object
}

}  // namespace

void ZipXmlReader::ArchiveFree::operator()(archive* a) const {
  archive_read_free(a);
}

ZipXmlReader::ZipXmlReader(const std::string& zip_file, const std::string& member)
    : archive_(archive_read_new()), member_(member) {
  archive* a = archive_.get();
  archive_read_support_format_zip(a);
  if (archive_read_open_filename(a, zip_file.c_str(), 65536) != ARCHIVE_OK) {
    throw std::runtime_error(std::ifstream(zip_file) ? "Not a zip file or damaged: " + zip_file
                                                     : "Cannot open file " + zip_file);
  }
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  // A warning still delivers a usable entry, so the search goes on.
  while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
    const char* name = archive_entry_pathname(entry);
    if (name != nullptr && member == name) {
      // No network and no entities: the document comes from outside.
      reader_.reset(xmlReaderForIO(ReadMember, KeepOpen, a, member.c_str(), nullptr, XML_PARSE_NONET));
      // Stops at this header: asking for the next one would skip the data the reader is about to
      // pull.
      return;
    }
  }
  if (status != ARCHIVE_EOF) {
    throw std::runtime_error("Not a zip file or damaged: " + zip_file);
  }
}

// Members go in reverse order, so the XML reader is freed before the archive it reads from.
ZipXmlReader::~ZipXmlReader() = default;

bool ZipXmlReader::Read() {
  const int status = xmlTextReaderRead(reader_.get());
  if (status < 0) {
    throw std::runtime_error("Damaged XML in " + member_);
  }
  return status == 1;
}

bool ZipXmlReader::Skip() {
  // This already lands on the node after the element; a Read() straight afterwards would pass over
  // that node.
  const int status = xmlTextReaderNext(reader_.get());
  if (status < 0) {
    throw std::runtime_error("Damaged XML in " + member_);
  }
  return status == 1;
}

std::string ZipXmlReader::Name() const {
  const xmlChar* name = xmlTextReaderConstLocalName(reader_.get());
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

std::string ZipXmlReader::Attribute(const char* name) const {
  // libxml2 returns a copy that has to be freed. A missing attribute and an empty one both give
  // "".
  xmlChar* value = xmlTextReaderGetAttribute(reader_.get(), reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) {
    return {};
  }
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool ZipXmlReader::IsStart(const char* name) const {
  return xmlTextReaderNodeType(reader_.get()) == XML_READER_TYPE_ELEMENT && Name() == name;
}

bool ZipXmlReader::IsEnd(const char* name) const {
  return xmlTextReaderNodeType(reader_.get()) == XML_READER_TYPE_END_ELEMENT && Name() == name;
}

bool ZipXmlReader::IsEmptyElement() const {
  // An element such as <c/> has no end node, so a loop that waits for IsEnd must test this first.
  return xmlTextReaderIsEmptyElement(reader_.get()) == 1;
}

std::string ZipXmlReader::InnerText() const {
  xmlChar* content = xmlTextReaderReadString(reader_.get());
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

}  // namespace qvs
