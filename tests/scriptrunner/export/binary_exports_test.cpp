#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export_fixture.h"

namespace qvs {
namespace {

using nlohmann::json;

const char* const kName1 = "Привіт, \"світ\"; a|b";
const char* const kNote1 = "line1\r\nline2 / \"q\" \x1F";

TEST_F(ExportTest, DbfTableWithMemoFileReadsBackByteForByte) {
  const std::string path = Export("DBF", "table.dbf", "");
  const json table = ReadBack("dbf", path);  // CP1251, as the code page byte says
  EXPECT_EQ(table["version"], 0x83);
  EXPECT_EQ(table["codepage_byte"], 0xC9);
  EXPECT_EQ(table["header_len"], 33 + 32 * 10);
  EXPECT_EQ(table["record_len"], 1 + 20 + 40 + 15 + 15 + 8 + 25 + 15 + 10 + 10 + 1);
  EXPECT_EQ(table["fields"], json::parse(R"([
    {"name":"ID","type":"N","len":20,"dec":0,"offset":1},{"name":"NAME","type":"C","len":40,"dec":0,"offset":21},
    {"name":"BIG","type":"N","len":15,"dec":2,"offset":61},{"name":"AMOUNT","type":"N","len":15,"dec":4,"offset":76},
    {"name":"D","type":"D","len":8,"dec":0,"offset":91},{"name":"TS","type":"C","len":25,"dec":0,"offset":99},
    {"name":"F","type":"N","len":15,"dec":4,"offset":124},{"name":"NOTE","type":"M","len":10,"dec":0,"offset":139},
    {"name":"PIC","type":"M","len":10,"dec":0,"offset":149},{"name":"OK","type":"L","len":1,"dec":0,"offset":159}])"));
  // Numbers wider than their column are starred rather than cut into another number.
  EXPECT_EQ(table["rows"][0], json::array({std::string(19, ' ') + "1",
                                           kName1 + std::string(21, ' '),
                                           std::string(15, '*'),
                                           std::string(15, '*'),
                                           "20240131",
                                           "31.01.2024 12:30:05      ",
                                           std::string(12, ' ') + "1.5",
                                           {{"block", 1}, {"text", kNote1}},
                                           {{"block", 2}, {"text", std::string("\0я", 3)}},
                                           "T"}));
  EXPECT_EQ(table["rows"][1][3], std::string(8, ' ') + "-0.0001");
  EXPECT_EQ(table["rows"][1][7], nullptr);  // an empty memo takes no block
  EXPECT_EQ(table["rows"][2],
            json::array({std::string(19, ' ') + "3", std::string(40, ' '), std::string(15, ' '),
                         std::string(15, ' '), std::string(8, ' '), std::string(25, ' '),
                         std::string(15, ' '), nullptr, nullptr, " "}));
  EXPECT_EQ(table["memo_next_block"], 3);
  EXPECT_EQ(table["memo_size"], 3 * 512);
}

TEST_F(ExportTest, DbfNamesCodePagesAndTargetFiles) {
  // The plain layout: no memo, version 3, header 97, record 1 + 40 + 20.
  const std::string unrelated = Path("plain.txt");
  std::ofstream(unrelated) << "keep me";
  std::ofstream(Path("plain.dbt")) << "memo of an older table";
  Export("DBF", "plain.txt", "", "NAME, ID");
  const json plain = ReadBack("dbf", Path("plain.DBF"));
  EXPECT_EQ(plain["version"], 3);
  EXPECT_EQ(plain["header_len"], 97);
  EXPECT_EQ(plain["record_len"], 61);
  EXPECT_EQ(plain["fields"][1], json::parse(R"({"name":"ID","type":"N","len":20,"dec":0,"offset":41})"));
  EXPECT_EQ(FileText(unrelated), "keep me");
  EXPECT_FALSE(std::filesystem::exists(Path("plain.dbt")));

  // OEM texts, dates for timestamps, unique names cut to ten bytes on a character.
  Export("dbf", "dos", "ConvertToDOS;DateTimeAsDate",
         "NAME AS \"Назва товару\", TS, ID AS LONG_NAME_ONE, ID AS LONG_NAME_TWO, F FROM T ORDER BY ID");
  const json dos = ReadBack("dbf", Path("dos.DBF"), "cp866");
  EXPECT_EQ(dos["codepage_byte"], 0x65);
  // CP866 has no Ukrainian "і": it becomes the nearest Latin letter rather than stopping the export.
  EXPECT_EQ(dos["rows"][0][0], "Привiт, \"свiт\"; a|b" + std::string(21, ' '));
  EXPECT_EQ(dos["rows"][0][1], "20240131");
  EXPECT_EQ(dos["rows"][2][1], std::string(8, ' '));
  const std::string raw = FileText(Path("dos.DBF"));
  EXPECT_EQ(raw.substr(32, 11), std::string("\xCD\xC0\xC7\xC2\xC0 \xD2\xCE\xC2\xC0\0", 11));  // CP1251 name
  EXPECT_EQ(raw.substr(32 + 32 * 2, 10), "LONG_NAME_");
  EXPECT_EQ(raw.substr(32 + 32 * 3, 10), "LONG_NAM_1");
  EXPECT_NE(raw.find(" \x8F\xE0\xA8\xA2i\xE2,"), std::string::npos);  // the record in CP866 bytes
}

TEST_F(ExportTest, XmlDataPacketKeepsDefinitionsAndValues) {
  const std::string path =
      Export("XML", "packet.xml", "Encoding=UTF-8;StringAsText;DateTimeAsText=1;MemoAsText");
  const json packet = ReadBack("packet", path);
  EXPECT_EQ(packet["root"]["version"], "2.000");
  EXPECT_EQ(packet["count"], "3");
  EXPECT_EQ(packet["defs"][2],
            json::parse(R"({"name":"BIG","fieldkind":"data","datatype":"bcd","fieldsize":"2",
    "displaylabel":"BIG","editmask":"","displaywidth":"10","fieldindex":"2","required":"false","readonly":"false"})"));
  // A memo with a byte XML cannot hold falls back to Base64; so do binary blobs.
  EXPECT_EQ(packet["rows"][0],
            json::array({"1", kName1, "9999999999999999.99", "12345678901234.5678", "2024-01-31",
                         "2024-01-31 12:30:05", "1.5", std::string("b64:") + kNote1, "hex:00ff", "True"}));
  EXPECT_EQ(packet["rows"][1][1], "<b>two</b> &\r\nlines");
  EXPECT_EQ(packet["rows"][1][7], "");  // an empty memo: an empty value
  EXPECT_EQ(packet["rows"][2], json::parse("[\"3\",null,null,null,null,null,null,null,null,null]"));
  const std::string text = FileText(path);
  EXPECT_STARTS(text, "<?xml version=\"1.0\"\r\n encoding=\"UTF-8\"\r\n standalone=\"yes\"?>\r\n");
  EXPECT_ENDS(text, "</recorddata>\r\n</datapacket>\r\n");

  // Without an encoding every text goes out as Base64, whatever the options say.
  const std::string plain = Export("xml", "plain.xml", "StringAsText", "ID, NAME FROM T WHERE ID = 1");
  EXPECT_EQ(ReadBack("packet", plain)["rows"], json::array({{"1", std::string("b64:") + kName1}}));
  EXPECT_STARTS(FileText(plain), "<?xml version=\"1.0\"\r\n standalone");
  const std::string empty = Export("XML", "empty.xml", "", "ID FROM T WHERE ID = 0");
  EXPECT_EQ(ReadBack("packet", empty)["count"], "0");
}

}  // namespace
}  // namespace qvs
