/*
 * Gathers the listed files into one folder object, hands that to a cabinet object and writes it
 * through a GIO stream. Smart pointers own the GLib objects, so an exception at any step releases
 * them. One GError pointer serves all the calls: a failure throws at once, so it is still null
 * when the next call receives it.
 */
#include "net/cabinet_writer.h"

#include <libgcab.h>

#include <algorithm>
#include <stdexcept>

namespace net {
namespace {

template <typename T>
struct GUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GOwned = std::unique_ptr<T, GUnref<T>>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

[[noreturn]] void Fail(const std::string& what, GError* error) {
  // Takes over the error, so it is freed during unwinding, after its message has been copied into
  // the exception. A null error leaves just the text.
  const std::unique_ptr<GError, ErrorFree> owned(error);
  throw std::runtime_error(what + (error != nullptr ? ": " + std::string(error->message) : std::string()));
}

}  // namespace

void WriteCabinet(const std::string& cabinet_name,
                  const std::vector<std::pair<std::string, std::filesystem::path>>& files, bool store) {
  const GOwned<GCabCabinet> cabinet(gcab_cabinet_new());
  const GOwned<GCabFolder> folder(gcab_folder_new(store ? GCAB_COMPRESSION_NONE : GCAB_COMPRESSION_MSZIP));
  GError* error = nullptr;
  for (const auto& [name, path] : files) {
    // Cabinets separate folders with a backslash.
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    const GOwned<GFile> source(g_file_new_for_path(path.c_str()));
    const GOwned<GCabFile> file(gcab_file_new_with_file(stored.c_str(), source.get()));
    if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, &error)) {
      Fail("Cannot add \"" + path.string() + "\" to the cabinet", error);
    }
  }
  if (!gcab_cabinet_add_folder(cabinet.get(), folder.get(), &error)) {
    Fail("Cannot write the cabinet", error);
  }
  const GOwned<GFile> target(g_file_new_for_path(cabinet_name.c_str()));
  const GOwned<GFileOutputStream> out(
      g_file_replace(target.get(), nullptr, FALSE, G_FILE_CREATE_PRIVATE, nullptr, &error));
  if (!out) {
    Fail("Cannot create \"" + cabinet_name + "\"", error);
  }
  // Closing can report a late write failure, so it is checked too. After a failed write it is not
  // tried, which keeps the first error.
  if (!gcab_cabinet_write_simple(cabinet.get(), G_OUTPUT_STREAM(out.get()), nullptr, nullptr, nullptr,
                                 &error) ||
      !g_output_stream_close(G_OUTPUT_STREAM(out.get()), nullptr, &error)) {
    Fail("Cannot write \"" + cabinet_name + "\"", error);
  }
}

}  // namespace net
