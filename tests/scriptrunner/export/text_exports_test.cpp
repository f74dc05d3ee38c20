#include <gtest/gtest.h>

#include "export_fixture.h"
#include "scriptrunner/export/ascii_export.h"

namespace qvs {
namespace {

using nlohmann::json;

const char* const kName1 = "Привіт, \"світ\"; a|b";
const char* const kNote1 = "line1\r\nline2 / \"q\" \x1F";

TEST_F(ExportTest, SeparatedValuesReadBackCellForCell) {
  const std::string plain = Export("csv", "plain.csv", "");
  EXPECT_EQ(ReadBack("csv", plain), json::parse(R"([
    ["ID","NAME","BIG","AMOUNT","D","TS","F","OK"],
    ["1","Привіт, \"світ\"; a|b","9999999999999999.99","12345678901234.57","31.01.2024","31.01.2024","1.50","True"],
    ["2","<b>two</b> &\r\nlines","-9999999999999999.99","0.00","01.01.1900","31.12.1999","-2.25","False"],
    ["3","","","","","","",""]])"));
  // A value holding the separator or a line break is quoted even without QuoteStrings; captions
  // and the last row end with CR LF.
  EXPECT_STARTS(FileText(plain), "ID;NAME;BIG;AMOUNT;D;TS;F;OK\r\n1;");
  EXPECT_ENDS(FileText(plain), "\r\n3;;;;;;;\r\n");

  const std::string quoted =
      Export("CSV", "quoted.csv",
             "ExportTextBlobs;QuoteStrings;WriteBOM;Delimiter=\"|\";OmitCaptions;"
             "FloatFormat=0.0000;DateFormat=yyyy-mm-dd;DateTimeFormat=yyyy-mm-dd hh:nn:ss",
             "ID, NAME, AMOUNT, D, TS, NOTE");
  EXPECT_EQ(ReadBack("csv", quoted, "|"),
            json::array({{"1", kName1, "12345678901234.5678", "2024-01-31", "2024-01-31 12:30:05", kNote1},
                         {"2", "<b>two</b> &\r\nlines", "-0.0001", "1900-01-01", "1999-12-31 00:00:00", ""},
                         {"3", "", "", "", "", ""}}));
  const std::string text = FileText(quoted);
  EXPECT_STARTS(text,
                "\xEF\xBB\xBF"
                "1|\"");
  // Only text values are quoted, and a null text stays bare.
  EXPECT_NE(text.find("|\"\"\r\n3|||||\r\n"), std::string::npos) << text;
}

TEST_F(ExportTest, OptionWordsCountOnlyAsWholeLines) {
  const struct {
    const char* options;
    const char* starts;
  } cases[] = {
      {"OmitCaptions=1", "ID;NAME\r\n"},  // not the bare word: captions stay
      {"omitcaptions", "1;"},
      {"Delimiter=", "ID;NAME\r\n"},  // an empty value keeps ';'
      {"Delimiter=\";\"", "ID;NAME\r\n"},
      {"Delimiter=,x;QuoteStrings", "ID,NAME\r\n1,\""},
  };
  for (const auto& c : cases) {
    EXPECT_STARTS(FileText(Export("CSV", "options.csv", c.options, "ID, NAME")), c.starts) << c.options;
  }
  // Four words may also be written "=1", and only so.
  EXPECT_EQ(
      ReadBack("packet", Export("XML", "one.xml", "Encoding=UTF-8;StringAsText=1", "NAME"))["rows"][0][0],
      kName1);
  EXPECT_EQ(
      ReadBack("packet", Export("XML", "true.xml", "Encoding=UTF-8;StringAsText=TRUE", "NAME"))["rows"][0][0],
      std::string("b64:") + kName1);
}

TEST_F(ExportTest, JsonRecordSetIsValidJsonWithExactNumbersAndLiterals) {
  const std::string path = Export("json", "rows.json", "ExportTextBlobs;DateTimeFormat=yyyy-mm-dd hh:nn");
  EXPECT_EQ(ReadBack("json", path), json::parse(R"([
    {"ID":"1","NAME":"Привіт, \"світ\"; a|b","BIG":"9999999999999999.99","AMOUNT":"12345678901234.5678",
     "D":"31.01.2024","TS":"2024-01-31 12:30","F":"1.5","NOTE":"line1\r\nline2 / \"q\" \u001f","OK":"true"},
    {"ID":"2","NAME":"<b>two</b> &\r\nlines","BIG":"-9999999999999999.99","AMOUNT":"-0.0001",
     "D":"01.01.1900","TS":"1999-12-31 00:00","F":"-2.25","NOTE":"","OK":"false"},
    {"ID":"3","NAME":null,"BIG":null,"AMOUNT":null,"D":null,"TS":null,"F":null,"NOTE":null,"OK":null}])"));
  const std::string text = FileText(path);
  EXPECT_STARTS(text, "{\"RecordSet\":[{\"ID\":1");
  EXPECT_NE(text.find("line1\\r\\nline2 \\/ \\\"q\\\" \\u001F\""), std::string::npos) << text;
  EXPECT_ENDS(text, "}]}");

  // Readable: CR LF and tabs by level, " : " between name and value; an empty set closes at once.
  const std::string readable = Export("Json", "readable.json", "Readable;WriteBOM", "ID FROM T WHERE ID = 3");
  EXPECT_EQ(FileText(readable), "\xEF\xBB\xBF{\"RecordSet\" : [\r\n\t{\r\n\t\t\"ID\" : 3\r\n\t}\r\n]}");
  const std::string empty = Export("JSON", "empty.json", "", "ID FROM T WHERE ID = 0");
  EXPECT_EQ(FileText(empty), "{\"RecordSet\":[]}");
}

TEST_F(ExportTest, DifAndSylkCarryEveryCell) {
  // Both forms are line based; cells with line breaks are left out here.
  const std::string dif = Export("DIF", "rows.dif", "", "ID, NAME, BIG, D FROM T WHERE ID <> 2 ORDER BY ID");
  EXPECT_EQ(ReadBack("dif", dif), json::parse(R"({
    "header": {"TABLE":"0,1","VECTORS":"0,4","TUPLES":"0,2"},
    "rows": [["ID","NAME","BIG","D"],
             ["1","Привіт, \"світ\"; a|b","9999999999999999.99","31.01.2024"],
             ["3","","",""]]})"));

  const std::string sylk =
      Export("sylk", "rows.slk", "", "ID, NAME, AMOUNT FROM T WHERE ID <> 2 ORDER BY ID");
  EXPECT_EQ(ReadBack("sylk", sylk), json::parse(R"([["ID","NAME","AMOUNT"],
    ["1","Привіт, \"світ\"; a|b","12345678901234.57"],["3","",""]])"));
  EXPECT_NE(FileText(sylk).find("C;X2;Y2;K\"Привіт, \"\"світ\"\";; a|b\"\r\n"), std::string::npos);
}

TEST_F(ExportTest, FixedWidthTextAlignsByKind) {
  // Through the dispatcher widths are not measured: a text column is its length plus one wide,
  // any other column as wide as its caption, and a longer value pushes the rest of the line.
  const std::string path = Export("txt", "rows.txt", "IntegerFormat=000", "ID, NAME, F, D");
  EXPECT_EQ(FileText(path),
            "ID NAME                                      F D\r\n"
            "001 Привіт, \"світ\"; a|b                       1.50 31.01.2024\r\n"
            "002 <b>two</b> &\r\nlines                       -2.25 01.01.1900\r\n"
            "003                                              ");
  const std::string bare = Export("TXT", "bare.txt", "OmitCaptions", "ID, F FROM T WHERE ID < 3");
  EXPECT_EQ(FileText(bare), "1 1.50\r\n2 -2.25");
}

TEST_F(ExportTest, UnknownFormatsAndBadTargetsAreReported) {
  EXPECT_EQ(ExportErrors("XLSB", Path("x.xlsb"), ""),
            std::vector<std::string>{"Unsupported export format: XLSB"});
  EXPECT_FALSE(std::filesystem::exists(Path("x.xlsb")));
  EXPECT_EQ(ExportErrors("CSV", "", ""), std::vector<std::string>{"Invalid file name!"});
  EXPECT_EQ(ExportErrors("CSV", Path("no/such/dir/x.csv"), "").size(), 1u);
}

}  // namespace
}  // namespace qvs

namespace qvs {
namespace {

TEST(FixedWidthText, MeasuredWidthsCaptionRenamesAndUserFormatsByCaption) {
  testsupport::TempDir dir;
  data::MemTable table;
  FillNumbers(table, 3);
  TVASCIIExport writer;
  writer.file_name = (dir.path() / "rows.txt").string();
  writer.dataset = &table;
  writer.title = "Title";
  writer.header.Add("Head");
  writer.footer.Add("Foot");
  writer.captions.Add("N=Number");  // a later line renames the result of an earlier one
  writer.captions.Add("number = No.");
  writer.user_formats.Add("No.=0000");
  writer.Execute();
  EXPECT_EQ(ExportTest::FileText(writer.file_name),
            "Title\r\n\r\nHead\r\nNo.\r\n0001\r\n0002\r\n0003\r\nFoot\r\n");
}

}  // namespace
}  // namespace qvs
