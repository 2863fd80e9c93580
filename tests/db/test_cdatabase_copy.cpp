// Copying values across image kinds, sides and whole bins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/db_cdbnotify.h"
#include "tests/db/test_dbsettings_support.h"

namespace {

// The bins that hold camera settings. The machine bin is left out; tests that need machine-wide
// settings add them there themselves.
const int kCameraBins[] = {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR};

// Gives all four camera bins the same settings and values, so a difference seen in a test comes
// from what that test changed or copied.
class Copying : public dbsettest::SettingsTest {
 protected:
  void SetUp() override {
    // The base has to be set up first, since the records, settings and Db() used below depend on
    // it.
    SettingsTest::SetUp();
    // The words matter as well as the numbers: they tell which compression a value stands for, 6
    // being group4 and 7 jpeg.
    Record(DB_ID_COMPRESSION, "compressionmode", {{1, "none"}, {6, "group4"}, {7, "jpeg"}});
    Record(DB_ID_ECDO, "ecdo", {{2, "none"}, {3, "red"}, {9, "multicolor"}});
    for (int bin : kCameraBins) {
      Enum(DB_ID_COMPRESSION, bin, 1, {1, 6, 7});
      Enum(DB_ID_CAMERAENABLE, bin, 1, {1, 2});
      Enum(DB_ID_XRESOLUTION, bin, 200, {200, 300});
      Enum(DB_ID_PIXELFLAVOR, bin, 1, {1, 2});
      Range(DB_ID_BRIGHTNESS, bin, 0, -10, 10);
    }
    // A dropout entry that drops several colours.
    DbEcdoEntry& entry = Db()->DeviceGetEcdoHeader()->aentry[0];
    // The entry's number ties it to value 9 in the dropout lists, so a copy can find out what kind
    // of dropout that value is.
    entry.u32Value = 9;
    strcpy(entry.szName, "multicolor");
    strcpy(entry.szType, "vmcdo");
  }
  static int Value(EDBID a_edbid, int a_iBin) { return Datum(0, a_edbid, a_iBin)->GetCurrentLongNoCallback(); }
  // Changes one bin by itself: a value put here does not spread to the linked bins, so tests can
  // arrange source and destination separately.
  static void Put(EDBID a_edbid, int a_iBin, int a_iValue) { Datum(0, a_edbid, a_iBin)->CopyCurrentLong(a_iValue); }
};

TEST_F(Copying, CompressionChangesWithTheImageKind) {
  // Going from bitonal to colour, group4 becomes jpeg; from colour to bitonal, jpeg becomes
  // group4. No compression stays as it is, and so does a value that already suits the destination,
  // as in the last row.
  struct Row {
    int iSrcBin;
    int iSource;
    int iDstBin;
    int iExpected;
  } rows[] = {
      {DB_BIN_BITONAL_FRONT, 6, DB_BIN_COLOR_FRONT, 7},
      {DB_BIN_COLOR_REAR, 7, DB_BIN_BITONAL_REAR, 6},
      {DB_BIN_BITONAL_FRONT, 1, DB_BIN_COLOR_FRONT, 1},
      {DB_BIN_COLOR_FRONT, 6, DB_BIN_BITONAL_FRONT, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.iSource) + " to bin " + std::to_string(row.iDstBin));
    // The destination first gets a value other than the expected one, 6 when none is copied and 1
    // otherwise, so a copy that did nothing would fail.
    Put(DB_ID_COMPRESSION, row.iDstBin, row.iSource == 1 ? 6 : 1);
    Put(DB_ID_COMPRESSION, row.iSrcBin, row.iSource);
    EXPECT_EQ(DB_STS_SUCCESS, Db()->CopyImageToImage(Datum(0, DB_ID_COMPRESSION, row.iDstBin),
                                                     Datum(0, DB_ID_COMPRESSION, row.iSrcBin)));
    EXPECT_EQ(row.iExpected, Value(DB_ID_COMPRESSION, row.iDstBin));
  }
}

TEST_F(Copying, BadPairsAreRefused) {
  CDbDatum* bitonalFront = Datum(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT);
  CDbDatum* bitonalRear = Datum(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR);
  CDbDatum* colourFront = Datum(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT);
  EXPECT_EQ(DB_STS_BADARGUMENT, Db()->CopyImageToImage(bitonalFront, nullptr));
  // An image copy wants the same side and the other image kind, and a side copy the same kind and
  // the other side. The wanted source bin is worked out from the destination, which is the bin
  // named in the log.
  EXPECT_EQ(DB_STS_BADARGUMENT, Db()->CopyImageToImage(bitonalFront, bitonalRear));
  EXPECT_TRUE(Logged("a_hdbdatumSrc isn't DB_BIN_COLOR_FRONT..."));
  EXPECT_EQ(DB_STS_BADARGUMENT, Db()->CopySideToSide(bitonalFront, colourFront));
  EXPECT_TRUE(Logged("a_hdbdatumSrc isn't DB_BIN_BITONAL_REAR..."));
  // The bins are a proper pair here, so it is the differing ids that cause the refusal.
  EXPECT_EQ(DB_STS_BADARGUMENT, Db()->CopyImageToImage(bitonalFront, Datum(0, DB_ID_COMPRESSION, DB_BIN_COLOR_FRONT)));
  EXPECT_TRUE(Logged("DB_ID's don't match..."));
  EXPECT_EQ(DB_STS_BADARGUMENT, Db()->CopySideToSide(nullptr, bitonalRear));
}

TEST_F(Copying, SideToSideCopiesTheListEvenWhenValuesAgree) {
  // Both sides hold 200 and differ just in their lists, so a copy that stopped at equal values
  // would leave the rear with one item.
  CDbEnum* front = Enum(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, 200, {200, 300, 600});
  CDbEnum* rear = Enum(DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR, 200, {200});
  EXPECT_EQ(DB_STS_SUCCESS, Db()->CopySideToSide(rear, front));
  ASSERT_EQ(3, rear->GetCurrentItemCount());
  EXPECT_EQ(600, rear->GetCurrentItem(2));
  // The rear started with 200 as its sole choice; it can hold 600 now because the list came over
  // as well.
  Put(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, 600);
  EXPECT_EQ(DB_STS_SUCCESS, Db()->CopySideToSide(rear, front));
  EXPECT_EQ(600, Value(DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR));
}

TEST_F(Copying, MultipleColourDropoutBecomesNoneWhereItIsNotOffered) {
  // Value 9 drops several colours and is missing from the bitonal list. The destination starts at
  // red, so turning into none is a visible change. Red itself is offered on both sides and is
  // copied as it is.
  Enum(DB_ID_ECDO, DB_BIN_COLOR_FRONT, 9, {2, 3, 9});
  Enum(DB_ID_ECDO, DB_BIN_BITONAL_FRONT, 3, {2, 3});
  EXPECT_EQ(DB_STS_SUCCESS,
            Db()->CopyImageToImage(Datum(0, DB_ID_ECDO, DB_BIN_BITONAL_FRONT), Datum(0, DB_ID_ECDO, DB_BIN_COLOR_FRONT)));
  EXPECT_EQ(DB_ID_ECDO_ENUM_NONE, Value(DB_ID_ECDO, DB_BIN_BITONAL_FRONT));
  Put(DB_ID_ECDO, DB_BIN_COLOR_FRONT, 3);
  EXPECT_EQ(DB_STS_SUCCESS,
            Db()->CopyImageToImage(Datum(0, DB_ID_ECDO, DB_BIN_BITONAL_FRONT), Datum(0, DB_ID_ECDO, DB_BIN_COLOR_FRONT)));
  EXPECT_EQ(3, Value(DB_ID_ECDO, DB_BIN_BITONAL_FRONT));
}

TEST_F(Copying, WholeBinCopies) {
  Put(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, 300);
  Put(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT, 2);
  Put(DB_ID_PIXELFLAVOR, DB_BIN_BITONAL_FRONT, 2);
  Put(DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT, 7);
  // To the other side only on a duplex model.
  Db()->CopyFromSrcBinToDstBin(DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR);
  EXPECT_EQ(200, Value(DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR));
  // To the other image kind without duplex, the camera enable left alone.
  Db()->CopyFromSrcBinToDstBin(DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_FRONT);
  EXPECT_EQ(300, Value(DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT));
  EXPECT_EQ(7, Value(DB_ID_BRIGHTNESS, DB_BIN_COLOR_FRONT));
  // Camera enable and pixel flavour were both set to 2 in the source and stay at 1 here. Between
  // sides, further down, camera enable is copied too, while pixel flavour is still left out.
  EXPECT_EQ(1, Value(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT));
  EXPECT_EQ(1, Value(DB_ID_PIXELFLAVOR, DB_BIN_COLOR_FRONT));
  Db()->ConfigAdd("duplex", DB_CONFIG_TARGET_SCANNER);
  Db()->CopyFromSrcBinToDstBin(DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR);
  EXPECT_EQ(300, Value(DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR));
  EXPECT_EQ(2, Value(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_REAR));
  EXPECT_EQ(1, Value(DB_ID_PIXELFLAVOR, DB_BIN_BITONAL_REAR));
  // A value the destination refuses is passed over.
  Enum(DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR, 200, {200});
  Db()->CopyFromSrcBinToDstBin(DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_REAR);
  EXPECT_EQ(200, Value(DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR));
  EXPECT_EQ(7, Value(DB_ID_BRIGHTNESS, DB_BIN_COLOR_REAR));
}

// Front bitonal on, front colour off, images just made equal: the bitonal
// front bin goes to the colour front bin and on to the colour rear bin,
// once.
TEST_F(Copying, ImagesMadeEqualAreCopiedOnce) {
  // The colour rear bin is reached only on a duplex model.
  Db()->ConfigAdd("duplex", DB_CONFIG_TARGET_SCANNER);
  Record(DB_ID_IMAGESDIFFERENT, "imagesdifferent", {{1, "false"}, {2, "true"}});
  // Starts at 2, images different, so the fix below has something to change: with one front camera
  // on it works out 1.
  Enum(DB_ID_IMAGESDIFFERENT, DB_BIN_MACHINE, 2, {1, 2});
  Enum(DB_ID_SIDESDIFFERENT, DB_BIN_MACHINE, 1, {1, 2});
  Put(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT, 2);
  Put(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, 300);
  EXPECT_EQ(DB_STS_SUCCESS, Db()->FixImagesDifferent(false));
  EXPECT_EQ(1, Value(DB_ID_IMAGESDIFFERENT, DB_BIN_MACHINE));
  // Clears what the set-up and the fix have left waiting, so that the single notice set next is
  // the one the copy acts on.
  Db()->GetDbNotify()->ResetAll(DB_NOTIFY_ALL);
  Db()->NotifySet(DB_NOTIFY_IMAGES, Datum(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT));
  Db()->CopyImagesDifferent(false);
  EXPECT_EQ(300, Value(DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT));
  EXPECT_EQ(300, Value(DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR));
  // The copy uses up the notice. That is why the second copy below does nothing, and the colour
  // front bin keeps 300 although the source has gone back to 200.
  EXPECT_EQ(0u, Db()->NotifyGetImagesCount());
  Put(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, 200);
  Db()->CopyImagesDifferent(false);
  EXPECT_EQ(300, Value(DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT));
  // Both front cameras on: images are different.
  Put(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT, 2);
  Db()->FixImagesDifferent(false);
  EXPECT_EQ(2, Value(DB_ID_IMAGESDIFFERENT, DB_BIN_MACHINE));
}

TEST_F(Copying, LinkedObjectsAndSideComparison) {
  // Both settings at 1 mean that images and sides go together, so a partner is found; with both at
  // 2, at the end, the same questions give null.
  Enum(DB_ID_IMAGESDIFFERENT, DB_BIN_MACHINE, 1, {1, 2});
  Enum(DB_ID_SIDESDIFFERENT, DB_BIN_MACHINE, 1, {1, 2});
  CDbDatum* bitonalFront = Datum(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT);
  EXPECT_EQ(Datum(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT), Db()->GetLinkedImage(bitonalFront));
  EXPECT_EQ(Datum(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR), Db()->GetLinkedSide(bitonalFront));
  EXPECT_TRUE(Db()->IsCurrentOtherSideMatch(bitonalFront));
  // Holds because the set-up gave front and rear equal values throughout; one differing resolution
  // is enough to make it 0. The machine bin has no sides to compare and gives 0 as well.
  EXPECT_EQ(1, Db()->IsFrontAndRearIdentical(DB_BIN_BITONAL_REAR));
  Put(DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR, 300);
  EXPECT_FALSE(Db()->IsCurrentOtherSideMatch(bitonalFront));
  EXPECT_EQ(0, Db()->IsFrontAndRearIdentical(DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(0, Db()->IsFrontAndRearIdentical(DB_BIN_MACHINE));
  Put(DB_ID_IMAGESDIFFERENT, DB_BIN_MACHINE, 2);
  Put(DB_ID_SIDESDIFFERENT, DB_BIN_MACHINE, 2);
  EXPECT_EQ(nullptr, Db()->GetLinkedImage(bitonalFront));
  EXPECT_EQ(nullptr, Db()->GetLinkedSide(bitonalFront));
}

}  // namespace
