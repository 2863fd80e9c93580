// The configuration report: the scanner's identity, configuration values
// and meters, written into settings and model-configuration keys.  One
// handler per element, in the grammar's order.
#ifndef DP_CREPORTCONFIG_H
#define DP_CREPORTCONFIG_H

#include "dev/dp/dp_creport.h"

// The report's elements: the handler's name after EnterReportconfig, and the
// element.  The grammar is built from the same list.
#define DP_REPORTCONFIG_ELEMENTS(X)                               \
  X(Vendor, vendor)                                               \
  X(Model, model)                                                 \
  X(Wire, wire)                                                   \
  X(Serialnumber, serialnumber)                                   \
  X(Adfautostart, adfautostart)                                   \
  X(Adfhandling, adfhandling)                                     \
  X(Adftimeout, adftimeout)                                       \
  X(Adftimeoutresponse, adftimeoutresponse)                       \
  X(Background, background)                                       \
  X(Iascanner, iascanner)                                         \
  X(Imagecount, imagecount)                                       \
  X(Indexingdocument, indexingdocument)                           \
  X(Indexingprintonpatch, indexingprintonpatch)                   \
  X(Indexingsheet, indexingsheet)                                 \
  X(IntelligentDocumentProtection, intelligentdocumentprotection) \
  X(Lowpowermodetimeout, lowpowermodetimeout)                     \
  X(Magnificationfrontx, magnificationfrontx)                     \
  X(Magnificationfronty, magnificationfronty)                     \
  X(Magnificationrearx, magnificationrearx)                       \
  X(Magnificationreary, magnificationreary)                       \
  X(Meterfirstscan, meterfirstscan)                               \
  X(Meterlampfront, meterlampfront)                               \
  X(Meterlamprear, meterlamprear)                                 \
  X(Meterpagecount, meterpagecount)                               \
  X(Meterpower, meterpower)                                       \
  X(Meterrearexit, meterrearexit)                                 \
  X(Metertransport, metertransport)                               \
  X(Metertray, metertray)                                         \
  X(Multifeedlength, multifeedlength)                             \
  X(Multifeedresponse, multifeedresponse)                         \
  X(Multifeedsound, multifeedsound)                               \
  X(Multifeeduddssensitivity, multifeeduddssensitivity)           \
  X(Paperdetectable, paperdetectable)                             \
  X(Paperdetected, paperdetected)                                 \
  X(Paperjamresponse, paperjamresponse)                           \
  X(Papersource, papersource)                                     \
  X(Patchtogglemode, patchtogglemode)                             \
  X(Patchtoggleoutputfront, patchtoggleoutputfront)               \
  X(Patchtoggleoutputrear, patchtoggleoutputrear)                 \
  X(Patchtype10, patchtype10)                                     \
  X(Patchtype11, patchtype11)                                     \
  X(Patchtype12, patchtype12)                                     \
  X(Patchtype13, patchtype13)                                     \
  X(Patchtype14, patchtype14)                                     \
  X(Patchtype15, patchtype15)                                     \
  X(Powerofftimeout, powerofftimeout)                             \
  X(Powerofftimeoutenabled, powerofftimeoutenabled)               \
  X(Printer, printer)                                             \
  X(Printerenabled, printerenabled)                               \
  X(Printerdatedelimiter, printerdatedelimiter)                   \
  X(Printerdateformat, printerdateformat)                         \
  X(Printerfont, printerfont)                                     \
  X(Printerfontresize, printerfontresize)                         \
  X(Printerindex, printerindex)                                   \
  X(Printerindexdigits, printerindexdigits)                       \
  X(Printerindexformat, printerindexformat)                       \
  X(Printerindexincrement, printerindexincrement)                 \
  X(Printerindexreset, printerindexreset)                         \
  X(Printerindexresetvalue, printerindexresetvalue)               \
  X(Printerposition, printerposition)                             \
  X(Printertimeformat, printertimeformat)                         \
  X(Printerwritesequence1, printerwritesequence1)                 \
  X(Printerwritesequencemessage1, printerwritesequencemessage1)   \
  X(Printertest, printertest)                                     \
  X(Printonimagefront, printonimagefront)                         \
  X(Printonimagepositionx, printonimagepositionx)                 \
  X(Printonimagepositiony, printonimagepositiony)                 \
  X(Printonimagerear, printonimagerear)                           \
  X(Countonlymode, countonlymode)                                 \
  X(Simulation, simulation)                                       \
  X(Timedate, timedate)                                           \
  X(Timedateutc, timedateutc)

// Holds one handler for each entry of DP_REPORTCONFIG_ELEMENTS and a pair for the report itself.
// It declares no data members, so a handler cannot leave anything here for a later one; each works
// from the callback it is given, and values end up in the database. Elements whose value is not
// used, such as Vendor or Simulation, still need a definition, because the list declares a handler
// for them too. Adding an element therefore takes two steps: an entry in the list and a definition
// in the source file, most often a DP_CONFIG line.
class CReportConfig {
 public:
  // Written out by hand because the report's own element is not in the list: the names made from
  // the list always carry a suffix after EnterReportconfig, and this one has none.
  DP_HANDLER(CReportConfig, EnterReportconfig);
  // The only Exit handler of the class. The listed elements are handled on entry, where DpContent
  // already gives their text, so they need no second call at their end.
  DP_HANDLER(CReportConfig, ExitReportconfig);
// Only the first argument is used here: X(Adfhandling, adfhandling) declares
// EnterReportconfigAdfhandling. The element's name is passed along because every user of the list
// gets both arguments. The two cannot be derived from each other, since the preprocessor cannot
// change case: the suffix IntelligentDocumentProtection belongs to the element
// intelligentdocumentprotection.
#define DP_REPORTCONFIG_DECLARE(name, element) DP_HANDLER(CReportConfig, EnterReportconfig##name);
  // Expands to all the element handlers at once, in list order, so the compiler reports a fault in
  // any of them at this one line. Removing an entry from the list removes its declaration, and its
  // definition in the source file then stops compiling until it is removed too. The helper macro
  // is needed only for this expansion and is undefined right after it, which leaves its name free
  // for the files that include this header.
  DP_REPORTCONFIG_ELEMENTS(DP_REPORTCONFIG_DECLARE)
#undef DP_REPORTCONFIG_DECLARE
};

#endif
