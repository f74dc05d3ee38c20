/*
 * Tests file and memory streams that share one interface with 64-bit positions. Data passes from a
 * memory stream into a sparse file beyond 4 GiB and back through CopyFrom, and is compared byte
 * for byte. Read and Write return how much they moved, while ReadBuffer and WriteBuffer throw if
 * they can't move the full count. The rest covers the messages of failed opens and how size,
 * capacity and position of a memory stream affect each other.
 */
#include "base/files/stream64.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <numeric>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Owns a folder for as long as the object lives. The name depends on the process id alone, so two
// objects alive in one process would share the folder, and the first to go would delete it for
// both.
class TempDir {
 public:
  TempDir() : path_(fs::temp_directory_path() / ("tornel_stream64_" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::vector<unsigned char> Pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    // The i / 251 term breaks the repeat that i * 7 has every 256 bytes: byte 0 is 0, but byte 256
    // is 1. A block copied to the wrong place would therefore be noticed.
    bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  }
  return bytes;
}

TEST(Stream64, SparseFileRoundTripPastFourGiB) {
  const TempDir dir;
  const std::string name = dir.File("big.bin");
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  // Cut to 32 bits, this offset would be 12345, so a narrow position anywhere would put the data
  // near the start of the file.
  constexpr std::int64_t kOffset = 4 * kGiB + 12345;
  const std::vector<unsigned char> data = Pattern(200000);  // several copy buffers
  {
    // The block closes the file before its disk usage is read and it is opened again.
    base::TFileStream64 file(name, base::kFmCreate);
    file.SetSize(5 * kGiB);
    // SetSize leaves the position at the new end, which is why a Seek comes before the copy.
    EXPECT_EQ(file.Position(), 5 * kGiB);
    base::TMemoryStream64 source;
    source.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(file.Seek(kOffset, base::SeekOrigin::kBeginning), kOffset);
    EXPECT_EQ(file.CopyFrom(source, 0), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(file.Position(), kOffset + static_cast<std::int64_t>(data.size()));
  }
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  // Blocks are counted in units of 512 bytes. The file is 5 GiB long but holds about 200 KB of
  // data, so 64 MiB leaves ample room for the file system's own overhead.
  EXPECT_LT(info.st_blocks * 512, 64 * 1024 * 1024) << "the file should stay sparse";

  base::TFileStream64 file(name, base::kFmOpenRead | base::kFmShareDenyWrite);
  EXPECT_EQ(file.GetSize(), 5 * kGiB);
  file.SetPosition(kOffset);
  base::TMemoryStream64 copy;
  // With a count other than 0, the copy starts at the file's current position, set just above.
  copy.CopyFrom(file, static_cast<std::int64_t>(data.size()));
  // An assertion that stops the test, since memcmp below would read past a shorter buffer.
  ASSERT_EQ(copy.GetSize(), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(std::memcmp(copy.Memory(), data.data(), data.size()), 0);

  // Filled with ones so that the zeros checked below must have come from the file. They are the
  // four bytes just before the data, which were never written.
  unsigned char hole[4] = {1, 1, 1, 1};
  file.SetPosition(kOffset - 4);
  file.ReadBuffer(hole, 4);
  EXPECT_EQ(hole[0] | hole[1] | hole[2] | hole[3], 0);
  file.Seek(-2, base::SeekOrigin::kEnd);
  // Two bytes are left and four are asked for. Read would return 2, but ReadBuffer treats a short
  // read as an error.
  EXPECT_THROW(file.ReadBuffer(hole, 4), base::StreamReadError);
  EXPECT_THROW(file.WriteBuffer(hole, 1), base::StreamWriteError);  // opened for reading
}

TEST(Stream64, OpenErrorsNameTheFile) {
  const TempDir dir;
  const std::string missing = dir.File("missing.txt");
  try {
    base::TFileStream64 file(missing, base::kFmOpenRead);
    FAIL();
  } catch (const base::FileOpenError& error) {
    EXPECT_EQ(error.what(), "Cannot open file " + missing);
    EXPECT_EQ(error.os_error(), ENOENT);
  }
  // Creating a file doesn't create its missing parent folders, and the message says "create" where
  // opening says "open".
  const std::string nowhere = dir.File("no/such/dir.txt");
  try {
    base::TFileStream64 file(nowhere, base::kFmCreate);
    FAIL();
  } catch (const base::FileOpenError& error) {
    EXPECT_EQ(error.what(), "Cannot create file " + nowhere);
  }
}

TEST(Stream64, MemoryStreamGrowthAndBounds) {
  base::TMemoryStream64 stream;
  const unsigned char one = 0x5A;
  EXPECT_EQ(stream.Write(&one, 1), 1);
  // Capacity grows in steps of 8192 bytes, so a single byte takes a whole step.
  EXPECT_EQ(stream.Capacity(), 8192);
  EXPECT_EQ(stream.GetSize(), 1);

  // Writing past the end fills the gap with zeros.
  stream.SetPosition(8192 + 3);
  stream.WriteBuffer(&one, 1);
  EXPECT_EQ(stream.GetSize(), 8196);
  EXPECT_EQ(stream.Capacity(), 16384);
  EXPECT_EQ(stream.Memory()[8192], std::byte{0});

  // Reads stop at the end; a negative position or count reads and writes nothing.
  unsigned char buffer[8] = {};
  stream.SetPosition(8194);
  // Eight bytes are asked for, but 8196 - 8194 leaves two.
  EXPECT_EQ(stream.Read(buffer, 8), 2);
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), base::StreamReadError);
  stream.SetPosition(-1);
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  EXPECT_EQ(stream.Write(buffer, 1), 0);
  EXPECT_EQ(stream.Write(buffer, -1), 0);

  // Shrinking moves a position that lay beyond the new end; a smaller capacity shrinks the size.
  stream.SetPosition(8000);
  stream.SetSize(100);
  EXPECT_EQ(stream.Position(), 100);
  stream.SetSize(9000);
  // 10 is rounded up to one step of 8192, and the size of 9000 is cut to match.
  stream.SetCapacity(10);
  EXPECT_EQ(stream.Capacity(), 8192);
  EXPECT_EQ(stream.GetSize(), 8192);
  EXPECT_THROW(stream.SetSize(-1), base::StreamRangeError);

  stream.Clear();
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.Capacity(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(Stream64, CopyFromZeroTakesTheWholeSource) {
  base::TMemoryStream64 source;
  std::vector<unsigned char> data(70000);
  // The counter is an int and each value is cut to a byte, so the data runs from 0 to 255 over and
  // over.
  std::iota(data.begin(), data.end(), 0);
  source.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  source.SetPosition(500);  // ignored for a count of 0

  base::TMemoryStream64 target;
  EXPECT_EQ(target.CopyFrom(source, 0), 70000);
  ASSERT_EQ(target.GetSize(), 70000);
  EXPECT_EQ(std::memcmp(target.Memory(), data.data(), data.size()), 0);

  source.SetPosition(69990);
  // Ten bytes remain after 69990. An explicit count must be met in full, so asking for 20 throws.
  EXPECT_THROW(target.CopyFrom(source, 20), base::StreamReadError);
}

}  // namespace
