/*
 * Checks how TVar stores a scalar beside indexed and keyed items, and how TVars finds variables by
 * name. The tests cover slot growth, text appending, keys, resizing and rotation, name quoting by
 * dialect, and defaults evaluated from byte code. Default tests write opcodes into default_code,
 * then let InitDefaultValue convert the result to data_type. Each test builds its own variables,
 * but inside a test later expectations depend on earlier writes, so statement order matters.
 */
#include "scriptrunner/block/vm/variables.h"

#include <gtest/gtest.h>

#include "scriptrunner/block/vm/byte_code_stream.h"

namespace {

using qvs::TVar;
using qvs::Variant;

// Goes through GetItemByIndex so comparisons see what a reader of the variable would see,
// including a first item whose text was grown by AppendText.
std::vector<Variant> Items(const TVar& var) {
  std::vector<Variant> out;
  for (int i = 0; i < var.GetItemCount(); ++i) {
    out.push_back(var.GetItemByIndex(i));
  }
  return out;
}

TEST(BlockVariables, ScalarAndItemSlots) {
  TVar var;
  EXPECT_EQ(var.GetItemCount(), 1);
  EXPECT_FALSE(var.IsArray());
  EXPECT_TRUE(var.Value().IsNull());
  EXPECT_EQ(var.ParamListOfItems(), "");
  var.SetValue(Variant(7));
  EXPECT_EQ(var.ParamListOfItems(), ":Param_0_");

  TVar sparse;
  // Writing slot 5 grows the variable to six slots, with the gaps null. Reads outside 0..5 also
  // give null, whereas the out-of-range writes further down throw.
  sparse.SetItem(5, Variant("x"));
  EXPECT_EQ(sparse.GetItemCount(), 6);
  EXPECT_TRUE(sparse.GetItemByIndex(3).IsNull());
  EXPECT_TRUE(sparse.GetItemByIndex(6).IsNull());
  EXPECT_TRUE(sparse.GetItemByIndex(-1).IsNull());
  // A fraction such as 5.2 and the text "5" both resolve to index 5. A boolean or a number too
  // large for an index resolves to nothing and reads as null.
  EXPECT_EQ(sparse.GetItemByIndexOrKey(Variant(5.2)), Variant("x"));
  EXPECT_EQ(sparse.GetItemByIndexOrKey(Variant("5")), Variant("x"));
  EXPECT_TRUE(sparse.GetItemByIndexOrKey(Variant(true)).IsNull());
  EXPECT_TRUE(sparse.GetItemByIndexOrKey(Variant(1e300)).IsNull());
  // A write to slot 0 must also show in the scalar, with the mark from LargeInt intact.
  sparse.SetItem(0, Variant::LargeInt(5));
  EXPECT_TRUE(sparse.Value().IsMarked());
  EXPECT_THROW(sparse.SetItem(-1, Variant(1)), qvs::VariantError);
  EXPECT_THROW(sparse.SetItem(2000000000, Variant(1)), qvs::VariantError);
}

// Appends grow the value alone; the first item still reads as the whole text, also once the
// variable becomes an array.
TEST(BlockVariables, AppendedTextIsTheFirstItem) {
  TVar text;
  text.data_type = qvs::kTypeVariant;
  text.SetValue(Variant("a"));
  EXPECT_TRUE(text.AppendText("b"));
  EXPECT_TRUE(text.AppendText("c"));
  EXPECT_EQ(text.GetItemByIndex(0), Variant("abc"));
  // This write turns the scalar into an array, so slot 0 must hold "abc" and not the "a" last
  // passed to SetValue. From then on AppendText returns false and changes nothing.
  text.SetItem(1, Variant("z"));
  EXPECT_EQ(Items(text), (std::vector<Variant>{Variant("abc"), Variant("z")}));
  EXPECT_FALSE(text.AppendText("d"));
  EXPECT_EQ(text.Value(), Variant("abc"));

  TVar shifted;
  shifted.data_type = qvs::kTypeVariant;
  shifted.SetValue(Variant("x"));
  EXPECT_TRUE(shifted.AppendText("y"));
  shifted.SetLength(Variant(2));
  shifted.ShiftItems(1);
  EXPECT_EQ(shifted.GetItemByIndex(1), Variant("xy"));
}

TEST(BlockVariables, NamedMembers) {
  TVar var;
  var.AddNamedItem("name", Variant("Olena"));
  EXPECT_EQ(var.KeyIndex("name"), 1);
  EXPECT_EQ(var.GetItemByKey("name"), Variant("Olena"));
  // No key is called "1", so the text falls back to being an index.
  EXPECT_EQ(var.GetItemByKey("1"), Variant("Olena"));
  EXPECT_TRUE(var.GetItemByKey("NAME").IsNull());  // keys keep their case

  // A member set by key on a variable without slots takes slot 0 but not the scalar value.
  TVar fresh;
  fresh.SetValue(Variant::Null());
  // Passing true removes even slot 0, so the next keyed item lands there; passing false, as in the
  // next test, keeps one slot.
  fresh.ClearItems(true);
  fresh.SetItemByIndexOrKey(Variant("k"), Variant(1));
  EXPECT_EQ(fresh.KeyIndex("k"), 0);
  EXPECT_TRUE(fresh.Value().IsNull());
  fresh.SetItemByIndexOrKey(Variant("k"), Variant(2));
  EXPECT_EQ(fresh.GetItemByKey("k"), Variant(2));
  fresh.SetItemByIndexOrKey(Variant(true), Variant(3));  // no index, no key: ignored
  EXPECT_EQ(fresh.GetItemCount(), 1);

  TVar no_map;
  EXPECT_TRUE(no_map.GetItemByKey("x").IsNull());
}

TEST(BlockVariables, LengthShiftAndClear) {
  TVar var;
  for (int i = 0; i < 5; ++i) {
    var.SetItem(i, Variant(i));
  }
  var.AddKey("three", 3);
  var.AddKey("four", 4);
  var.AddKey("one", 1);
  // A length that is not a number, or is negative, leaves the size alone and returns the current
  // one.
  EXPECT_EQ(var.SetLength(Variant("x")), 5);
  EXPECT_EQ(var.SetLength(Variant(-1)), 5);
  // Slots 0 and 1 survive, so keys pointing at 3 and 4 must go while "one" stays.
  EXPECT_EQ(var.SetLength(Variant(2)), 2);
  EXPECT_FALSE(var.KeyIndex("three"));
  EXPECT_FALSE(var.KeyIndex("four"));
  EXPECT_EQ(var.KeyIndex("one"), 1);

  TVar abc;
  abc.SetItem(0, Variant("a"));
  abc.SetItem(1, Variant("b"));
  abc.SetItem(2, Variant("c"));
  // Items rotate with wraparound: a shift of 1 turns a,b,c into c,a,b, and -2 then gives b,c,a.
  abc.ShiftItems(1);
  EXPECT_EQ(Items(abc), (std::vector<Variant>{Variant("c"), Variant("a"), Variant("b")}));
  abc.ShiftItems(-2);
  EXPECT_EQ(Items(abc), (std::vector<Variant>{Variant("b"), Variant("c"), Variant("a")}));
  EXPECT_EQ(abc.Value(), Variant("a"));  // the scalar does not follow a shift
  EXPECT_EQ(abc.ParamListOfItems(), ":Param_0_,:Param_1_,:Param_2_");

  abc.ClearItems(false);
  EXPECT_EQ(abc.GetItemCount(), 1);
  EXPECT_TRUE(abc.Value().IsNull());
  EXPECT_FALSE(abc.HasKeyMap());
}

TEST(BlockVariables, NamesAndQuoting) {
  struct Case {
    const char* text;
    int dialect;
    const char* stored;
  };
  // In dialect 3 plain names fold to upper case, while quoted ones lose their outer quotes and
  // keep their case. In dialect 1 the quotes stay as ordinary characters and the text is folded.
  const Case cases[] = {
      {"abc", 3, "ABC"},
      {"\"MiXed\"", 3, "MiXed"},
      {"\"a\"\"b\"", 3, "a\"b"},
      {"\"quoted\"", 1, "\"QUOTED\""},
      {"NEW.price", 3, "NEW.price"},
      {"new.price", 3, "NEW.PRICE"},
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    TVar var;
    var.SetName(c.text, c.dialect);
    EXPECT_EQ(var.Name(), c.stored) << c.text;
  }
  TVar var;
  var.SetDomainName("\"My \"\"Dom\"\"\"");
  EXPECT_EQ(var.DomainName(), "My \"Dom\"");
  EXPECT_EQ(var.GetDomainNameText(), "\"My \"\"Dom\"\"\"");
  var.SetRelationName("goods");
  EXPECT_EQ(var.GetRelationNameText(), "GOODS");

  qvs::TVars vars;
  vars.Add().SetName("\"Total\"", 3);
  vars.Add().SetName("count", 3);
  // With true the name must equal the stored form exactly; with false it is first normalised by
  // the dialect, so "count" finds COUNT.
  EXPECT_EQ(vars.FindVar("COUNT", true, 3), &vars[1]);
  EXPECT_EQ(vars.FindVar("count", false, 3), &vars[1]);
  EXPECT_EQ(vars.FindVar("count", true, 3), nullptr);
  EXPECT_EQ(vars.FindVar("\"Total\"", false, 3), &vars[0]);
}

TEST(BlockVariables, DefaultValuesConvertByType) {
  const auto with_default = [](TVar& var, int type, const std::function<void(qvs::TByteCodeStream&)>& emit) {
    var.data_type = type;
    emit(var.default_code);
  };
  // The opcode must precede its operand in the stream.
  const auto text = [](const char* s) {
    return [s](qvs::TByteCodeStream& code) {
      code.EmitOpcode(qvs::Opcode::kString);
      code.EmitString(s);
    };
  };
  const auto integer = [](std::int32_t n) {
    return [n](qvs::TByteCodeStream& code) {
      code.EmitOpcode(qvs::Opcode::kInteger);
      code.EmitInt32(n);
    };
  };

  TVar plain;
  plain.SetValue(Variant(9));
  plain.InitDefaultValue(nullptr);  // no default: unchanged
  EXPECT_EQ(plain.Value(), Variant(9));

  // Lengths count characters; only trailing blanks may go.
  TVar cyrillic;
  // Two letters of two bytes each plus two blanks make four characters; dropping the blanks fits
  // length 2, though a byte count would not.
  cyrillic.length = 2;
  with_default(cyrillic, qvs::kTypeVarChar, text("\xD0\x9A\xD0\xB8  "));
  cyrillic.InitDefaultValue(nullptr);
  EXPECT_EQ(cyrillic.Value(), Variant("\xD0\x9A\xD0\xB8"));
  TVar chars;
  chars.length = 3;
  with_default(chars, qvs::kTypeChar, text("abcdef"));
  // Six non-blank characters cannot fit in three, so the default throws instead of being cut.
  EXPECT_THROW(chars.InitDefaultValue(nullptr), qvs::VariantError);

  TVar small;
  // Cut to 16 bits, 65537 would become a plausible 1, hence the range check.
  with_default(small, qvs::kTypeSmallInt, integer(65537));
  EXPECT_THROW(small.InitDefaultValue(nullptr), qvs::VariantError);

  // Whole BIGINT defaults stay exact past 2^53; fractions round as the server rounds.
  TVar bigint;
  with_default(bigint, qvs::kTypeBigInt, text("9007199254740993"));
  bigint.InitDefaultValue(nullptr);
  EXPECT_EQ(bigint.Value().Type(), qvs::VarType::kInt64);
  // Passing through a double would end in 992.
  EXPECT_EQ(bigint.Value().ToInt64(), 9007199254740993);
  TVar fraction;
  with_default(fraction, qvs::kTypeBigInt, text("2.5"));
  fraction.InitDefaultValue(nullptr);
  EXPECT_EQ(fraction.Value(), Variant(std::int64_t{3}));

  TVar date;
  with_default(date, qvs::kTypeDate, text("15.03.2023"));
  date.InitDefaultValue(nullptr);
  EXPECT_EQ(date.Value(), Variant::Date(45000));

  TVar bad_date;
  with_default(bad_date, qvs::kTypeTimestamp, text("someday"));
  EXPECT_THROW(bad_date.InitDefaultValue(nullptr), qvs::VariantError);

  // Three names allow indexes 0 to 2, so 2 is the last valid one and 3 the first rejected.
  for (const int index : {2, 3}) {
    TVar colour;
    colour.SetName("colour", 3);
    for (const char* name : {"RED", "GREEN", "BLUE"}) {
      colour.AddEnumName(name);
    }
    with_default(colour, qvs::kTypeEnum, integer(index));
    if (index == 2) {
      colour.InitDefaultValue(nullptr);
      EXPECT_EQ(colour.Value(), Variant(2));
    } else {
      // Caught by hand because the message is checked too; it carries the stored, upper-cased
      // name.
      try {
        colour.InitDefaultValue(nullptr);
        ADD_FAILURE() << "index 3 accepted";
      } catch (const qvs::VariantError& e) {
        EXPECT_STREQ(e.what(), "COLOUR: Index out of bounds - 3");
      }
    }
  }
}

}  // namespace
