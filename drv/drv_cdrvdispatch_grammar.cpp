// The host-command grammar: the callback template that binds each element
// of a host task to the handler that runs when the element starts (enter)
// or ends (exit).  "this" is the dispatcher's body (the <task> element);
// "drvprocesscommands" is the command object.  An element without a
// binding only groups its children.
#include "drv/drv_cdrvdispatch.h"

// clang-format off
// The elements of a set command: the same handlers serve a <set> alone and
// each <set> of a <setmany>.
#define DRV_GRAMMAR_SET_ELEMENTS \
  "<id enter='drvprocesscommands.EnterSetId'/>" \
  "<cameratype enter='drvprocesscommands.EnterSetCameratype'/>" \
  "<windowtype enter='drvprocesscommands.EnterSetWindowtype'/>" \
  "<valuecurrent enter='drvprocesscommands.EnterSetValuecurrent'/>" \
  "<enum exit='drvprocesscommands.ExitSetEnum'>" \
    "<value enter='drvprocesscommands.EnterSetEnumValue'/>" \
  "</enum>" \
  "<range exit='drvprocesscommands.ExitSetRange'>" \
    "<rangemin enter='drvprocesscommands.EnterSetRangemin'/>" \
    "<rangemax enter='drvprocesscommands.EnterSetRangemax'/>" \
    "<rangestep enter='drvprocesscommands.EnterSetRangestep'/>" \
  "</range>" \
  "<datafile exit='drvprocesscommands.ExitSetDatafile'>" \
    "<filename enter='drvprocesscommands.EnterSetFilename'/>" \
    "<datasize enter='drvprocesscommands.EnterSetDatasize'/>" \
    "<dataoffset enter='drvprocesscommands.EnterSetDataoffset'/>" \
  "</datafile>" \
  "<region exit='drvprocesscommands.ExitSetRegion'>" \
    "<imageoffsetx enter='drvprocesscommands.EnterSetImageoffsetx'/>" \
    "<imageoffsety enter='drvprocesscommands.EnterSetImageoffsety'/>" \
    "<imagewidth enter='drvprocesscommands.EnterSetImagewidth'/>" \
    "<imageheight enter='drvprocesscommands.EnterSetImageheight'/>" \
    "<imageskewangle enter='drvprocesscommands.EnterSetImageskewangle'/>" \
    "<range enter='drvprocesscommands.EnterSetRegionRange' exit='drvprocesscommands.ExitSetRegionRange'>" \
      "<rangemin enter='drvprocesscommands.EnterSetRegionRangemin'/>" \
      "<rangemax enter='drvprocesscommands.EnterSetRegionRangemax'/>" \
      "<rangestep enter='drvprocesscommands.EnterSetRegionRangestep'/>" \
    "</range>" \
  "</region>" \
  "<list enter='drvprocesscommands.EnterSetList' exit='drvprocesscommands.ExitSetList'>" \
    "<value enter='drvprocesscommands.EnterSetListValue'/>" \
  "</list>"

// Adjacent literals join into one string, with the set elements spliced in twice. A child's
// handlers run between its parent's enter and exit: a <get> with one <id> runs EnterGet,
// EnterGetId, ExitGet, so an exit handler can use what the children supplied. In a <setmany>,
// EnterSetmanySet and ExitSetmanySet run around each <set>, and ExitSetmany closes the group.
// <profileitem> is bound in a single <set> but not inside <setmany>. <calibratereset> shares the
// <calibrationtype> handler of <calibratebegin>. The <task> inside <twaindirect> goes to the
// command object, so it does not number a second task.
const char CDrvDispatch::ms_szGrammar[] =
    "<task enter='this.EnterTask'>"
      "<getoutput exit='drvprocesscommands.ExitGetoutput'/>"
      "<imageend exit='drvprocesscommands.ExitImageend'>"
        "<imagefilename enter='drvprocesscommands.EnterImageendImagefilename'/>"
      "</imageend>"
      "<get enter='drvprocesscommands.EnterGet' exit='drvprocesscommands.ExitGet'>"
        "<id enter='drvprocesscommands.EnterGetId'/>"
      "</get>"
      "<reset enter='drvprocesscommands.EnterReset' exit='drvprocesscommands.ExitReset'>"
        "<id enter='drvprocesscommands.EnterResetId'/>"
        "<sharedsettings enter='drvprocesscommands.EnterResetSharedsettings'/>"
      "</reset>"
      "<resourcebegin exit='drvprocesscommands.ExitResourcebegin'/>"
      "<resourceend exit='drvprocesscommands.ExitResourceend'/>"
      "<scanbegin enter='drvprocesscommands.EnterScanbegin' exit='drvprocesscommands.ExitScanbegin'>"
        "<useendofsheet enter='drvprocesscommands.EnterScanbeginUseendofsheet'/>"
      "</scanbegin>"
      "<scanend exit='drvprocesscommands.ExitScanend'/>"
      "<scanrequeststop exit='drvprocesscommands.ExitScanrequeststop'/>"
      "<interfaceopen enter='drvprocesscommands.EnterInterfaceopen' exit='drvprocesscommands.ExitInterfaceopen'>"
        "<callername enter='drvprocesscommands.EnterInterfaceopenCallername'/>"
        "<versioncallername enter='drvprocesscommands.EnterInterfaceopenVersioncallername'/>"
        "<debug>"
          "<logging enter='drvprocesscommands.EnterInterfaceopenDebugLogging'/>"
          "<logginglevel enter='drvprocesscommands.EnterInterfaceopenDebugLogginglevel'/>"
          "<imagesfromscanner enter='drvprocesscommands.EnterInterfaceopenDebugImagesfromscanner'/>"
          "<imagestoapp enter='drvprocesscommands.EnterInterfaceopenDebugImagestoapp'/>"
        "</debug>"
        "<simulate>"
          "<simulation enter='drvprocesscommands.EnterInterfaceopenSimulateSimulation'/>"
          "<simmodel enter='drvprocesscommands.EnterInterfaceopenSimulateSimmodel'/>"
          "<simflatbed enter='drvprocesscommands.EnterInterfaceopenSimulateSimflatbed'/>"
          "<simflag exit='drvprocesscommands.ExitInterfaceopenSimulateSimflag'>"
            "<id enter='drvprocesscommands.EnterInterfaceopenSimulateSimflagId'/>"
            "<value enter='drvprocesscommands.EnterInterfaceopenSimulateSimflagValue'/>"
            "<text enter='drvprocesscommands.EnterInterfaceopenSimulateSimflagText'/>"
          "</simflag>"
        "</simulate>"
        "<usenomedia enter='drvprocesscommands.EnterInterfaceopenUsenomedia'/>"
        "<devicefilename enter='drvprocesscommands.EnterInterfaceopenDevicefilename'/>"
        "<resource>"
          "<devicefilename enter='drvprocesscommands.EnterInterfaceopenResourceDevicefilename'/>"
          "<devicefriendlyname enter='drvprocesscommands.EnterInterfaceopenResourceDevicefriendlyname'/>"
          "<serialnumber enter='drvprocesscommands.EnterInterfaceopenResourceSerialnumber'/>"
        "</resource>"
        "<staticip>"
          "<ipdns exit='drvprocesscommands.ExitInterfaceopenStaticipIpdns'/>"
          "<lockportout exit='drvprocesscommands.ExitInterfaceopenStaticipLockportout'/>"
          "<lockportin exit='drvprocesscommands.ExitInterfaceopenStaticipLockportin'/>"
        "</staticip>"
      "</interfaceopen>"
      "<sessionbegin exit='drvprocesscommands.ExitSessionbegin'>"
        "<monitorbuttonevents enter='drvprocesscommands.EnterSessionbeginMonitorbuttonevents'/>"
        "<language enter='drvprocesscommands.EnterSessionbeginLanguage'/>"
        "<ui enter='drvprocesscommands.EnterSessionbeginUi'/>"
        "<skipresourceunlock enter='drvprocesscommands.EnterSessionbeginSkipresourceunlock'/>"
        "<profileitem>"
          "<value enter='drvprocesscommands.EnterSessionbeginProfileitemValue'/>"
        "</profileitem>"
        "<compressionallowed enter='drvprocesscommands.EnterSessionbeginCompressionallowed'/>"
        "<usesheetheight enter='drvprocesscommands.EnterSessionbeginUsesheetheight'/>"
        "<setsupport>"
          "<enum>"
            "<id enter='drvprocesscommands.EnterSessionbeginSetsupportEnumId'/>"
            "<action enter='drvprocesscommands.EnterSessionbeginSetsupportEnumAction'/>"
            "<value enter='drvprocesscommands.EnterSessionbeginSetsupportEnumValue'/>"
          "</enum>"
        "</setsupport>"
      "</sessionbegin>"
      "<interfaceclose exit='drvprocesscommands.ExitInterfaceclose'/>"
      "<sessionbounce exit='drvprocesscommands.ExitSessionbounce'/>"
      "<sessionend exit='drvprocesscommands.ExitSessionend'/>"
      "<appinput enter='drvprocesscommands.EnterAppinput'/>"
      "<autocolorlearn exit='drvprocesscommands.ExitAutocolorlearn'/>"
      "<calibratebegin enter='drvprocesscommands.EnterCalibratebegin' exit='drvprocesscommands.ExitCalibratebegin'>"
        "<calibrationtype enter='drvprocesscommands.EnterCalibratebeginCalibrationtype'/>"
        "<calibrationsavedata enter='drvprocesscommands.EnterCalibratebeginCalibrationsavedata'/>"
        "<calibrationdirectory enter='drvprocesscommands.EnterCalibratebeginCalibrationdirectory'/>"
      "</calibratebegin>"
      "<calibrateend exit='drvprocesscommands.ExitCalibrateend'/>"
      "<calibratereset exit='drvprocesscommands.ExitCalibratereset'>"
        "<calibrationtype enter='drvprocesscommands.EnterCalibratebeginCalibrationtype'/>"
      "</calibratereset>"
      "<calibraterun exit='drvprocesscommands.ExitCalibraterun'/>"
      "<calibratestatus exit='drvprocesscommands.ExitCalibratestatus'/>"
      "<create enter='drvprocesscommands.EnterCreate' exit='drvprocesscommands.ExitCreate'>"
        "<id enter='drvprocesscommands.EnterCreateId'/>"
        "<windowtag enter='drvprocesscommands.EnterCreateWindowtag'/>"
        "<cameratype enter='drvprocesscommands.EnterCreateCameratype'/>"
        "<imageformat enter='drvprocesscommands.EnterCreateImageformat'/>"
        "<link enter='drvprocesscommands.EnterCreateLink'/>"
        "<override enter='drvprocesscommands.EnterCreateOverride'/>"
        "<profileitem>"
          "<text enter='drvprocesscommands.EnterCreateProfileitemText'/>"
          "<graphicfilename enter='drvprocesscommands.EnterCreateProfileitemGraphicfilename'/>"
        "</profileitem>"
      "</create>"
      "<destroy enter='drvprocesscommands.EnterDestroy' exit='drvprocesscommands.ExitDestroy'>"
        "<id enter='drvprocesscommands.EnterDestroyId'/>"
        "<windowtag enter='drvprocesscommands.EnterDestroyWindowtag'/>"
        "<text enter='drvprocesscommands.EnterDestroyText'/>"
      "</destroy>"
      "<diagnosticbegin exit='drvprocesscommands.ExitDiagnosticbegin'/>"
      "<diagnosticend exit='drvprocesscommands.ExitDiagnosticend'/>"
      "<diagnosticrun exit='drvprocesscommands.ExitDiagnosticrun'>"
        "<diagnostictype enter='drvprocesscommands.EnterDiagnosticrunDiagnostictype'/>"
        "<diagnosticvalue enter='drvprocesscommands.EnterDiagnosticrunDiagnosticvalue'/>"
      "</diagnosticrun>"
      "<downloadbegin exit='drvprocesscommands.ExitDownloadbegin'>"
        "<datafile>"
          "<filename enter='drvprocesscommands.EnterDownloadbeginDatafileFilename'/>"
          "<datasize enter='drvprocesscommands.EnterDownloadbeginDatafileDatasize'/>"
          "<dataoffset enter='drvprocesscommands.EnterDownloadbeginDatafileDataoffset'/>"
        "</datafile>"
      "</downloadbegin>"
      "<downloadend exit='drvprocesscommands.ExitDownloadend'/>"
      "<downloadrun exit='drvprocesscommands.ExitDownloadrun'/>"
      "<ecdocustombegin exit='drvprocesscommands.ExitEcdocustombegin'/>"
      "<ecdocustomdelete exit='drvprocesscommands.ExitEcdocustomdelete'/>"
      "<ecdocustomend exit='drvprocesscommands.ExitEcdocustomend'/>"
      "<ecdocustomexport exit='drvprocesscommands.ExitEcdocustomexport'/>"
      "<ecdocustomimport exit='drvprocesscommands.ExitEcdocustomimport'/>"
      "<ecdocustomlearnvariability exit='drvprocesscommands.ExitEcdocustomlearnvariability'/>"
      "<ecdocustomnew exit='drvprocesscommands.ExitEcdocustomnew'/>"
      "<ecdocustomrename exit='drvprocesscommands.ExitEcdocustomrename'/>"
      "<ecdocustomreset exit='drvprocesscommands.ExitEcdocustomreset'/>"
      "<ecdocustomsave exit='drvprocesscommands.ExitEcdocustomsave'/>"
      "<ecdocustomsettingsmultiple exit='drvprocesscommands.ExitEcdocustomsettingsmultiple'/>"
      "<ecdocustomsettingssingle exit='drvprocesscommands.ExitEcdocustomsettingssingle'/>"
      "<getecdocustom exit='drvprocesscommands.ExitGetecdocustom'/>"
      "<export enter='drvprocesscommands.EnterExport' exit='drvprocesscommands.ExitExport'>"
        "<id enter='drvprocesscommands.EnterExportId'/>"
        "<action enter='drvprocesscommands.EnterExportAction'/>"
        "<filename enter='drvprocesscommands.EnterExportFilename'/>"
        "<text enter='drvprocesscommands.EnterExportText'/>"
        "<saveimages enter='drvprocesscommands.EnterExportSaveimages'/>"
        "<modeldir enter='drvprocesscommands.EnterExportModeldir'/>"
        "<skipcreation enter='drvprocesscommands.EnterExportSkipcreation'/>"
      "</export>"
      "<getconsumablemeters exit='drvprocesscommands.ExitGetconsumablemeters'/>"
      "<resetconsumablemeter exit='drvprocesscommands.ExitResetconsumablemeter'/>"
      "<setconsumablemeter exit='drvprocesscommands.ExitSetconsumablemeter'/>"
      "<import enter='drvprocesscommands.EnterImport' exit='drvprocesscommands.ExitImport'>"
        "<id enter='drvprocesscommands.EnterImportId'/>"
        "<filename enter='drvprocesscommands.EnterImportFilename'/>"
      "</import>"
      "<notifydevicestatus enter='drvprocesscommands.EnterNotifydevicestatus' exit='drvprocesscommands.ExitNotifydevicestatus'>"
        "<deviceonline enter='drvprocesscommands.EnterNotifydevicestatusDeviceonline'/>"
        "<devicefilename enter='drvprocesscommands.EnterNotifydevicestatusDevicefilename'/>"
      "</notifydevicestatus>"
      "<rename enter='drvprocesscommands.EnterRename' exit='drvprocesscommands.ExitRename'>"
        "<id enter='drvprocesscommands.EnterRenameId'/>"
        "<profileitem>"
          "<text enter='drvprocesscommands.EnterRenameProfileitemText'/>"
          "<graphicfilename enter='drvprocesscommands.EnterRenameProfileitemGraphicfilename'/>"
        "</profileitem>"
      "</rename>"
      "<set enter='drvprocesscommands.EnterSet' exit='drvprocesscommands.ExitSet'>"
        DRV_GRAMMAR_SET_ELEMENTS
        "<profileitem enter='drvprocesscommands.EnterSetProfileitem' exit='drvprocesscommands.ExitSetProfileitem'>"
          "<value enter='drvprocesscommands.EnterSetProfileitemValue'/>"
        "</profileitem>"
      "</set>"
      "<setmany enter='drvprocesscommands.EnterSetmany' exit='drvprocesscommands.ExitSetmany'>"
        "<set enter='drvprocesscommands.EnterSetmanySet' exit='drvprocesscommands.ExitSetmanySet'>"
          DRV_GRAMMAR_SET_ELEMENTS
        "</set>"
      "</setmany>"
      "<setocpbuttons exit='drvprocesscommands.ExitSetocpbuttons'/>"
      "<setupbegin exit='drvprocesscommands.ExitSetupbegin'>"
        "<setupscan enter='drvprocesscommands.EnterSetupbeginSetupscan'/>"
      "</setupbegin>"
      "<setupend exit='drvprocesscommands.ExitSetupend'>"
        "<cancel enter='drvprocesscommands.EnterSetupendCancel'/>"
      "</setupend>"
      "<sortappconfig enter='drvprocesscommands.EnterSortappconfig'/>"
      "<stampgraphicadd exit='drvprocesscommands.ExitStampgraphicadd'/>"
      "<stampgraphicdelete exit='drvprocesscommands.ExitStampgraphicdelete'/>"
      "<sortmgrsend enter='drvprocesscommands.EnterSortmgrSend' exit='drvprocesscommands.ExitSortmgrSend'/>"
      "<twaindirect enter='drvprocesscommands.EnterTwaindirect' exit='drvprocesscommands.ExitTwaindirect'>"
        "<task enter='drvprocesscommands.EnterTwaindirectTask'/>"
      "</twaindirect>"
      "<uibegin exit='drvprocesscommands.ExitUibegin'>"
        "<modal enter='drvprocesscommands.EnterUibeginModal'/>"
        "<uimode enter='drvprocesscommands.EnterUibeginUimode'/>"
      "</uibegin>"
      "<uiend exit='drvprocesscommands.ExitUiend'/>"
    "</task>";
// clang-format on
