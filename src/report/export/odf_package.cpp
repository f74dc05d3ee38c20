/*
 * Packs the parts of an OpenDocument file into a zip archive with libzip and puts it in the
 * target's place at the end. WriteOdfPackage sets the order: ReplacingFile supplies a temporary
 * path, PackageWriter fills an archive there, Close makes libzip write it, and Commit comes last.
 * A failing libzip call throws ReportError, so Commit is not reached.
 */
#include "report/export/odf_package.h"

#include <zip.h>

#include <deque>
#include <memory>

#include "base/files/replacing_file.h"
#include "report/report_value.h"

namespace report {

const char* const kOdfNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\"";

namespace {

// Discarding frees the archive without writing it; this happens when an exception ends the writer
// before Close has succeeded.
struct ZipDiscarder {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscarder>;

class PackageWriter {
 public:
  // The archive is opened at the temporary path; the target serves only to name the document in
  // error messages.
  explicit PackageWriter(const std::filesystem::path& target, const std::filesystem::path& temporary)
      : target_(target) {
    int error = 0;
    archive_.reset(zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive_) {
      Fail("cannot be created");
    }
  }

  void Add(const std::string& name, const std::string& bytes, bool stored) {
    // libzip reads the buffer at close time: it must stay alive until then.
    const std::string& kept = buffers_.emplace_back(bytes);
    // The final 0 leaves the buffer in our ownership, so libzip does not free it.
    zip_source_t* source = zip_source_buffer(archive_.get(), kept.data(), kept.size(), 0);
    if (source == nullptr) {
      Fail("cannot be filled");
    }
    const zip_int64_t index = zip_file_add(archive_.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // A successful add hands the source over to the archive. Only after a failure is it still ours
    // to free.
    if (index < 0) {
      zip_source_free(source);
      Fail("cannot be filled");
    }
    if (stored &&
        zip_set_file_compression(archive_.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
      Fail("cannot be filled");
    }
  }

  void Close() {
    // After a failure the archive is still open and stays with the smart pointer, which discards
    // it.
    if (zip_close(archive_.get()) != 0) {
      Fail("cannot be written");
    }
    archive_.release();  // zip_close freed it
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw ReportError("the document '" + target_.string() + "' " + what);
  }

  std::filesystem::path target_;
  ZipArchive archive_;
  std::deque<std::string> buffers_;  // a deque keeps the strings where they are as it grows
};

// Paths and media types are written without escaping, so they must hold no XML special characters.
std::string Manifest(const std::string& mimetype, const std::vector<OdfPart>& parts) {
  std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.2\">\n"
      " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"" +
      mimetype +
      "\"/>\n"
      " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
      " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n";
  for (const OdfPart& part : parts) {
    manifest += " <manifest:file-entry manifest:full-path=\"" + part.path + "\" manifest:media-type=\"" +
                part.media_type + "\"/>\n";
  }
  return manifest + "</manifest:manifest>\n";
}

}  // namespace

void WriteOdfPackage(const std::filesystem::path& file, const std::string& mimetype,
                     const std::string& content_xml, const std::string& styles_xml,
                     const std::vector<OdfPart>& parts) {
  base::ReplacingFile output(file);
  {
    // The inner block ends the writer and its buffers before the file is committed.
    PackageWriter writer(file, output.TemporaryPath());
    writer.Add("mimetype", mimetype, true);
    writer.Add("META-INF/manifest.xml", Manifest(mimetype, parts), false);
    writer.Add("content.xml", content_xml, false);
    writer.Add("styles.xml", styles_xml, false);
    for (const OdfPart& part : parts) {
      // Extra parts are stored uncompressed: PNG, JPEG and GIF data are compressed already.
      writer.Add(part.path, part.bytes, true);
    }
    writer.Close();
  }
  output.Commit();
}

}  // namespace report
