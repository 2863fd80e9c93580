// The report dispatcher: parses every reply of a device-manager library
// against the report grammar and runs the handler of each element it
// names; the reply's status word becomes the result.  It keeps state across
// one parse and takes no lock: its owner must not run two parses at once.
#ifndef DP_CDISPATCH_H
#define DP_CDISPATCH_H

#include "db/db_cdbconfig.h"
#include "dev/dp/dp_creport.h"
#include "dev/dp/dp_edpsts.h"

class COsXml;
class CTask;
class CReportCalibrate;
class CReportCalibrateEnd;
class CReportCartridgeDetected;
class CReportCommands;
class CReportConfig;
class CReportDebugLog;
class CReportDiagnostic;
class CReportEnum;
class CReportInquiry;
class CReportInterfaceOpen;
class CReportLampStatus;
class CReportLog;
class CReportOcpButton;
class CReportMessage;
class CReportMeter;
class CReportRange;
class CReportScanEnd;
class CReportSerialNumber;
class CReportSimulationFlatbed;
class CReportStatus;
class CReportString;
class CReportVersion;
class CReportVersionUser;
class CSetContext;
class CReportResource;
class CReportSetupEnd;

class CDispatch {
 public:
  CDispatch();
  ~CDispatch();
  CDispatch(const CDispatch&) = delete;
  CDispatch& operator=(const CDispatch&) = delete;

  // Registers the handler objects and loads a grammar; the first failure
  // is logged and returned.
  EOSSTS SetupDispatchTemplate();
  EOSSTS SetupDispatchOutput();
  void FreeDispatchTemplate();
  void FreeDispatchOutput();

  // Parses one reply.  Its handlers write into the database, or into the
  // log record, given; handlers of the other kind's elements change
  // nothing.  1 for a reply that is missing, cannot be parsed, whose root
  // is not a task or whose handler failed; otherwise the code of the reply's status word (the last
  // reply's when it carries none).
  EDPSTS Process(const char* a_szXml, CDatabase* a_pdatabase, bool a_blInterfaceOpen, EDBID_FIRMWARE a_edbidfirmware);
  EDPSTS Process(const char* a_szXml, DeviceLog* a_pdevicelog, bool a_blInterfaceOpen, EDBID_FIRMWARE a_edbidfirmware);
  // Parses a text against the output grammar (the status word only).
  EDPSTS ProcessOutput(const char* a_szXml);
  EDPSTS GetStatus();
  EDPSTS GetOutputStatus();

  // The grammars, for whoever needs to know what a reply may hold.
  static const char* GetReportTemplate();
  static const char* GetOutputTemplate();

 private:
  EDPSTS ProcessArgument(const char* a_szXml, const DpArgument& a_argument, bool a_blInterfaceOpen,
                         EDBID_FIRMWARE a_edbidfirmware);
  EDPSTS Outcome(EOSSTS a_eossts, CReportStatus* a_preportstatus);

  const char* m_szTemplate;
  const char* m_szTemplateOutput;
  COsXml* m_posxml;
  COsXml* m_posxmlOutput;
  CTask* m_ptask;
  CReportCalibrate* m_preportcalibrate;
  CReportCalibrateEnd* m_preportcalibrateend;
  CReportCartridgeDetected* m_preportcartridgedetected;
  CReportCommands* m_preportcommands;
  CReportConfig* m_preportconfig;
  CReportDebugLog* m_preportdebuglog;
  CReportDiagnostic* m_preportdiagnostic;
  CReportEnum* m_preportenum;
  CReportInquiry* m_preportinquiry;
  CReportInterfaceOpen* m_preportinterfaceopen;
  CReportLampStatus* m_preportlampstatus;
  CReportLog* m_preportlog;
  CReportOcpButton* m_preportocpbutton;
  CReportMessage* m_preportmessage;
  CReportMeter* m_preportmeter;
  CReportRange* m_preportrange;
  CReportScanEnd* m_preportscanend;
  CReportSerialNumber* m_preportserialnumber;
  CReportSimulationFlatbed* m_preportsimulationflatbed;
  CReportStatus* m_preportstatus;
  CReportString* m_preportstring;
  CReportVersion* m_preportversion;
  CReportVersionUser* m_preportversionuser;
  CSetContext* m_psetcontext;
  CReportStatus* m_preportstatusOutput;
  CReportResource* m_preportresource;
  CReportSetupEnd* m_preportsetupend;
};

#endif
