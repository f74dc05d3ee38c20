// The model file: the chunk layout, every object kind written and read back, the reading rules for
// old and foreign files, and damaged files refused with the offset of the damage.
#include <gtest/gtest.h>

#include <filesystem>

#include "byte_builder.h"
#include "chunk_walk.h"
#include "dbmodel/model/model_file.h"
#include "dbmodel/model/shapes.h"
#include "model_builders.h"

namespace dbm {
namespace {

using namespace testing;

// Reads the bytes into a new document and writes that one out. If the result equals the input,
// nothing the writer stores was lost or changed in reading.
std::string WriteAgain(TDocument& original, const std::string& bytes) {
  TDocument copy;
  ReadModel(bytes, copy);
  // Reading takes a name number and a handle for every object it makes; the stored counters are
  // what the file holds.
  copy.SetNextNameNumber(original.NextNameNumber());
  copy.SetFirstFreeHandle(original.FirstFreeHandle());
  return WriteModel(copy);
}

TEST(ModelFile, ARecordIsTagLengthAndPayloadWithItsEndMarkerCounted) {
  ModelWriter out;
  // The length of a record is known only once its members are written, so the mark is kept and
  // handed to EndRecord.
  const std::size_t mark = out.BeginRecord(10);
  out.Int32(11, 0x01020304);
  out.Text(31, "ab");
  out.EndRecord(mark);
  EXPECT_EQ(out.Data(), Record(10, {I32(11, 0x01020304), Text(31, "ab")}));
  // The length 0x18 is 24: 10 bytes for the number (tag 2, length 4, value 4), 8 for the text of
  // two letters and 6 for the end marker. The header's own 6 bytes are not counted. The expected
  // string is given its size because it holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(out.Data().substr(0, 6), std::string("\x0A\x00\x18\x00\x00\x00", 6));
}

TEST(ModelFile, AModelWithEveryKindOfObjectReadsBackAsWritten) {
  TDocument doc;
  BuildEveryKindModel(doc);
  const std::string bytes = WriteModel(doc);
  EXPECT_EQ(WriteAgain(doc, bytes), bytes);

  TDocument copy;
  ReadModel(bytes, copy);
  const auto& tables = copy.GetTableList();
  ASSERT_EQ(tables.size(), 2u);
  // The list does not follow the order of creation: goods was added first, yet stands at index 1,
  // after STOCK.
  const TCaseTable& goods = *tables[1].second;
  EXPECT_EQ(goods.Name(), "Товари");
  EXPECT_EQ(goods.Fields.GetItem(1)->Description, "Назва товару");
  // A column given no identity kind must come back as -1 and not as 0.
  EXPECT_EQ(goods.Fields.GetItem(0)->IdentityKind, -1);
  EXPECT_EQ(goods.Fields.GetItem(4)->IdentityKind, 1);
  // One rectangle for each area the table lies on, the main one and the one added.
  EXPECT_EQ(goods.Rects().size(), 2u);
  EXPECT_DOUBLE_EQ(goods.Rects()[1].Left, 300);
  EXPECT_EQ(goods.Layers().size(), 2u);
  EXPECT_EQ(copy.Exceptions.GetItem(0)->Message, "\xCD\xE5\xEC\xE0\xBA");
  EXPECT_EQ(copy.Generators.GetItem(0)->StartValue, 5000000000);
  EXPECT_EQ(copy.Domains.GetItem(0)->Name, "D_MONEY");
  EXPECT_EQ(copy.Areas().Count(), 2);
  EXPECT_EQ(copy.Settings().FontCharset, 204);
  EXPECT_EQ(copy.StatementHookBlock, doc.StatementHookBlock);
  int links = 0;
  for (TGraphicalObject* object : copy.Objects().Items()) {
    if (auto* link = dynamic_cast<TLink*>(object)) {
      ++links;
      // The file stores the ends of a link as handles, so this shows that both were found again
      // among the objects read.
      EXPECT_TRUE(link->HasEnds());
    }
  }
  EXPECT_EQ(links, 2);
}

TEST(ModelFile, PlacementsAndRoutesAreLaidOutPerArea) {
  TDocument doc;
  TArea& b = AddArea(doc, "B");
  TArea& c = AddArea(doc, "C");
  TCaseTable& table = AddTable(doc, {0, 0, 100, 100});
  table.AddToArea(&b);
  table.AddToArea(&c);
  TCaseTable& other = AddTable(doc, {300, 0, 400, 100});
  other.AddToArea(&b);
  TLink& link =
      TLink::Create(doc, TLink::Kind::kTable, table, other, {{50, 50}, {200, 40}, {350, 50}}, false);
  link.AddToArea(&b);
  // Index 1 is the route on area B. It gets four points against three on the main area, so the
  // counts checked below tell the two routes apart.
  link.ApplyTracedRoute(1, {{50, 50}, {200, 50}, {200, 60}, {350, 60}});

  const std::string bytes = WriteModel(doc);
  const ModelReader in(bytes);
  const std::vector<Chunk> table_chunks = Members(in, Find(in, {12, 50}));
  const std::vector<std::int16_t> tags = Tags(table_chunks);
  const auto first_area = std::find(tags.begin(), tags.end(), 74);
  ASSERT_NE(first_area, tags.end());
  // The three area references come first, followed by a single chunk that holds the rectangles of
  // all three.
  EXPECT_EQ(std::vector<std::int16_t>(first_area, first_area + 4),
            (std::vector<std::int16_t>{74, 74, 74, 65}));
  // Three rectangles of four doubles: 3 * 4 * 8 = 96 bytes.
  EXPECT_EQ(Find(in, {12, 50, 65}).length, 96u);
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 77), 0) << "no external file for an ordinary table";

  // One four-byte count per area, 3 and 4. The points of both routes follow each other in a chunk
  // of their own, (3 + 4) * 16 = 112 bytes, and only the counts tell where one route ends and the
  // next begins.
  const Chunk counts = Find(in, {12, 214, 211});
  ASSERT_EQ(counts.length, 8u);
  EXPECT_EQ(in.Int32(counts, 0), 3);
  EXPECT_EQ(in.Int32(counts, 4), 4);
  const Chunk points = Find(in, {12, 214, 210});
  EXPECT_EQ(points.length, 112u);
  EXPECT_DOUBLE_EQ(in.Point(points, 1).X, 200);
  // Styles are stored one higher than they are held in memory: a line style of 0 is written as 1,
  // a begin style of 0 as 1 and an end style of 1 as 2.
  EXPECT_EQ(in.Int32(Find(in, {12, 214, 224})), 1);
  EXPECT_EQ(in.Int32(Find(in, {12, 214, 220})), 1);
  EXPECT_EQ(in.Int32(Find(in, {12, 214, 221})), 2);
}

// Document records written by hand, read by the model.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::function<void(TDocument&)> check;
};

// GoogleTest finds this overload by the type of its argument and prints the name of the case
// instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

std::string Doc(std::initializer_list<std::string> members) {
  return Record(10, members);
}

std::string Rect(std::int16_t tag, double l, double t, double r, double b) {
  return ValueChunk(tag, Doubles({l, t, r, b}));
}

// The default flag is a single byte. The zero byte is built by count, because a literal holding
// just a zero would convert to an empty string.
std::string Area(std::int32_t handle, const char* name, bool is_default) {
  return Record(
      651, {I32(655, handle), Text(652, name), ValueChunk(654, is_default ? "\x01" : std::string(1, '\0'))});
}

// An initializer list cannot be extended, so the handle and name are joined with the further
// members by hand, and the end marker that Record would add is appended here.
std::string TableRecord(std::int32_t handle, const char* name, std::initializer_list<std::string> more) {
  std::string payload = I32(67, handle) + Text(51, name);
  for (const std::string& member : more) {
    payload += member;
  }
  return ValueChunk(50, payload + EndMarker());
}

class ModelFileReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ModelFileReading, ReadsAsTheFormatSays) {
  TDocument doc;
  ReadModel(GetParam().bytes, doc);
  GetParam().check(doc);
}

// Gives null unless there is exactly one table, so cases check the pointer before they use it.
TCaseTable* OnlyTable(TDocument& doc) {
  const auto& tables = doc.GetTableList();
  return tables.size() == 1 ? tables[0].second : nullptr;
}

// In these records 12 holds the objects, 50 is a table, 214 a link, 200 an older form of link and
// 650 the list of areas. Within a link, 217 is its own handle, and 226 and 227 are the handles of
// its two ends. Each case writes only the members it needs, so a table may lack a rectangle and a
// link its route. A link whose end handle matches no object, as 999 below, is left out of the
// document.
const ReadCase kReadCases[] = {
    {"OnlySizeGivesADefaultLayer", Doc({ValueChunk(11, Le(500, 4) + Le(400, 4))}),
     [](TDocument& doc) {
       EXPECT_EQ(doc.DocumentWidth(), 500);
       EXPECT_EQ(doc.DocumentHeight(), 400);
       ASSERT_EQ(doc.Layers().Count(), 1);
       EXPECT_EQ(doc.Layers().First()->Name(), "Default Layer");
       EXPECT_TRUE(doc.Layers().First()->Visible());
       EXPECT_TRUE(doc.Objects().IsEmpty());
     }},
    {"ObjectsWithoutAreasGetTheMainSubjectArea",
     Doc({Record(12, {TableRecord(200, "T", {Rect(65, 1, 2, 3, 4)})})}),
     [](TDocument& doc) {
       // Neither an area nor a layer is in the bytes, so the reader has to supply both and put the
       // table on them.
       ASSERT_EQ(doc.Areas().Count(), 1);
       EXPECT_EQ(doc.MainArea()->Name(), "Main Subject Area");
       TCaseTable* table = OnlyTable(doc);
       ASSERT_NE(table, nullptr);
       EXPECT_EQ(table->Areas(), std::vector<TArea*>{doc.MainArea()});
       EXPECT_DOUBLE_EQ(table->FirstRect().Right, 3);
       EXPECT_TRUE(table->IsOnLayer(doc.Layers().DefaultLayer()))
           << "a file without layers puts tables on the default";
     }},
    {"WithoutADefaultAreaTheFirstIsMain", Doc({Record(650, {Area(300, "A", false), Area(301, "B", false)})}),
     [](TDocument& doc) {
       // Neither record carries the default flag, so the order in the file decides.
       EXPECT_EQ(doc.MainArea()->Name(), "A");
       EXPECT_EQ(doc.CurrentArea(), doc.MainArea());
     }},
    {"AnUnknownTagIsSkippedAndWhatFollowsIsRead",
     Doc({Record(12, {TableRecord(200, "T", {RawChunk(9999, 5, "12345"), Text(62, "after")})})}),
     [](TDocument& doc) {
       // The length in the unknown chunk's header, 5, is enough to step over it; the description
       // behind it is found only if exactly that many bytes are skipped.
       ASSERT_NE(OnlyTable(doc), nullptr);
       EXPECT_EQ(OnlyTable(doc)->Description(), "after");
     }},
    {"AnsiTextBecomesUtf8ButExceptionMessagesStayRaw",
     Doc({Record(12, {TableRecord(200, "\xD2\xEE\xE2\xE0\xF0",
                                  {Record(250, {Record(300, {Text(311, "\xD6\xB3\xED\xE0")})})})}),
          Record(257, {Record(1000, {Text(1001, "E"), Text(1002, "\xCD\xE5\xEC\xE0\xBA")})})}),
     [](TDocument& doc) {
       ASSERT_NE(OnlyTable(doc), nullptr);
       // Each Cyrillic letter takes one byte in CP1251 and two in UTF-8, so the five bytes of the
       // table name become ten. The five bytes of the exception message must stay five.
       EXPECT_EQ(OnlyTable(doc)->Name(), "Товар");
       EXPECT_EQ(OnlyTable(doc)->Fields.GetItem(0)->Name, "Ціна");
       EXPECT_EQ(doc.Exceptions.GetItem(0)->Message, "\xCD\xE5\xEC\xE0\xBA");
     }},
    {"AGeneratorStartThatIsNoNumberReadsAsZero",
     Doc({Record(258, {Record(1100, {Text(1101, "G1"), Text(1103, "abc")}),
                       Record(1100, {Text(1101, "G2"), Text(1103, "-5000000000")})})}),
     [](TDocument& doc) {
       // The start value is stored as text. Text that is not a number must not stop the reading,
       // and the second generator shows that the sign and values beyond 32 bits are kept.
       EXPECT_EQ(doc.Generators.GetItem(0)->StartValue, 0);
       EXPECT_EQ(doc.Generators.GetItem(1)->StartValue, -5000000000);
     }},
    {"StoredLinkCodesOutOfRangeReadAsDefaults",
     Doc({Record(
         12,
         {TableRecord(200, "A", {Rect(65, 0, 0, 10, 10)}), TableRecord(201, "B", {Rect(65, 50, 0, 60, 10)}),
          Record(214, {I32(217, 300), I32(226, 200), I32(227, 201), I32(220, 0), I32(221, 13), I32(224, 7)}),
          Record(214,
                 {I32(217, 301), I32(226, 200), I32(227, 201), I32(220, 11), I32(221, 12), I32(224, 3)})})}),
     [](TDocument& doc) {
       auto* first = dynamic_cast<TLink*>(doc.Objects().FindByHandle(300));
       auto* second = dynamic_cast<TLink*>(doc.Objects().FindByHandle(301));
       ASSERT_NE(first, nullptr);
       ASSERT_NE(second, nullptr);
       // End styles are stored as 1 to 12, one above the value in memory. The first link has 0 and
       // 13, both outside, and gets the default 10 at each end; its line code 7 falls back to 0.
       EXPECT_EQ(first->BeginStyle(), 10);
       EXPECT_EQ(first->EndStyle(), 10);
       EXPECT_EQ(first->LineStyle(), 0);
       EXPECT_EQ(first->GetPointCount(), 2) << "a link without a route runs between the centres";
       // This 10 is no default: the stored 11 is in range and gives 11 - 1 = 10. In the same way
       // 12 gives 11 and the line code 3 gives 2.
       EXPECT_EQ(second->BeginStyle(), 10);
       EXPECT_EQ(second->EndStyle(), 11);
       EXPECT_EQ(second->LineStyle(), 2);
     }},
    {"AnOldLinkWithOneRouteLiesOnTheMainArea",
     Doc({Record(
         12,
         {TableRecord(200, "A", {Rect(65, 0, 0, 10, 10)}), TableRecord(201, "B", {Rect(65, 50, 0, 60, 10)}),
          Record(200, {I32(217, 300), I32(226, 200), I32(227, 201), I32(203, 3),
                       ValueChunk(204, Doubles({5, 5, 30, 40, 55, 5})), ValueChunk(205, "\x01")})})}),
     [](TDocument& doc) {
       auto* link = dynamic_cast<TLink*>(doc.Objects().FindByHandle(300));
       ASSERT_NE(link, nullptr);
       // The older record names no area and has one route: a count of 3, six doubles for the
       // points and a flag for the broken line. The main area is the only place to put it.
       EXPECT_EQ(link->Areas(), std::vector<TArea*>{doc.MainArea()});
       EXPECT_EQ(link->GetPointCount(), 3);
       EXPECT_TRUE(link->IsBrokenLine());
       EXPECT_DOUBLE_EQ(link->GetPoint(1).Y, 40);
     }},
    {"ALinkWhoseEndIsMissingIsDropped",
     Doc({Record(12,
                 {TableRecord(200, "A", {}), Record(214, {I32(217, 300), I32(226, 200), I32(227, 999)})})}),
     [](TDocument& doc) { EXPECT_EQ(doc.Objects().Count(), 1); }},
    {"ADamagedHandleCounterHandsOutNoHandleTwice", Doc({I32(21, 0), Record(12, {TableRecord(5, "T", {})})}),
     [](TDocument& doc) {
       // The stored counter says 0 while the table already holds handle 5. The counter has to be
       // raised above every handle read, or an object made later would share one with the table,
       // and the layer made by the reader must not end up with 0.
       EXPECT_NE(doc.Layers().First()->Handle(), 0);
       EXPECT_GT(doc.FirstFreeHandle(), 5);
       EXPECT_NO_THROW(WriteModel(doc));
     }},
    {"AFileWithoutLayersLeavesNotesAndViewsOffTheDefaultLayer",
     Doc({Record(12, {Record(700, {I32(712, 200)}), Record(850, {I32(865, 201)}),
                      Record(100, {I32(107, 202)}), Record(150, {I32(157, 203)})})}),
     [](TDocument& doc) {
       const TLayer* layer = doc.Layers().DefaultLayer();
       // Handles 200 and 201 come from the records 700 and 850, and 202 and 203 from 100 and 150.
       // Without layers in the file only the last two are put on the default one.
       EXPECT_FALSE(doc.Objects().FindByHandle(200)->IsOnLayer(layer));
       EXPECT_FALSE(doc.Objects().FindByHandle(201)->IsOnLayer(layer));
       EXPECT_TRUE(doc.Objects().FindByHandle(202)->IsOnLayer(layer));
       EXPECT_TRUE(doc.Objects().FindByHandle(203)->IsOnLayer(layer));
     }},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, ModelFileReading, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Damaged files: each is refused with the offset where the damage lies.
struct DamageCase {
  const char* name;
  std::string bytes;
  // Counted in bytes from the start of the file, and pointing at the header of the chunk at fault,
  // not at its contents.
  std::size_t offset;
  // A part of the expected message; the full text may say more.
  const char* reason;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

// Must stand before the table of cases, whose last offset uses its size: objects at namespace
// level in one file are initialised in the order they are written.
const std::string kGoodTable = TableRecord(200, "T", {});

// Each header takes 6 bytes, so the document starts at 0, its first member at 6 and the first
// member of that at 12. The truncated file would have 34 bytes; cut to 20, its outer record claims
// 28 with only 14 left, hence offset 0. The last offset passes two headers and the table, then the
// link's header (6) and four numbers of 10 bytes (40), to reach the count. That count claims 5
// points where the four doubles make 2.
const DamageCase kDamageCases[] = {
    {"ChunkLongerThanItsRecord", Doc({Record(12, {RawChunk(50, 500, "x")})}), 12, "runs past its record"},
    {"NegativeLength", Doc({RawChunk(31, -4, "")}), 6, "negative length"},
    {"TruncatedFile", Doc({I32(13, 1), Text(31, "header")}).substr(0, 20), 0, "runs past its record"},
    {"RecordWithoutEndMarker", ValueChunk(10, I32(13, 1)), 0, "no end marker"},
    {"ValueShorterThanItsType", Doc({ValueChunk(13, "\x01\x02")}), 6, "too short"},
    {"TextLongerThanTheFile", Doc({RawChunk(31, 1 << 30, "abc")}), 6, "runs past its record"},
    {"LinkCountBeyondItsPoints",
     Doc({Record(12, {kGoodTable,
                      Record(214, {I32(217, 300), I32(226, 200), I32(227, 200), I32(228, 0),
                                   ValueChunk(211, Le(5, 4)), ValueChunk(210, Doubles({1, 2, 3, 4}))})})}),
     12 + kGoodTable.size() + 6 + 40, "point count"},
};

class DamagedModelFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedModelFile, IsRefusedWithTheOffset) {
  TDocument doc;
  try {
    ReadModel(GetParam().bytes, doc);
    // Reached only when ReadModel returns normally. An exception of another type is not caught
    // below and fails the test as well.
    FAIL() << "no error";
  } catch (const ModelFileError& error) {
    EXPECT_EQ(error.Offset(), GetParam().offset) << error.what();
    EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedModelFile, ::testing::ValuesIn(kDamageCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ModelFileLoading, OnlyAModelFileChangesTheDocumentAndFailuresAreReported) {
  // The process number keeps test runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("dbmodel-file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string text_file = (dir / "notes.txt").string();
  WriteFileBytes(text_file, "just some text");
  // A file that does not look like a model gives an empty document here and no exception; the
  // editor window is stricter and refuses such a file.
  EXPECT_TRUE(LoadModelFile(text_file)->Objects().IsEmpty());

  // A file that cannot be read has its own exception type, apart from the one for damaged
  // contents.
  EXPECT_THROW(LoadModelFile((dir / "missing.mdl").string()), ModelFileAccessError);

  TDocument doc;
  BuildEveryKindModel(doc);
  const std::string bytes = WriteModel(doc);
  const std::string cut = (dir / "cut.mdl").string();
  WriteFileBytes(cut, bytes.substr(0, bytes.size() / 2));
  try {
    LoadModelFile(cut);
    // Records the failure without leaving the test, so the check of the whole file and the removal
    // of the directory still run.
    ADD_FAILURE() << "a cut model file loaded";
  } catch (const ModelFileError& error) {
    // The bytes alone do not know where they came from, so the loader has to add the path to the
    // message.
    EXPECT_NE(std::string(error.what()).find(cut), std::string::npos) << error.what();
  }
  const std::string whole = (dir / "whole.mdl").string();
  WriteFileBytes(whole, bytes);
  EXPECT_EQ(LoadModelFile(whole)->GetTableList().size(), 2u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dbm
