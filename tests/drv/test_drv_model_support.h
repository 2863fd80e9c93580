// The dispatcher over a database that has taken on one of the simulated
// models, as a session begin leaves it: the library's dictionary and default
// profile, the model's configuration merged, the default pass run and the
// current profile laid over it.  The command state machine stands in the
// state of an open session.
#ifndef TEST_DRV_MODEL_SUPPORT_H
#define TEST_DRV_MODEL_SUPPORT_H

#include <string>

#include "db/db_cdbnotify.h"
#include "tests/drv/test_drv_support.h"

namespace drvtest {

class ModelDispatchTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    LoadModel(Model());
  }
  virtual const char* Model() { return "simduplex"; }
  // Elements the device's inquiry reports besides the model and cameras.
  virtual std::string Inquiry() { return ""; }
  void LoadModel(const char* a_szModel) {
    ASSERT_EQ(DB_STS_SUCCESS, m_database->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    ASSERT_TRUE(MergeModel(a_szModel));
    m_database->FixDefaultAll();
    m_database->ProfileSetCurrent(nullptr);
    m_database->NotifyResetAll();
    m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  }

  // The model's section of DBCONFIG and what its device reports of itself.
  bool MergeModel(const std::string& a_model) {
    const std::string inquiry =
        "<reportinquiry><string><id>model</id><value>" + a_model + "</value></string><enum><id>cameratype</id>" +
        (a_model == "simduplex" ? "<value>front</value><value>rear</value>" : "<value>front</value>") +
        "</enum>" + Inquiry() + "</reportinquiry>";
    m_database->ConfigSetString("model", a_model.c_str(), DB_CONFIG_TARGET_ADF);
    return m_database->ConfigLoadReportInquiry(inquiry.c_str(), 0, false, false, DB_FIRMWARE_ADF) &&
           m_database->ConfigProcessReportInquiry(nullptr, nullptr);
  }

  // A task of one command body, with its reply.
  std::string Command(const std::string& a_body, EOSSTS* a_pstatus = nullptr) {
    return Run(Task(++m_lTask, a_body), a_pstatus);
  }
  std::string Get(const std::string& a_id) { return Command("<get><id>" + a_id + "</id></get>"); }

  // The current value of a setting in a bin, as the database holds it.
  int Value(EDBID a_edbid, int a_iBin) { return m_database->GetCurrentLongFromIdBin(a_edbid, (EDBBIN)a_iBin); }
  // The enum value of a host value name of a setting.
  int EnumOf(EDBID a_edbid, const char* a_szLexicon) {
    const DbLookupEnum* entry = m_database->LookupLexiconEnum(m_database->LookupEdbid(a_edbid), a_szLexicon);
    return entry ? (int)entry->u32Value : -1;
  }
  // The host name of a setting.
  std::string HostName(EDBID a_edbid) {
    const DbLookup2* record = m_database->LookupEdbid(a_edbid);
    return record && record->szDriverLexicon ? record->szDriverLexicon : "";
  }

  long m_lTask = 0;
};

}  // namespace drvtest

#endif
