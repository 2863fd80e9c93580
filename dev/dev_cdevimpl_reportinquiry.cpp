// The report inquiry: what the opened model can do, summed up for the host.
// Not built yet: there is no text until it is.
#include "dev/dev_cdevimpl.h"

void CDevImpl::CreateReportInquiry() {}

int CDevImpl::AddReportInquiryEnum(EDBCONFIGTARGET a_etarget, const char* a_szKey, const char* a_szId) { return 0; }

const char* CDevImpl::GetReportInquiry() { return nullptr; }
