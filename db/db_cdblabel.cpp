// The label table handle: every operation forwards to the implementation.
#include "db/db_cdblabel.h"

#include "db/db_cdblabelimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {
// Gives callers a handle on the label table while the implementation class holds the data; without
// a body, each forwarding call logs and returns a fallback.
const char kNoBody[] = "m_pdblabelimpl is null...";
}

#define LABEL_BODY_OR_RETURN(...) OS_BODY_OR_RETURN(m_pdblabelimpl, OS_LOG_PROGRAM, kNoBody, __VA_ARGS__)

CDbLabel::CDbLabel() : m_pdblabelimpl(OsMemNew(CDbLabelImpl)) {}

CDbLabel::~CDbLabel() { OsMemDelete(m_pdblabelimpl); }

EOSSTS CDbLabel::Open() {
  LABEL_BODY_OR_RETURN(OS_STS_FAIL);
  return m_pdblabelimpl->Open();
}

const char* CDbLabel::Get(const char* a_szId, int a_iIndex) {
  LABEL_BODY_OR_RETURN("???");
  return m_pdblabelimpl->Get(a_szId, a_iIndex);
}

void CDbLabel::Close() {
  LABEL_BODY_OR_RETURN();
  m_pdblabelimpl->Close();
}

void CDbLabel::Dump(const char* a_szFolder) {
  LABEL_BODY_OR_RETURN();
  m_pdblabelimpl->Dump(a_szFolder);
}

// Set this before Open: the entry is read while labels load. Being static, it serves all handles.
void CDbLabel::SetDeviceLists(DbLabelListEntry a_pfnEntry) { CDbLabelImpl::ms_pfnListEntry = a_pfnEntry; }
