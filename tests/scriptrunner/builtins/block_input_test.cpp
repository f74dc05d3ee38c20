/*
 * Feeds JSON text to a block through its input event and checks which input variables it changes.
 * Each test hands one text to the shared helper, which runs the same small block and returns its
 * rows. The block prints every variable in a single row, so untouched defaults are visible next to
 * the values that were set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../block/run/block_fixture.h"

namespace qvs {
namespace {

class BlockInput : public BlockTest {
 protected:
  // Three input variables, shown with their kinds; the items of Z are listed after a "/".
  std::vector<std::string> RunWithInput(const std::string& json) {
    // The text is captured by value, so the handler kept in block_ does not depend on the caller's
    // string.
    block_.Events().on_get_input = [json](TQVSBlock&, std::string& input) { input = json; };
    Run("EXECUTE QVSBLOCK (X INTEGER = 1, Y VARCHAR(10) = 'y', Z VARIANT = 'z')\n"
        "RETURNS (R VARCHAR(200))\nAS\nBEGIN\n"
        "  R = qvsc_Concat(qvsc_IIF(X IS NULL, 'null', X), '|', qvsc_IIF(Y IS NULL, 'null', Y), '|',\n"
        "    qvsc_IIF(Z IS NULL, 'null', Z), '/', qvsc_High(Z), ':', Z[1]);\n"
        "  SUSPEND;\nEND");
    return rows_;
  }
};

TEST_F(BlockInput, SetsInputVariablesByPosition) {
  // The fourth item has no variable left and is ignored. The last used value exceeds 32 bits,
  // which Z can take as a VARIANT.
  EXPECT_EQ(
      RunWithInput(R"({"input":{"items":[{"value":5},{"value":"five"},{"value":3000000000},{"value":9}]}})"),
      (std::vector<std::string>{"5|five|3000000000/0:"}));
}

TEST_F(BlockInput, FewerItemsLeaveTheRestAndObjectsWithoutValueAreSkipped) {
  // An explicit null does set X, whereas the object without a value uses up the second position
  // and leaves Y at its default.
  EXPECT_EQ(RunWithInput(R"({"INPUT":{"ITEMS":[{"value":null},{"name":"y"}]}})"),
            (std::vector<std::string>{"null|y|z/0:"}));
}

// Array values fill the items; an object inside is no item.
TEST_F(BlockInput, SetsInputVariablesByNameInAnyCase) {
  // Z receives items 0 and 1, so its highest index is 1 and it prints as its first item. The
  // unknown name is passed over and x, having no value, keeps 1.
  EXPECT_EQ(RunWithInput(R"({"input":{"byname":true,"items":[{"name":"z","value":[1,"two",{"x":1}]},)"
                         R"({"name":"nosuch","value":1},{"name":"x"},{"name":"Y","value":2.5}]}})"),
            (std::vector<std::string>{"1|2.5|1/1:two"}));
}

TEST_F(BlockInput, TextThatDoesNotParseChangesNothing) {
  // The text breaks only after the complete item for X, yet X stays 1: nothing is applied from a
  // text that fails later on.
  EXPECT_EQ(RunWithInput(R"({"input":{"items":[{"value":5}]]})"), (std::vector<std::string>{"1|y|z/0:"}));
  EXPECT_EQ(block_.GetInputVars().size(), 3u);
}

}  // namespace
}  // namespace qvs
