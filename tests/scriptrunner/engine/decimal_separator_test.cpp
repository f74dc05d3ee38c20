#include <fstream>
#include <iterator>

#include "scriptrunner/block/run/global_vars.h"
#include "session_fixture.h"

namespace qvs {
namespace {

// QVS$DECIMAL_SEPARATOR, set by a block or before the run, governs how the script prints numbers
// wherever OUTPUT names no separator; an empty value brings the point back.
TEST_F(SessionTest, TheGlobalDecimalSeparatorGovernsPrintedNumbers) {
  TQVSGlobalVars globals;
  engine_.SetGlobalVars(&globals);
  const std::string out = Path("numbers.txt");
  const auto set = [](const std::string& value) {
    return "EXECUTE QVSBLOCK AS BEGIN qvsc_SetGlobalVar('qvs$decimal_separator', " + value + "); END;\n";
  };
  Run(Create("d.fdb") + "OUTPUT '" + out + "' DELIMITER ';';\n" + "SELECT 1.5 FROM RDB$DATABASE;\n" +
      set("',;'") +
      "SELECT 2.5, CAST(0.125 AS DOUBLE PRECISION) FROM RDB$DATABASE;\n"
      "EXECUTE QVSBLOCK RETURNS (N NUMERIC(9,2)) AS BEGIN N = 3.25; SUSPEND; END;\n" +
      set("''") + "SELECT 4.5 FROM RDB$DATABASE;\n" + set("','") + "OUTPUT '" + out +
      "' DELIMITER ';' DECIMALSEPARATOR '.';\nSELECT 5.5 FROM RDB$DATABASE;\nOUTPUT;\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  std::ifstream file(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
            "1.5\r\n2,5;0,125\r\n3,25\r\n4.5\r\n5.5\r\n");
}

}  // namespace
}  // namespace qvs
