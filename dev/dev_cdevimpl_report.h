// Values of an image report read as text, without parsing: the scan
// thread, the image rules and the statistics each look at a few elements
// of every report.
#ifndef DEV_CDEVIMPL_REPORT_H
#define DEV_CDEVIMPL_REPORT_H

// Whether the report holds the text.
bool DevReportHas(const char* a_szReport, const char* a_szText);
// Whether the element's text is exactly the expected one.
bool DevReportValueIs(const char* a_szReport, const char* a_szName, const char* a_szExpected);
// The element's decimal number; 0 when it is missing.
long long DevReportNumber(const char* a_szReport, const char* a_szName);

#endif
