// The sleeve, split-document and multi-document rules as rows of the
// scenario runner: exclusions resolved by switching the other mode off or
// disabling it, and the two split lengths kept in order.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// The aliases keep the rows short. The sleeve depends on several other settings: sides that
// differ, patch toggling and its own locate send a folded sleeve back to none, while the flatbed
// disables it.
const EDBID kSleeve = DB_ID_SLEEVEDOCUMENT;
// Each locate belongs to one paper source. Going to the flatbed (3) turns this one from 2 to 1 and
// disables it, leaving the flatbed's at 2; going to the feeder (2) does the reverse. Image merge
// turns off both.
const EDBID kSleeveLocate = DB_ID_SLEEVEMULTIDOCLOCATE;
const EDBID kFlatbedLocate = DB_ID_FLATBEDMULTIDOCLOCATE;
// A count of 1 means none and 2 means into two images. At 1 the length mode and both lengths are
// disabled. Image merge disables the count but keeps its value of 2.
const EDBID kCount = DB_ID_SPLITDOCUMENTCOUNT;
// The mode is 1 for less than, 2 for greater than and 3 for between. Only between needs a second
// length, so mode 2 hides it and mode 3 makes it editable.
const EDBID kMode = DB_ID_SPLITDOCUMENTLENGTHMODE;
// The two lengths push each other to stay in order, and the one just set wins. With 500 and 600,
// setting the first to 800 lifts the second to 800. If the second may go no higher than 700, it
// stays at 600 and the first still becomes 800, so code must not rely on the order holding in
// every case.
const EDBID kLength1 = DB_ID_SPLITDOCUMENTLENGTH1;
// Setting this to 300 below a first length of 500 pulls the first down to 300 too.
const EDBID kLength2 = DB_ID_SPLITDOCUMENTLENGTH2;
// The values are 1 for none, 2 for folded, 3 for two-sided, 4 for front and 5 for rear. One-sided
// input turns 3 into 4 for the front and 2 into 5 for the rear, but leaves 1 alone. Like kOffOn,
// this vector must stay above kRows, which copies it while being built.
const std::vector<int> kSleeves = {1, 2, 3, 4, 5};
const std::vector<int> kOffOn = {1, 2};

// Row takes the title, the model text, the starting settings, the flag, the steps and the
// expectations. A setting can be put out of use in several ways, and the rows tell them apart:
// switched off and disabled, as with the locates; disabled with its value kept, as with the split
// count; hidden, as with the second length; or undefined, when the model does not offer it. The
// last row shows the model's limits replacing the given ones: the range 100 to 1000 becomes 1200
// to 24000, and the first length moves from 500 to 1200.
const Scenario kRows[] = {
    Row("a folded sleeve falls back to none when the sides differ", "",
        {G(kSleeve, {kM}, kSleeves, 2), G(DB_ID_SIDESDIFFERENT, {kM}, kOffOn, 1)}, false, {S(DB_ID_SIDESDIFFERENT, kM, 2)},
        {Value(kSleeve, kM, 1)}),
    Row("one-sided front input turns a two-sided sleeve to the front", "",
        {G(kSleeve, {kM}, kSleeves, 3), G(DB_ID_INPUTDOCUMENT, {kM}, {1, 2, 3}, 1)}, false,
        {S(DB_ID_INPUTDOCUMENT, kM, 2)}, {Value(kSleeve, kM, 4)}),
    Row("one-sided rear input turns a folded sleeve to the rear", "",
        {G(kSleeve, {kM}, kSleeves, 2), G(DB_ID_INPUTDOCUMENT, {kM}, {1, 2, 3}, 1)}, false,
        {S(DB_ID_INPUTDOCUMENT, kM, 3)}, {Value(kSleeve, kM, 5)}),
    Row("one-sided input leaves no sleeve alone", "",
        {G(kSleeve, {kM}, kSleeves, 1), G(DB_ID_INPUTDOCUMENT, {kM}, {1, 2, 3}, 1)}, false,
        {S(DB_ID_INPUTDOCUMENT, kM, 2)}, {Value(kSleeve, kM, 1)}),
    Row("the flatbed disables the sleeve and switches its multi-document locate off", "",
        {G(kSleeve, {kM}, kSleeves, 3), G(DB_ID_PAPERSOURCE, {kM}, {1, 2, 3}, 2), G(kSleeveLocate, {kM}, kOffOn, 2),
         G(kFlatbedLocate, {kM}, kOffOn, 2)},
        false, {S(DB_ID_PAPERSOURCE, kM, 3)},
        {Access(kSleeve, kM, DB_ACCESS_READWRITEDISABLED), Value(kSleeveLocate, kM, 1),
         Access(kSleeveLocate, kM, DB_ACCESS_DISABLED), Value(kFlatbedLocate, kM, 2),
         Access(kFlatbedLocate, kM, DB_ACCESS_READWRITE)}),
    Row("the feeder alone switches the flatbed multi-document locate off", "",
        {G(kSleeve, {kM}, kSleeves, 3), G(DB_ID_PAPERSOURCE, {kM}, {1, 2, 3}, 3), G(kSleeveLocate, {kM}, kOffOn, 1),
         G(kFlatbedLocate, {kM}, kOffOn, 2)},
        false, {S(DB_ID_PAPERSOURCE, kM, 2)},
        {Access(kSleeve, kM, kRW), Value(kFlatbedLocate, kM, 1), Access(kFlatbedLocate, kM, DB_ACCESS_DISABLED),
         Access(kSleeveLocate, kM, kRW)}),
    Row("image merge switches both locates off and disables the split count", "",
        {G(kSleeve, {kM}, kSleeves, 3), G(DB_ID_IMAGEMERGE, {kM}, {1, 2}, 1), G(kSleeveLocate, {kM}, kOffOn, 2),
         G(kFlatbedLocate, {kM}, kOffOn, 2), G(kCount, {kM}, {1, 2, 3}, 2)},
        false, {S(DB_ID_IMAGEMERGE, kM, 2)},
        {Value(kSleeveLocate, kM, 1), Access(kSleeveLocate, kM, DB_ACCESS_DISABLED), Value(kFlatbedLocate, kM, 1),
         Access(kFlatbedLocate, kM, DB_ACCESS_DISABLED), Value(kCount, kM, 2),
         Access(kCount, kM, DB_ACCESS_READWRITEDISABLED)}),
    Row("the between mode shows the second length, another mode hides it", "",
        {G(kCount, {kM}, {1, 2, 3}, 2), G(kMode, {kM}, {1, 2, 3}, 1), G(kLength2, {kM}, {100, 1000, 1}, 600)}, false,
        {S(kMode, kM, 3)}, {Access(kLength2, kM, kRW)}),
    Row("the sleeve's list follows the model; one value left is no choice",
        "<enum><id>sleevedocument</id><value>none</value></enum>", {G(kSleeve, {kM}, kSleeves, 1)}, true, {},
        {Access(kSleeve, kM, DB_ACCESS_UNDEFINED)}),
    Row("the multi-document locates exist only where the model names them",
        "<supported><id>sleevemultidoclocate</id></supported>",
        {G(kSleeveLocate, {kM}, kOffOn, 1), G(kFlatbedLocate, {kM}, kOffOn, 1)}, true, {},
        {Access(kSleeveLocate, kM, kRW), Access(kFlatbedLocate, kM, DB_ACCESS_UNDEFINED)}),
    Row("a locate switched on while the sleeve is folded unfolds it", "",
        {G(kSleeve, {kM}, kSleeves, 2), G(kSleeveLocate, {kM}, kOffOn, 1)}, false, {S(kSleeveLocate, kM, 2)},
        {Value(kSleeve, kM, 1)}),
    Row("patch toggling unfolds a folded sleeve", "",
        {G(kSleeve, {kM}, kSleeves, 2), G(DB_ID_TOGGLEPATCH, {kM}, {1, 2}, 1)}, false, {S(DB_ID_TOGGLEPATCH, kM, 2)},
        {Value(kSleeve, kM, 1)}),
    Row("a split count of none disables the length mode and the first length", "",
        {G(kCount, {kM}, {1, 2, 3}, 2), G(kMode, {kM}, {1, 2, 3}, 3), G(kLength1, {kM}, {100, 1000, 1}, 500),
         G(kLength2, {kM}, {100, 1000, 1}, 600)},
        false, {S(kCount, kM, 1)},
        {Access(kMode, kM, DB_ACCESS_DISABLED), Access(kLength1, kM, DB_ACCESS_DISABLED),
         Access(kLength2, kM, DB_ACCESS_DISABLED)}),
    Row("greater-than hides the second length", "",
        {G(kCount, {kM}, {1, 2, 3}, 2), G(kMode, {kM}, {1, 2, 3}, 3), G(kLength2, {kM}, {100, 1000, 1}, 600)}, false,
        {S(kMode, kM, 2)}, {Access(kLength2, kM, DB_ACCESS_HIDDEN)}),
    Row("a second length set below the first pulls the first down", "",
        {G(kLength1, {kM}, {100, 1000, 1}, 500), G(kLength2, {kM}, {100, 1000, 1}, 600)}, false, {S(kLength2, kM, 300)},
        {Value(kLength1, kM, 300), Value(kLength2, kM, 300)}),
    Row("a first length set above the second pushes the second up", "",
        {G(kLength1, {kM}, {100, 1000, 1}, 500), G(kLength2, {kM}, {100, 1000, 1}, 600)}, false, {S(kLength1, kM, 800)},
        {Value(kLength1, kM, 800), Value(kLength2, kM, 800)}),
    Row("a first length beyond the second's maximum leaves the second", "",
        {G(kLength1, {kM}, {100, 1000, 1}, 500), G(kLength2, {kM}, {100, 700, 1}, 600)}, false, {S(kLength1, kM, 800)},
        {Value(kLength1, kM, 800), Value(kLength2, kM, 600)}),
    Row("a model without split counts has no splitting at all", "",
        {G(kCount, {kM}, {1, 2, 3}, 1), G(kMode, {kM}, {1, 2, 3}, 1), G(kLength1, {kM}, {100, 1000, 1}, 500),
         G(kLength2, {kM}, {100, 1000, 1}, 600)},
        true, {},
        {Access(kCount, kM, DB_ACCESS_UNDEFINED), Access(kMode, kM, DB_ACCESS_UNDEFINED),
         Access(kLength1, kM, DB_ACCESS_UNDEFINED), Access(kLength2, kM, DB_ACCESS_UNDEFINED)}),
    Row("the model's split lengths bound both lengths",
        "<enum><id>splitdocumentcount</id><value>none</value><value>intotwoimages</value></enum>"
        "<enum><id>splitdocumentlengthmode</id><value>lessthan</value><value>between</value></enum>"
        "<range><id>splitdocumentlength</id><rangemin>1200</rangemin><rangemax>24000</rangemax></range>",
        {G(kCount, {kM}, {1, 2, 3}, 1), G(kMode, {kM}, {1, 2, 3}, 1), G(kLength1, {kM}, {100, 1000, 1}, 500),
         G(kLength2, {kM}, {100, 1000, 1}, 600)},
        true, {},
        {List(kCount, kM, {1, 2}), List(kMode, kM, {1, 3}), Range(kLength1, kM, 1200, 24000, 1), Value(kLength1, kM, 1200),
         Range(kLength2, kM, 1200, 24000, 1)}),
};

class DocumentRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(DocumentRules, Row) { Run(GetParam()); }

// The titles feed the test names here too, so a new row needs a title of its own.
INSTANTIATE_TEST_SUITE_P(Rows, DocumentRules, ::testing::ValuesIn(kRows), dbrules::Name);

}  // namespace
