// Values of an image report read as text.
#include "dev/dev_cdevimpl_report.h"

#include <cstdlib>
#include <cstring>

#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// The element's text, false when it is missing or does not fit.
bool Value(const char* a_szReport, const char* a_szName, char* a_szValue, unsigned long a_u32Size) {
  char open[64], close[64];
  COsString::SStrPrintf(open, sizeof open, "<%s>", a_szName);
  COsString::SStrPrintf(close, sizeof close, "</%s>", a_szName);
  return COsXml::GetContent(a_szReport, open, close, a_szValue, a_u32Size, false);
}

}  // namespace

bool DevReportHas(const char* a_szReport, const char* a_szText) { return strstr(a_szReport, a_szText) != nullptr; }

bool DevReportValueIs(const char* a_szReport, const char* a_szName, const char* a_szExpected) {
  char value[64];
  return Value(a_szReport, a_szName, value, sizeof value) && strcmp(value, a_szExpected) == 0;
}

long long DevReportNumber(const char* a_szReport, const char* a_szName) {
  char value[32];
  return Value(a_szReport, a_szName, value, sizeof value) ? strtoll(value, nullptr, 10) : 0;
}
