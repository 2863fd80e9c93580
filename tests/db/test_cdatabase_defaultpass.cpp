// The default pass on both simulated models with the library's own
// resources: which settings the model supports stay accessible, and which
// it does not support end unsupported.
//
// The default profile gives the settings their lists, values and accesses
// before the pass; until the profile road reads the DATABASE resource, the
// test lays the resource's source (res/database.dbc) over the catalogue the
// way the profile does, and gives no access by hand beyond that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "tests/db/test_cdatabase_support.h"

namespace {

int BinOf(const std::string& a_name) {
  static const char* const kBins[] = {"SEARCH", "MACHINE", "BITONAL_FRONT", "BITONAL_REAR", "COLOR_FRONT",
                                      "COLOR_REAR"};
  for (int bin = 0; bin < 6; bin++)
    if (a_name == kBins[bin]) return bin;
  return -1;
}

EDBACCESS AccessOf(const std::string& a_name) {
  static const char* const kAccesses[] = {"DB_ACCESS_UNDEFINED",         "DB_ACCESS_DISABLED",
                                          "DB_ACCESS_HIDDEN",            "DB_ACCESS_READONLY",
                                          "DB_ACCESS_READWRITE",         "DB_ACCESS_READWRITEDISABLED",
                                          "DB_ACCESS_READWRITEHIDDEN",   "DB_ACCESS_READONLYHIDDEN",
                                          "DB_ACCESS_ENABLED"};
  for (int access = 0; access < 9; access++)
    if (a_name == kAccesses[access]) return (EDBACCESS)access;
  return DB_ACCESS_UNDEFINED;
}

// A value of the resource: an enumerator's name, looked up in the setting's
// dictionary record, or a number.
int ValueOf(CDbDatum* a_pdbdatum, const std::string& a_text) {
  const DbLookup2* record = a_pdbdatum->GetLookup2();
  for (unsigned int i = 0; record && i < record->u32EnumCount; i++)
    if (record->pdblookupenum[i].szName && a_text == record->pdblookupenum[i].szName)
      return (int)record->pdblookupenum[i].u32Value;
  return atoi(a_text.c_str());
}

std::string Field(const std::string& a_body, const std::string& a_tag) {
  std::smatch match;
  if (std::regex_search(a_body, match, std::regex("<" + a_tag + ">([^<]*)</" + a_tag + ">"))) return match[1];
  return "";
}

// One bin of a setting as the resource gives it.
void LayOver(CDbDatum* a_pdbdatum, const std::string& a_kind, const std::string& a_bin) {
  if (a_kind == "enum") {
    CDbEnum* list = static_cast<CDbEnum*>(a_pdbdatum);
    const std::regex item("<currentenum>([^<]*)</currentenum>");
    for (auto it = std::sregex_iterator(a_bin.begin(), a_bin.end(), item); it != std::sregex_iterator(); ++it) {
      list->AddDefaultItem(ValueOf(a_pdbdatum, (*it)[1]));
      list->AddCurrentItem(ValueOf(a_pdbdatum, (*it)[1]));
    }
    list->SetDefaultLong(ValueOf(a_pdbdatum, Field(a_bin, "default")));
    list->CopyCurrentLong(list->GetDefaultLong());
  } else if (a_kind == "range") {
    CDbRange* range = static_cast<CDbRange*>(a_pdbdatum);
    const int value = atoi(Field(a_bin, "default").c_str());
    const int min = atoi(Field(a_bin, "min").c_str()), max = atoi(Field(a_bin, "max").c_str());
    const int step = atoi(Field(a_bin, "step").c_str());
    range->SetDefault(value, min, max, step);
    range->SetCurrent(value, min, max, step);
    range->CopyCurrentLong(value);
  } else {
    const std::string size = Field(a_bin, "maxstringsize");
    if (!size.empty()) a_pdbdatum->SetSizetMaxString(strtoul(size.c_str(), nullptr, 10));
    a_pdbdatum->SetDefaultString(Field(a_bin, "default").c_str());
    a_pdbdatum->CopyCurrentString(Field(a_bin, "default").c_str());
  }
  a_pdbdatum->SetAccess(AccessOf(Field(a_bin, "access")));
}

class DefaultPass : public dbobjtest::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    const std::string path = std::string(DRV_SOURCE_DIR) + "/res/database.dbc";
    if (!testsupport::FileExists(path)) GTEST_SKIP() << "res/database.dbc is not in this tree";
    m_resource = testsupport::ReadFileText(path);
    UseLibrary();
  }
  // The model's database, its dictionary read, the model merged, the
  // default profile's source laid over it and the default pass run.
  CDatabase* Load(const char* a_szModel) {
    CDatabase* db = Build();
    EXPECT_EQ(DB_STS_SUCCESS, db->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    EXPECT_TRUE(dbobjtest::MergeModel(db, a_szModel));
    const std::regex setting("<(enum|range|string) id='DB_ID_([A-Z0-9_]+)'[^>]*>([\\s\\S]*?)</\\1>");
    const std::regex bin("<bin id='DB_BIN_([A-Z_]+)'>([\\s\\S]*?)</bin>");
    for (auto it = std::sregex_iterator(m_resource.begin(), m_resource.end(), setting); it != std::sregex_iterator();
         ++it) {
      CDbDatum* search = db->FindFromName(DB_BIN_SEARCH, (*it)[2].str().c_str());
      if (!search) continue;
      const std::string body = (*it)[3];
      for (auto b = std::sregex_iterator(body.begin(), body.end(), bin); b != std::sregex_iterator(); ++b) {
        CDbDatum* datum = CDbDatum::DbDatumFind(0, search->GetId(), BinOf((*b)[1]));
        if (datum) LayOver(datum, (*it)[1], (*b)[2]);
      }
    }
    db->FixDefaultAll();
    return db;
  }
  static int Access(EDBID a_edbid, int a_iBin) {
    CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, a_iBin);
    return datum ? (int)datum->GetAccess() : -1;
  }
  static std::vector<int> List(EDBID a_edbid, int a_iBin) {
    CDbEnum* list = static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, a_edbid, a_iBin));
    std::vector<int> items;
    for (int i = 0; i < list->GetCurrentItemCount(); i++) items.push_back(list->GetCurrentItem(i));
    return items;
  }
  std::string m_resource;
};

// Both models scan bitonal on the front: the camera, its resolution, format,
// compression and brightness stay offered, and so do the machine settings
// every model has.
TEST_F(DefaultPass, WhatBothModelsOffer) {
  for (const char* model : {"simduplex", "simsimplex"}) {
    SCOPED_TRACE(model);
    Load(model);
    for (EDBID id : {DB_ID_CAMERAENABLE, DB_ID_XRESOLUTION, DB_ID_IMAGEFORMAT, DB_ID_COMPRESSION, DB_ID_BRIGHTNESS})
      EXPECT_NE(DB_ACCESS_UNDEFINED, Access(id, DB_BIN_BITONAL_FRONT)) << id;
    for (EDBID id : {DB_ID_WINDOW, DB_ID_LANGUAGE, DB_ID_INPUTDOCUMENT, DB_ID_PAPERSOURCE, DB_ID_FIRMWARE})
      EXPECT_NE(DB_ACCESS_UNDEFINED, Access(id, DB_BIN_MACHINE)) << id;
    // The default profile gives the rear cameras their settings: only the
    // duplex model, which has a rear camera, keeps them.
    EXPECT_EQ(std::string(model) == "simduplex", Access(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_REAR) != DB_ACCESS_UNDEFINED);
    Destroy();
  }
}

// The duplex model scans colour, has both paper sources, an imprinter, dual
// stacking, a stamp, the image address and barcode reading; the simplex
// model scans bitonal from the feeder and has none of these.
TEST_F(DefaultPass, WhatTheModelsDifferIn) {
  struct Case {
    const char* szModel;
    bool blFeatures;
    std::vector<int> paperSources;
  } cases[] = {{"simduplex", true, {DB_ID_PAPERSOURCE_ENUM_ADF, DB_ID_PAPERSOURCE_ENUM_FLATBED}},
               {"simsimplex", false, {DB_ID_PAPERSOURCE_ENUM_ADF}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szModel);
    Load(c.szModel);
    for (EDBID id : {DB_ID_CAMERAENABLE, DB_ID_XRESOLUTION, DB_ID_IMAGEFORMAT, DB_ID_COMPRESSION, DB_ID_BARCODEENABLE})
      EXPECT_EQ(c.blFeatures, Access(id, DB_BIN_COLOR_FRONT) != DB_ACCESS_UNDEFINED) << id;
    for (EDBID id : {DB_ID_PRINTERENABLED, DB_ID_DUALSTACKINGENABLED, DB_ID_STAMPTEXT, DB_ID_INDEXINGFORMAT})
      EXPECT_EQ(c.blFeatures, Access(id, DB_BIN_MACHINE) != DB_ACCESS_UNDEFINED) << id;
    EXPECT_EQ(c.blFeatures, Access(DB_ID_BARCODEENABLE, DB_BIN_BITONAL_FRONT) != DB_ACCESS_UNDEFINED);
    EXPECT_EQ(c.paperSources, List(DB_ID_PAPERSOURCE, DB_BIN_MACHINE));
    Destroy();
  }
}

}  // namespace
