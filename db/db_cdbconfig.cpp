// The model configuration store's handle: every operation goes to the body,
// and a store without one answers its failure value.
#include "db/db_cdbconfig.h"

#include "db/db_cdbconfigimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// Each forwarding method starts with this guard. Its argument is what the method answers when the
// store has no body, and void methods leave it empty. It must stay ahead of the first use of the
// pointer.
#define CFG_BODY_OR_RETURN(...) \
  OS_BODY_OR_RETURN(m_pdbconfigimpl, OS_LOG_PROGRAM, "cfg>>> m_pdbconfig is null...", ##__VA_ARGS__)

CDbConfig::CDbConfig(CDatabase* a_pdatabase) : CDbConfig(a_pdatabase, nullptr) {}

CDbConfig::CDbConfig(CDatabase* a_pdatabase, const char* a_szDbConfig) : m_pdbconfigimpl(OsMemNew(CDbConfigImpl)) {
  // A body that fails to initialise is dropped at once. The constructor reports nothing, so
  // callers notice only through the failure values, and the guards depend on the pointer being
  // null after this delete.
  if (m_pdbconfigimpl && !m_pdbconfigimpl->Init(a_pdatabase, a_szDbConfig)) OsMemDelete(m_pdbconfigimpl);
}

// The body may already be gone here if Init failed in the constructor.
CDbConfig::~CDbConfig() { OsMemDelete(m_pdbconfigimpl); }

bool CDbConfig::Exists(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN(false);
  return m_pdbconfigimpl->Exists(a_szId, a_etarget);
}

// A store without a body keeps answering 0, so its stamp never shows a change.
unsigned long long CDbConfig::GetStamp() {
  CFG_BODY_OR_RETURN(0);
  return m_pdbconfigimpl->GetStamp();
}

bool CDbConfig::EnumExists(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN(false);
  return m_pdbconfigimpl->EnumExists(a_szId, a_szEnum, a_etarget);
}

// Callers have to be ready for null, which is the answer without a body.
const char* CDbConfig::GetString(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN(nullptr);
  return m_pdbconfigimpl->GetString(a_szId, a_etarget);
}

long CDbConfig::GetNumber(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN(-1);
  return m_pdbconfigimpl->GetNumber(a_szId, a_etarget);
}

// Without a body the minimum is -1 while the maximum below is 0, so the two failure values differ
// and neither is a real limit.
long CDbConfig::RangeGetMin(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN(-1);
  return m_pdbconfigimpl->RangeGetMin(a_szId, a_etarget);
}

long CDbConfig::RangeGetMax(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN(0);
  return m_pdbconfigimpl->RangeGetMax(a_szId, a_etarget);
}

const char* CDbConfig::EnumGetFirst(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN(nullptr);
  return m_pdbconfigimpl->EnumGetFirst(a_szId, a_etarget);
}

// The caller walks a list by passing back the item it got last, starting with EnumGetFirst.
// Without a body both answer null, so such a walk ends before its first item.
const char* CDbConfig::EnumGetNext(const char* a_szId, const char* a_szPrevEnum, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN(nullptr);
  return m_pdbconfigimpl->EnumGetNext(a_szId, a_szPrevEnum, a_etarget);
}

// This and the other void methods cannot report failure: without a body the change is lost and
// only the log tells of it.
void CDbConfig::Add(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->Add(a_szId, a_etarget);
}

void CDbConfig::Delete(const char* a_szId, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->Delete(a_szId, a_etarget);
}

void CDbConfig::EnumAdd(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->EnumAdd(a_szId, a_szEnum, a_etarget);
}

void CDbConfig::EnumDelete(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->EnumDelete(a_szId, a_szEnum, a_etarget);
}

void CDbConfig::SetString(const char* a_szId, const char* a_szValue, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->SetString(a_szId, a_szValue, a_etarget);
}

// The value goes in unsigned but GetNumber returns a signed long, so a number beyond the range of
// long cannot be read back as it was given.
void CDbConfig::SetNumber(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->SetNumber(a_szId, a_u64Value, a_etarget);
}

void CDbConfig::RangeSetMin(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->RangeSetMin(a_szId, a_u64Value, a_etarget);
}

void CDbConfig::RangeSetMax(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->RangeSetMax(a_szId, a_u64Value, a_etarget);
}

const char* CDbConfig::UseLanguage(bool a_blDevice, EDBID_FIRMWARE a_edbidfirmware) {
  // The fallback is a fixed language name instead of null, so a caller can use the result as a
  // string even without a body.
  CFG_BODY_OR_RETURN("en_usa");
  return m_pdbconfigimpl->UseLanguage(a_blDevice, a_edbidfirmware);
}

void CDbConfig::Dump() {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->Dump();
}

bool CDbConfig::LoadReportInquiry(const char* a_szXml, unsigned int a_u32Length, bool a_blInterfaceOpen,
                                  bool a_blComponent, EDBID_FIRMWARE a_edbidfirmware) {
  // False can therefore mean that the store has no body, and not only that the body turned the
  // report down. The same holds for the two ProcessReportInquiry methods.
  CFG_BODY_OR_RETURN(false);
  return m_pdbconfigimpl->LoadReportInquiry(a_szXml, a_u32Length, a_blInterfaceOpen, a_blComponent, a_edbidfirmware);
}

void CDbConfig::ReleaseSessionInquiry(EDBID_FIRMWARE a_edbidfirmware) {
  CFG_BODY_OR_RETURN();
  m_pdbconfigimpl->ReleaseSessionInquiry(a_edbidfirmware);
}

bool CDbConfig::ProcessReportInquiry(const char* a_szModel, CDev* a_pdev) {
  CFG_BODY_OR_RETURN(false);
  return m_pdbconfigimpl->ProcessReportInquiry(a_szModel, a_pdev);
}

bool CDbConfig::ProcessReportInquiryXml(const char* a_szPrefix, const char* a_szXml, EDBID_FIRMWARE a_edbidfirmware) {
  CFG_BODY_OR_RETURN(false);
  return m_pdbconfigimpl->ProcessReportInquiryXml(a_szPrefix, a_szXml, a_edbidfirmware);
}
