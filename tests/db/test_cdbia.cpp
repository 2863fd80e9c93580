// The image-address rules: the template table, the validation codes of the
// starting address, the field definitions and the levels, and how the
// settings follow a chosen template, an edited field and the scanner's
// address.
#include <gtest/gtest.h>

#include <string>

#include "db/db_cdbia.h"
#include "db/db_cdbiaimpl.h"
#include "tests/db/test_dbsettings_support.h"

namespace {

// Setting classes of the image-address settings, as the rules hand their
// passes to the database's image-address rules.
template <class Base>
class IaRule : public Base {
 public:
  IaRule() : Base() {}
  EOSSTS FixCurrent() override { return Ia()->FixCurrent(this); }
  EOSSTS FixAccess() override { return Ia()->FixAccess(this); }
  // Looked up at each call, so MakeDbIa must have run before the first rule pass or validation of
  // such a datum.
  static CDbIa* Ia() { return CDbDatum::GetDatabase()->GetDbIa(); }
};

// Only the starting address, the fields and the levels are validated by
// the rules; the other settings keep their container's validation.
class IaString : public IaRule<CDbString> {
 public:
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override {
    if (GetId() == DB_ID_IMAGEADDRESSSCANNER) return CDbString::Validate(a_iWindow, a_szValue);
    return Ia()->Validate(this, a_iWindow, a_szValue);
  }
};

class IaEnum : public IaRule<CDbEnum> {
 public:
  EOSSTS Validate(int a_iWindow, int a_iValue) override {
    const EDBID id = GetId();
    if (id == DB_ID_IMAGEADDRESSTEMPLATES || id == DB_ID_IMAGEADDRESSTEMPLATES_PREV || id == DB_ID_INDEXINGFORMAT)
      return CDbEnum::Validate(a_iWindow, a_iValue);
    return Ia()->Validate(this, a_iWindow, a_iValue);
  }
};

// The general constructor calls Base(), while this one passes false to CDbEnum. It has to stand
// before the first use that creates an IaEnum, because a specialization must be declared before
// the general form would be instantiated.
template <>
IaRule<CDbEnum>::IaRule() : CDbEnum(false) {}

class ImageAddress : public dbsettest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Db()->ConfigEnumAdd("indexingformat", "none", DB_CONFIG_TARGET_SCANNER);
    Db()->ConfigEnumAdd("indexingformat", "imageaddress", DB_CONFIG_TARGET_SCANNER);
    // The rules object has to exist before the datums below are used, since their overrides reach
    // it through the database.
    Db()->MakeDbIa();
    ASSERT_NE(nullptr, Db()->GetDbIa());
    for (EDBID id : {DB_ID_IMAGEADDRESS, DB_ID_IMAGEADDRESSSCANNER, DB_ID_IMAGEADDRESS_A, DB_ID_IMAGEADDRESS_B,
                     DB_ID_IMAGEADDRESS_C, DB_ID_IMAGEADDRESS_D})
      Put<IaString>(id);
    for (EDBID id : {DB_ID_IMAGEADDRESSTEMPLATES, DB_ID_IMAGEADDRESSTEMPLATES_PREV, DB_ID_INDEXINGFORMAT,
                     DB_ID_LEVELTOFOLLOW1, DB_ID_LEVELTOFOLLOW2, DB_ID_LEVELTOFOLLOW3, DB_ID_BATCHLEVEL,
                     DB_ID_BATCHSTARTFUNCTION})
      Put<IaEnum>(id);
    // Values and lists are filled in only now, because Put deletes the old datum and whatever it
    // held.
    String(DB_ID_IMAGEADDRESS, DB_BIN_MACHINE, "", 30);
    String(DB_ID_IMAGEADDRESSSCANNER, DB_BIN_MACHINE, "", 30);
    // Relies on the ids of fields A to D being consecutive, as Fields does too.
    for (int i = 0; i < 4; i++) String((EDBID)(DB_ID_IMAGEADDRESS_A + i), DB_BIN_MACHINE, "", 9);
    // Both the chosen and the previous template start at 2, which a later test uses to see that
    // the previous one was left alone.
    Enum(DB_ID_IMAGEADDRESSTEMPLATES, DB_BIN_MACHINE, 2, Range(1, 18));
    Enum(DB_ID_IMAGEADDRESSTEMPLATES_PREV, DB_BIN_MACHINE, 2, Range(1, 18));
    Enum(DB_ID_INDEXINGFORMAT, DB_BIN_MACHINE, 5, Range(1, 5));
    for (EDBID id : {DB_ID_LEVELTOFOLLOW1, DB_ID_LEVELTOFOLLOW2, DB_ID_LEVELTOFOLLOW3, DB_ID_BATCHLEVEL})
      Enum(id, DB_BIN_MACHINE, 1, Range(1, 3));
    Enum(DB_ID_BATCHSTARTFUNCTION, DB_BIN_MACHINE, 1, Range(1, 4));
  }

  // Both ends are included, so 1 and 3 give 1, 2, 3.
  static std::vector<int> Range(int a_iFirst, int a_iLast) {
    std::vector<int> items;
    for (int i = a_iFirst; i <= a_iLast; i++) items.push_back(i);
    return items;
  }

  template <class T>
  void Put(EDBID a_edbid) {
    // A reference to the catalogue's own entry, so the assignment further down makes every later
    // lookup of this setting find the new datum.
    CDbDatum*& cell = Cell(a_edbid, DB_BIN_MACHINE);
    const char* name = cell->GetName();
    delete cell;
    T* datum = new T;
    datum->InitCDbDatum(a_edbid, DB_BIN_MACHINE, datum);
    datum->SetIdBin(a_edbid, DB_BIN_MACHINE);
    datum->SetName(name);
    cell = datum;
    m_datums.push_back(datum);
  }

  void Fields(const char* a_szA, const char* a_szB, const char* a_szC, const char* a_szD) {
    const char* texts[] = {a_szA, a_szB, a_szC, a_szD};
    // Stores the texts without a Validate call of its own, so a test can start from any
    // combination of fields.
    for (int i = 0; i < 4; i++) Datum(0, (EDBID)(DB_ID_IMAGEADDRESS_A + i), DB_BIN_MACHINE)->CopyCurrentString(texts[i]);
  }
  std::string Text(EDBID a_edbid) { return Datum(0, a_edbid, DB_BIN_MACHINE)->GetCurrentStringNoCallback(); }
  int Long(EDBID a_edbid) { return Datum(0, a_edbid, DB_BIN_MACHINE)->GetCurrentLongNoCallback(); }

  // A value as the GUI sets it: validated, stored, then the rule pass.
  int SetText(EDBID a_edbid, const char* a_szValue) {
    CDbDatum* datum = Datum(0, a_edbid, DB_BIN_MACHINE);
    EOSSTS status = Db()->GetDbIa()->Validate(datum, 0, a_szValue);
    // A refused value is returned here with its code and never stored, so no rule pass follows it.
    if (status != OS_STS_SUCCESS) return status;
    return Db()->SetCurrentString(datum, a_szValue);
  }
  // Unlike SetText, this makes no separate call to the validation beforehand.
  int SetLong(EDBID a_edbid, int a_iValue) { return Db()->SetCurrentLong(Datum(0, a_edbid, DB_BIN_MACHINE), a_iValue, false); }
};

TEST_F(ImageAddress, TemplateTableHoldsTheFieldsOfEachTemplate) {
  const DbImageAddressTemplate* table = CDbIaImpl::s_adbimageaddresstemplates;
  EXPECT_STREQ("FFFFFFFFF.333333.222222.111111", table[3].szLayout);
  EXPECT_STREQ("222222222", table[4].szB);
  EXPECT_STREQ("111111111", table[4].szC);
  EXPECT_STREQ("", table[4].szD);
  // The entry number is not the table index: index 10 holds 10, but index 11 holds 12 and index 18
  // holds 19.
  EXPECT_EQ(10u, table[10].u32Entry);
  EXPECT_EQ(12u, table[11].u32Entry);
  EXPECT_EQ(19u, table[18].u32Entry);
  for (int value = 2; value <= 18; value++) {
    const DbImageAddressTemplate& entry = table[value];
    EXPECT_STREQ("FFFFFFFFF", entry.szA) << value;
    // One product replaces three checks: for small whole numbers it is 1 only if all three levels
    // are 1.
    EXPECT_EQ(1u, entry.u32LevelToFollow1 * entry.u32LevelToFollow2 * entry.u32LevelToFollow3) << value;
    // Joins the fields that are not empty with dots and compares the result with the stored
    // layout. Template 4 gives FFFFFFFFF.222222222.111111111, with no dot at the end for its empty
    // field D.
    std::string layout;
    for (const char* field : {entry.szA, entry.szB, entry.szC, entry.szD})
      if (field[0]) layout += (layout.empty() ? "" : ".") + std::string(field);
    EXPECT_EQ(layout, entry.szLayout) << value;
  }
}

// One row per validation code: the setting, its fields and the proposed
// value; each refusal records its code (in the log) and gives 4.
TEST_F(ImageAddress, EveryCodeHasItsRow) {
  String(DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE, "AZZZ", 4);
  Db()->ConfigAdd("printer", DB_CONFIG_TARGET_SCANNER);
  // The values break one rule each. A.1.0.0.0 has four dots where four fields need three, and
  // 1234567 has seven digits for the six of 333333. Ten characters exceed the 9 of one field,
  // while nine more in D bring three full fields from 27 to 36. A 2 in D is refused because B
  // already has that level.
  struct Row {
    const char* szCode;
    EDBID edbid;
    // The definitions of fields A to D in force before the proposed value; where the row tests a
    // field, the value would replace that field's text.
    const char* aszFields[4];
    const char* szValue;
  } rows[] = {
      {"E_IA_TOOMANYDOTS", DB_ID_IMAGEADDRESS, {"FFFFFFFFF", "333333", "222222", "111111"}, "A.1.0.0.0"},
      {"E_IA_LENGTHTOOLONG", DB_ID_IMAGEADDRESS, {"FFFFFFFFF", "333333", "222222", "111111"}, "A.1234567.0.0"},
      {"E_IA_NOTDIGIT", DB_ID_IMAGEADDRESS, {"FFFFFFFFF", "333333", "222222", "111111"}, "A.1x.0.0"},
      {"E_IA_NOTALPHANUMERIC", DB_ID_IMAGEADDRESS, {"FFFFFFFFF", "333333", "222222", "111111"}, "A\t.1.0.0"},
      {"E_TOOLARGE9", DB_ID_IMAGEADDRESS_D, {"FFFFFFFFF", "333333", "222222", ""}, "1111111111"},
      {"E_TOOLARGE27", DB_ID_IMAGEADDRESS_D, {"FFFFFFFFF", "333333333", "222222222", ""}, "111111111"},
      {"E_ONLY123F", DB_ID_IMAGEADDRESS_D, {"FFFFFFFFF", "", "", ""}, "X"},
      {"E_NOMIXING", DB_ID_IMAGEADDRESS_D, {"FFFFFFFFF", "", "", ""}, "12"},
      {"E_MUSTHAVE3", DB_ID_IMAGEADDRESS_D, {"FFFFFFFFF", "", "", ""}, "3"},
      {"E_MUSTHAVE3", DB_ID_IMAGEADDRESS_B, {"FFFFFFFFF", "2", "3", ""}, ""},
      {"E_ONLYONE123", DB_ID_IMAGEADDRESS_D, {"FFFFFFFFF", "22", "", ""}, "2"},
      {"E_EXCEEDSMAXIMUMPRINTER", DB_ID_IMAGEADDRESS_A, {"FFFFFFFFF", "", "", ""}, "FFFFF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.szCode) + " " + row.szValue);
    Fields(row.aszFields[0], row.aszFields[1], row.aszFields[2], row.aszFields[3]);
    // The search below starts at the old end of the log, so a code recorded by an earlier row
    // cannot satisfy this one; E_MUSTHAVE3 occurs in two rows. The colon ends the name, so a
    // longer code with the same beginning does not match.
    std::string before = LogText();
    EXPECT_EQ(DB_STS_BADVALUE, Db()->GetDbIa()->Validate(Datum(0, row.edbid, DB_BIN_MACHINE), 0, row.szValue));
    EXPECT_NE(std::string::npos, LogText().find(std::string(row.szCode) + ": ", before.size()));
  }
  // Levels to follow and batch levels name a level some field must have.
  Fields("FFFFFFFFF", "222222222", "", "");
  // Only B names a level, and it is 2, so following level 2 is accepted and level 3 is refused.
  EXPECT_EQ(OS_STS_SUCCESS, Db()->GetDbIa()->Validate(Datum(0, DB_ID_LEVELTOFOLLOW1, DB_BIN_MACHINE), 0, 2));
  EXPECT_EQ(DB_STS_BADVALUE, Db()->GetDbIa()->Validate(Datum(0, DB_ID_LEVELTOFOLLOW1, DB_BIN_MACHINE), 0, 3));
  EXPECT_TRUE(Logged("E_LEVELTOFOLLOW: "));
  // The start function counts one higher than the levels: 4 needs level 3, which no field has, and
  // 3 needs level 2, which B has.
  EXPECT_EQ(DB_STS_BADVALUE, Db()->GetDbIa()->Validate(Datum(0, DB_ID_BATCHSTARTFUNCTION, DB_BIN_MACHINE), 0, 4));
  EXPECT_EQ(OS_STS_SUCCESS, Db()->GetDbIa()->Validate(Datum(0, DB_ID_BATCHSTARTFUNCTION, DB_BIN_MACHINE), 0, 3));
  // A level to follow left without its field is reset when a field changes.
  Datum(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE)->CopyCurrentString("ZZZZ");
  // Valid while B holds level 2. Emptying B takes that level away, and the rule pass puts the
  // setting back to 1.
  SetLong(DB_ID_LEVELTOFOLLOW2, 2);
  EXPECT_EQ(DB_STS_SUCCESS, SetText(DB_ID_IMAGEADDRESS_B, ""));
  EXPECT_EQ(1, Long(DB_ID_LEVELTOFOLLOW2));
  EXPECT_TRUE(Logged("E_LEVELTOFOLLOWRESET"));
}

TEST_F(ImageAddress, StartingAddressOfTemplateOneIsValid) {
  Fields("FFFFFFFFF", "333333", "222222", "111111");
  // An address may stop before the last field, so A and A.1 pass with four fields defined. Leading
  // zeros are allowed within the length: 000120 just fills the six digits of B.
  for (const char* address : {"A.1.0.0", "A.1", "ABC.000120.0.1", "A"})
    EXPECT_EQ(OS_STS_SUCCESS, Db()->GetDbIa()->Validate(Datum(0, DB_ID_IMAGEADDRESS, DB_BIN_MACHINE), 0, address))
        << address;
}

// A host task may name the fields after the address: the address is
// checked only for what no field can change, and whole at the end.
TEST_F(ImageAddress, HostSetOfTheStartingAddressIsStillChecked) {
  Fields("FFFFFFFFF", "", "", "");
  CDbDatum* address = Datum(0, DB_ID_IMAGEADDRESS, DB_BIN_MACHINE);
  Db()->SetDbState(DB_STATE_HOSTCOMMAND);
  // With only A defined, A.1.0 has two parts too many, yet it passes because the host may still
  // define B and C in the same task.
  EXPECT_EQ(OS_STS_SUCCESS, Db()->GetDbIa()->Validate(address, 0, "A.1.0"));
  // Four dots are too many even with all four fields defined, and a control character fits no
  // field, so both are refused at once.
  EXPECT_EQ(DB_STS_BADVALUE, Db()->GetDbIa()->Validate(address, 0, "A.1.0.0.0"));
  EXPECT_EQ(DB_STS_BADVALUE, Db()->GetDbIa()->Validate(address, 0, "A\x01"));
  Db()->ClearDbState(DB_STATE_HOSTCOMMAND);
  // The whole check no longer makes allowance for later fields: the address fails with A alone and
  // passes below once B and C exist.
  EXPECT_EQ(DB_STS_BADVALUE, Db()->GetDbIa()->ValidateStartingAddress("A.1.0"));
  Fields("FFFFFFFFF", "222222222", "111111111", "");
  EXPECT_EQ(OS_STS_SUCCESS, Db()->GetDbIa()->ValidateStartingAddress("A.1.0"));
}

TEST_F(ImageAddress, ChosenTemplateSetsFieldsAndAddressOutsideHostCommands) {
  Fields("FFFFFFFFF", "", "", "");
  Datum(0, DB_ID_IMAGEADDRESS, DB_BIN_MACHINE)->CopyCurrentString("A");
  Db()->SetDbState(DB_STATE_HOSTCOMMAND);
  // In a host command only the template itself changes; fields, starting address and previous
  // template stay as they were.
  SetLong(DB_ID_IMAGEADDRESSTEMPLATES, 4);
  Db()->ClearDbState(DB_STATE_HOSTCOMMAND);
  EXPECT_EQ("", Text(DB_ID_IMAGEADDRESS_B));
  EXPECT_EQ("A", Text(DB_ID_IMAGEADDRESS));
  EXPECT_EQ(2, Long(DB_ID_IMAGEADDRESSTEMPLATES_PREV));

  // The host command left the template at 4, so it is moved to 3 first and the set to 4 below is a
  // real change.
  SetLong(DB_ID_IMAGEADDRESSTEMPLATES, 3);
  Db()->SetDbState(DB_STATE_GUIDISPATCHER);
  SetLong(DB_ID_IMAGEADDRESSTEMPLATES, 4);
  Db()->ClearDbState(DB_STATE_GUIDISPATCHER);
  EXPECT_EQ("FFFFFFFFF", Text(DB_ID_IMAGEADDRESS_A));
  EXPECT_EQ("222222222", Text(DB_ID_IMAGEADDRESS_B));
  EXPECT_EQ("111111111", Text(DB_ID_IMAGEADDRESS_C));
  EXPECT_EQ("", Text(DB_ID_IMAGEADDRESS_D));
  // One part for each field that template 4 fills; the empty D adds neither a part nor a dot.
  EXPECT_EQ("A.1.0", Text(DB_ID_IMAGEADDRESS));
  EXPECT_EQ(4, Long(DB_ID_IMAGEADDRESSTEMPLATES_PREV));

  // Editing a field afterwards makes the template custom and empties the
  // starting address.
  EXPECT_EQ(DB_STS_SUCCESS, SetText(DB_ID_IMAGEADDRESS_B, "2222"));
  EXPECT_EQ(DB_ID_IMAGEADDRESSTEMPLATES_ENUM_CUSTOM, Long(DB_ID_IMAGEADDRESSTEMPLATES));
  EXPECT_EQ("", Text(DB_ID_IMAGEADDRESS));
}

TEST_F(ImageAddress, ScannerAddressBecomesTheStartingAddress) {
  Fields("FFF", "333333", "2222", "");
  // Emptied first, so the address read at the end can only come from the scanner's.
  Datum(0, DB_ID_IMAGEADDRESS, DB_BIN_MACHINE)->CopyCurrentString("");
  // Each numeric part loses its leading zeros, so 000120 becomes 120 and 0000 becomes a single 0.
  // The dot at the end, with nothing behind it, is dropped.
  EXPECT_EQ(DB_STS_SUCCESS, Db()->SetCurrentString(Datum(0, DB_ID_IMAGEADDRESSSCANNER, DB_BIN_MACHINE), "ABC.000120.0000."));
  EXPECT_EQ("ABC.120.0", Text(DB_ID_IMAGEADDRESS));
}

TEST_F(ImageAddress, AccessFollowsTheIndexingFormat) {
  CDbDatum* address = Datum(0, DB_ID_IMAGEADDRESS, DB_BIN_MACHINE);
  // The indexing format is still the 5 from SetUp, which leaves the address writable; format 1
  // below keeps it read-write but disabled.
  Db()->GetDbIa()->FixAccess(address);
  EXPECT_EQ(DB_ACCESS_READWRITE, address->GetAccess());
  Datum(0, DB_ID_INDEXINGFORMAT, DB_BIN_MACHINE)->CopyCurrentLong(1);
  Db()->GetDbIa()->FixAccess(address);
  EXPECT_EQ(DB_ACCESS_READWRITEDISABLED, address->GetAccess());
  // A setting the rules do not cover gives a failure, and the log names it by its id number.
  EXPECT_EQ(OS_STS_FAIL, Db()->GetDbIa()->FixAccess(Datum(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT)));
  EXPECT_TRUE(Logged("Unrecognized edbid...314"));
}

}  // namespace
