// The handlers of the host-command grammar, by command group: every name
// stands once, with its kind.  A Command handler carries its command out and
// writes the reply; an Argument handler takes one element of a command (or
// opens or closes a part of it).
#ifndef DRV_CDRVPROCESSCOMMANDS_HANDLERS_H
#define DRV_CDRVPROCESSCOMMANDS_HANDLERS_H

// The interface open and close.
#define DRV_HANDLERS_INTERFACE(H) \
  H(EnterInterfaceopen, Argument) \
  H(ExitInterfaceopen, Command) \
  H(EnterInterfaceopenCallername, Argument) \
  H(EnterInterfaceopenVersioncallername, Argument) \
  H(EnterInterfaceopenDebugLogging, Argument) \
  H(EnterInterfaceopenDebugLogginglevel, Argument) \
  H(EnterInterfaceopenDebugImagesfromscanner, Argument) \
  H(EnterInterfaceopenDebugImagestoapp, Argument) \
  H(EnterInterfaceopenSimulateSimulation, Argument) \
  H(EnterInterfaceopenSimulateSimmodel, Argument) \
  H(EnterInterfaceopenSimulateSimflatbed, Argument) \
  H(ExitInterfaceopenSimulateSimflag, Argument) \
  H(EnterInterfaceopenSimulateSimflagId, Argument) \
  H(EnterInterfaceopenSimulateSimflagValue, Argument) \
  H(EnterInterfaceopenSimulateSimflagText, Argument) \
  H(EnterInterfaceopenUsenomedia, Argument) \
  H(EnterInterfaceopenDevicefilename, Argument) \
  H(EnterInterfaceopenResourceDevicefilename, Argument) \
  H(EnterInterfaceopenResourceDevicefriendlyname, Argument) \
  H(EnterInterfaceopenResourceSerialnumber, Argument) \
  H(ExitInterfaceopenStaticipIpdns, Argument) \
  H(ExitInterfaceopenStaticipLockportout, Argument) \
  H(ExitInterfaceopenStaticipLockportin, Argument) \
  H(ExitInterfaceclose, Command)

// Get and its reports.
#define DRV_HANDLERS_GET(H) \
  H(EnterGet, Argument) \
  H(ExitGet, Command) \
  H(EnterGetId, Argument)

// Calibration, diagnostics, firmware download and consumable meters.
#define DRV_HANDLERS_MAINTENANCE(H) \
  H(EnterCalibratebegin, Argument) \
  H(ExitCalibratebegin, Command) \
  H(EnterCalibratebeginCalibrationtype, Argument) \
  H(EnterCalibratebeginCalibrationsavedata, Argument) \
  H(EnterCalibratebeginCalibrationdirectory, Argument) \
  H(ExitCalibrateend, Command) \
  H(ExitCalibratereset, Command) \
  H(ExitCalibraterun, Command) \
  H(ExitCalibratestatus, Command) \
  H(ExitDiagnosticbegin, Command) \
  H(ExitDiagnosticend, Command) \
  H(ExitDiagnosticrun, Command) \
  H(EnterDiagnosticrunDiagnostictype, Argument) \
  H(EnterDiagnosticrunDiagnosticvalue, Argument) \
  H(ExitDownloadbegin, Command) \
  H(EnterDownloadbeginDatafileFilename, Argument) \
  H(EnterDownloadbeginDatafileDatasize, Argument) \
  H(EnterDownloadbeginDatafileDataoffset, Argument) \
  H(ExitDownloadend, Command) \
  H(ExitDownloadrun, Command) \
  H(ExitGetconsumablemeters, Command) \
  H(ExitResetconsumablemeter, Command) \
  H(ExitSetconsumablemeter, Command)

// Create, destroy, import and export.
#define DRV_HANDLERS_CREATE(H) \
  H(EnterCreate, Argument) \
  H(ExitCreate, Command) \
  H(EnterCreateId, Argument) \
  H(EnterCreateWindowtag, Argument) \
  H(EnterCreateCameratype, Argument) \
  H(EnterCreateImageformat, Argument) \
  H(EnterCreateLink, Argument) \
  H(EnterCreateOverride, Argument) \
  H(EnterCreateProfileitemText, Argument) \
  H(EnterCreateProfileitemGraphicfilename, Argument) \
  H(EnterDestroy, Argument) \
  H(ExitDestroy, Command) \
  H(EnterDestroyId, Argument) \
  H(EnterDestroyWindowtag, Argument) \
  H(EnterDestroyText, Argument) \
  H(EnterImport, Argument) \
  H(ExitImport, Command) \
  H(EnterImportId, Argument) \
  H(EnterImportFilename, Argument) \
  H(EnterExport, Argument) \
  H(ExitExport, Command) \
  H(EnterExportId, Argument) \
  H(EnterExportAction, Argument) \
  H(EnterExportFilename, Argument) \
  H(EnterExportText, Argument) \
  H(EnterExportSaveimages, Argument) \
  H(EnterExportModeldir, Argument) \
  H(EnterExportSkipcreation, Argument)

// Custom document types and automatic colour learning.
#define DRV_HANDLERS_ECDOCUSTOM(H) \
  H(ExitAutocolorlearn, Command) \
  H(ExitEcdocustombegin, Command) \
  H(ExitEcdocustomdelete, Command) \
  H(ExitEcdocustomend, Command) \
  H(ExitEcdocustomexport, Command) \
  H(ExitEcdocustomimport, Command) \
  H(ExitEcdocustomlearnvariability, Command) \
  H(ExitEcdocustomnew, Command) \
  H(ExitEcdocustomrename, Command) \
  H(ExitEcdocustomreset, Command) \
  H(ExitEcdocustomsave, Command) \
  H(ExitEcdocustomsettingsmultiple, Command) \
  H(ExitEcdocustomsettingssingle, Command) \
  H(ExitGetecdocustom, Command)

// Session begin and end.
#define DRV_HANDLERS_SESSION(H) \
  H(ExitSessionbegin, Command) \
  H(EnterSessionbeginMonitorbuttonevents, Argument) \
  H(EnterSessionbeginLanguage, Argument) \
  H(EnterSessionbeginUi, Argument) \
  H(EnterSessionbeginSkipresourceunlock, Argument) \
  H(EnterSessionbeginProfileitemValue, Argument) \
  H(EnterSessionbeginCompressionallowed, Argument) \
  H(EnterSessionbeginUsesheetheight, Argument) \
  H(EnterSessionbeginSetsupportEnumId, Argument) \
  H(EnterSessionbeginSetsupportEnumAction, Argument) \
  H(EnterSessionbeginSetsupportEnumValue, Argument) \
  H(ExitSessionbounce, Command) \
  H(ExitSessionend, Command)

// Set and setmany.
#define DRV_HANDLERS_SET(H) \
  H(EnterSet, Argument) \
  H(ExitSet, Command) \
  H(EnterSetId, Argument) \
  H(EnterSetCameratype, Argument) \
  H(EnterSetWindowtype, Argument) \
  H(EnterSetValuecurrent, Argument) \
  H(ExitSetEnum, Argument) \
  H(EnterSetEnumValue, Argument) \
  H(ExitSetRange, Argument) \
  H(EnterSetRangemin, Argument) \
  H(EnterSetRangemax, Argument) \
  H(EnterSetRangestep, Argument) \
  H(ExitSetDatafile, Argument) \
  H(EnterSetFilename, Argument) \
  H(EnterSetDatasize, Argument) \
  H(EnterSetDataoffset, Argument) \
  H(ExitSetRegion, Argument) \
  H(EnterSetImageoffsetx, Argument) \
  H(EnterSetImageoffsety, Argument) \
  H(EnterSetImagewidth, Argument) \
  H(EnterSetImageheight, Argument) \
  H(EnterSetImageskewangle, Argument) \
  H(EnterSetRegionRange, Argument) \
  H(ExitSetRegionRange, Argument) \
  H(EnterSetRegionRangemin, Argument) \
  H(EnterSetRegionRangemax, Argument) \
  H(EnterSetRegionRangestep, Argument) \
  H(EnterSetList, Argument) \
  H(ExitSetList, Argument) \
  H(EnterSetListValue, Argument) \
  H(EnterSetProfileitem, Argument) \
  H(ExitSetProfileitem, Argument) \
  H(EnterSetProfileitemValue, Argument) \
  H(EnterSetmany, Argument) \
  H(ExitSetmany, Command) \
  H(EnterSetmanySet, Argument) \
  H(ExitSetmanySet, Argument)

// Scans and image output.
#define DRV_HANDLERS_SCAN(H) \
  H(EnterScanbegin, Argument) \
  H(ExitScanbegin, Command) \
  H(EnterScanbeginUseendofsheet, Argument) \
  H(ExitScanend, Command) \
  H(ExitScanrequeststop, Command) \
  H(ExitGetoutput, Command) \
  H(ExitImageend, Command) \
  H(EnterImageendImagefilename, Argument)

// Rename, reset and resource brackets.
#define DRV_HANDLERS_RESOURCE(H) \
  H(EnterRename, Argument) \
  H(ExitRename, Command) \
  H(EnterRenameId, Argument) \
  H(EnterRenameProfileitemText, Argument) \
  H(EnterRenameProfileitemGraphicfilename, Argument) \
  H(EnterReset, Argument) \
  H(ExitReset, Command) \
  H(EnterResetId, Argument) \
  H(EnterResetSharedsettings, Argument) \
  H(ExitResourcebegin, Command) \
  H(ExitResourceend, Command)

// Setup, sorting, stamps, panel, device status, TWAIN Direct and the UI.
#define DRV_HANDLERS_SETUP(H) \
  H(ExitSetupbegin, Command) \
  H(EnterSetupbeginSetupscan, Argument) \
  H(ExitSetupend, Command) \
  H(EnterSetupendCancel, Argument) \
  H(EnterSortappconfig, Command) \
  H(EnterSortmgrSend, Argument) \
  H(ExitSortmgrSend, Command) \
  H(ExitStampgraphicadd, Command) \
  H(ExitStampgraphicdelete, Command) \
  H(ExitSetocpbuttons, Command) \
  H(EnterNotifydevicestatus, Argument) \
  H(ExitNotifydevicestatus, Command) \
  H(EnterNotifydevicestatusDeviceonline, Argument) \
  H(EnterNotifydevicestatusDevicefilename, Argument) \
  H(EnterTwaindirect, Argument) \
  H(ExitTwaindirect, Command) \
  H(EnterTwaindirectTask, Argument) \
  H(EnterAppinput, Command) \
  H(ExitUibegin, Command) \
  H(EnterUibeginModal, Argument) \
  H(EnterUibeginUimode, Argument) \
  H(ExitUiend, Command)

// Hands the same two-argument macro H down to each group in turn, so one definition of H is
// applied to the handlers of all ten groups, in the order listed here. Nothing is placed between
// entries, so H must bring its own semicolon or comma: an H(name, kind) that yields "name," gives
// "EnterInterfaceopen, ExitInterfaceopen, ..." and ends with "ExitUiend,". The kind arrives as a
// bare token, Command or Argument, which H can paste into another macro's name or ignore. A
// handler added to a group is picked up here by itself, while a new group needs its own line.
#define DRV_HANDLERS_ALL(H) \
  DRV_HANDLERS_INTERFACE(H) \
  DRV_HANDLERS_GET(H) \
  DRV_HANDLERS_MAINTENANCE(H) \
  DRV_HANDLERS_CREATE(H) \
  DRV_HANDLERS_ECDOCUSTOM(H) \
  DRV_HANDLERS_SESSION(H) \
  DRV_HANDLERS_SET(H) \
  DRV_HANDLERS_SCAN(H) \
  DRV_HANDLERS_RESOURCE(H) \
  DRV_HANDLERS_SETUP(H)

#endif
