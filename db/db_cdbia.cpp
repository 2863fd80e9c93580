/*
 * Forwards the passes and checks of the image-address settings to a CDbIaImpl object that this
 * class allocates, owns and deletes. The allocation does not throw, so a failure leaves the
 * pointer null for the life of the object. Each forwarding method therefore tests it first and
 * logs an error; it then returns failure, or simply returns in the case of MakeXml().
 */
#include "db/db_cdbia.h"

#include <new>

#include "db/db_cdbiaimpl.h"
#include "os/os_coslog.h"

// Returns from the method that uses it, so the line after it may dereference the pointer.
#define IMPL_OR_FAIL(result)                        \
  do {                                              \
    if (!m_pdbiaimpl) {                             \
      OSLOG(OS_LOG_ERROR, "m_pdbiaimpl is null..."); \
      return result;                                \
    }                                               \
  } while (0)

CDbIa::CDbIa(CDatabase* a_pdatabase) : m_pdbiaimpl(new (std::nothrow) CDbIaImpl(a_pdatabase)) {}

CDbIa::~CDbIa() { delete m_pdbiaimpl; }

EOSSTS CDbIa::FixDefault(CDbDatum* a_pdbdatum) {
  IMPL_OR_FAIL(OS_STS_FAIL);
  return m_pdbiaimpl->FixDefault(a_pdbdatum);
}

EOSSTS CDbIa::FixAccess(CDbDatum* a_pdbdatum) {
  IMPL_OR_FAIL(OS_STS_FAIL);
  return m_pdbiaimpl->FixAccess(a_pdbdatum);
}

EOSSTS CDbIa::FixCurrent(CDbDatum* a_pdbdatum) {
  IMPL_OR_FAIL(OS_STS_FAIL);
  return m_pdbiaimpl->FixCurrent(a_pdbdatum);
}

EOSSTS CDbIa::Validate(CDbDatum* a_pdbdatum, int a_edbidwindow, const char* a_szValue) {
  IMPL_OR_FAIL(OS_STS_FAIL);
  return m_pdbiaimpl->ValidateText(a_pdbdatum, a_edbidwindow, a_szValue);
}

EOSSTS CDbIa::Validate(CDbDatum* a_pdbdatum, int a_edbidwindow, int a_iValue) {
  IMPL_OR_FAIL(OS_STS_FAIL);
  return m_pdbiaimpl->ValidateEnum(a_pdbdatum, a_edbidwindow, a_iValue);
}

void CDbIa::MakeXml(CDbDatum* a_pdbdatum, long a_lValue, unsigned int a_edbdevicedata) {
  if (!m_pdbiaimpl) {
    OSLOG(OS_LOG_ERROR, "m_pdbiaimpl is null...");
    return;
  }
  m_pdbiaimpl->MakeXml(a_pdbdatum, a_lValue, a_edbdevicedata);
}

// Passing true demands the check against the field definitions, so they must be final by now.
EOSSTS CDbIa::ValidateStartingAddress(const char* a_szValue) {
  IMPL_OR_FAIL(OS_STS_FAIL);
  return m_pdbiaimpl->CheckStartingAddress(a_szValue, true);
}
