// The health checks the GUI's writer sends while nothing else is to be
// sent: whether the scanner is online and, during a scan or diagnostics,
// how it goes.  Each is one task with the id and length placeholders that
// the writer fills in just before writing.
#ifndef DRV_CDRVGUIHEALTH_H
#define DRV_CDRVGUIHEALTH_H

static const char s_szHealthCheckTrue[] =
    "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n"
    "\t<notifydevicestatus>\n"
    "\t\t<id>deviceonline</id>\n"
    "\t\t<value>true</value>\n"
    "\t\t<text>true</text>\n"
    "\t</notifydevicestatus>\n"
    "</task>";

static const char s_szHealthCheckFalse[] =
    "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n"
    "\t<notifydevicestatus>\n"
    "\t\t<id>deviceonline</id>\n"
    "\t\t<value>false</value>\n"
    "\t\t<text>false</text>\n"
    "\t</notifydevicestatus>\n"
    "</task>";

// Source word, source text, image count twice, cancel text.
static const char s_szHealthCheckScanning[] =
    "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n"
    "\t<notifydevicestatus>\n"
    "\t\t<id>deviceonline</id>\n"
    "\t\t<value>true</value>\n"
    "\t\t<text>true</text>\n"
    "\t\t<id>scansource</id>\n"
    "\t\t<value>%s</value>\n"
    "\t\t<text>%s</text>\n"
    "\t\t<id>imagestransferred</id>\n"
    "\t\t<value>%d</value>\n"
    "\t\t<text>%d</text>\n"
    "\t\t<id>cancel_scanning</id>\n"
    "\t\t<value>cancel_scanning</value>\n"
    "\t\t<text>%s</text>\n"
    "\t</notifydevicestatus>\n"
    "</task>";

// Source word, source text, image count twice, page text twice, sheet text
// twice.
static const char s_szHealthCheckScanningPageTransferred[] =
    "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n"
    "\t<notifydevicestatus>\n"
    "\t\t<id>deviceonline</id>\n"
    "\t\t<value>true</value>\n"
    "\t\t<text>true</text>\n"
    "\t\t<id>scansource</id>\n"
    "\t\t<value>%s</value>\n"
    "\t\t<text>%s</text>\n"
    "\t\t<id>imagestransferred</id>\n"
    "\t\t<value>%d</value>\n"
    "\t\t<text>%d</text>\n"
    "\t\t<id>pagetransferred</id>\n"
    "\t\t<value>%s</value>\n"
    "\t\t<text>%s</text>\n"
    "\t\t<id>sheettransferred</id>\n"
    "\t\t<value>%s</value>\n"
    "\t\t<text>%s</text>\n"
    "\t</notifydevicestatus>\n"
    "</task>";

// The diagnostic input result text.
static const char s_szHealthCheckDiagnostics[] =
    "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n"
    "\t<notifydevicestatus>\n"
    "\t\t<id>deviceonline</id>\n"
    "\t\t<value>true</value>\n"
    "\t\t<text>true</text>\n"
    "\t</notifydevicestatus>\n"
    "\t<reportvalues>\n"
    "\t\t<id>diagresulttext</id>\n"
    "\t\t<value>input</value>\n"
    "\t\t<text><![CDATA[%s]]></text>\n"
    "\t</reportvalues>\n"
    "</task>";

#endif
