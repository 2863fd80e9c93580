// Composing the text of the device information log in its layout: the
// entries, their labels, columns and elements, the meters and the order of
// the parts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdatalog.h"
#include "dev/dev_cdevdatalog_text.h"
#include "os/os_coscfg.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"

using devdatalog::Append;
using devdatalog::Appendf;

namespace {

// The driver's own section and its tag that writes hour meters with their
// tenth in the general XML log.
const unsigned int kDriverSection = 1001;
const unsigned int kTagForceMetersReal = 1002;
const int kCopyrightYear = 2019;

// Splits the layouts in two: the types named here are written as elements, while GLI_TYPE_ABOUT
// and GLI_TYPE_INFO are written as labelled text. A new XML type has to be added here and to the
// switch in AddEntry.
bool IsXml(const LogInfo* a_plog) {
  return a_plog->u32Type == GLI_TYPE_GENERALXML || a_plog->u32Type == GLI_TYPE_DEVICEXML ||
         a_plog->u32Type == GLI_TYPE_DEVICELIST;
}

// The element indent of an XML layout: three tabs inside a device list.
const char* XmlIndent(const LogInfo* a_plog) {
  return a_plog->u32Type == GLI_TYPE_DEVICELIST ? "\t\t\t" : "\t";
}

// The label padded with blanks, and cut, to the column.
void Padded(LogInfo* a_plog, const char* a_szLabel, int a_iColumn) {
  // The column is both width and precision, so the label fills exactly that many bytes: with
  // column 28 the 9 bytes of "scanner: " are followed by 19 blanks, and a label of 30 bytes loses
  // its last 2.
  Appendf(a_plog, "%-*.*s", a_iColumn, a_iColumn, a_szLabel);
}

// The pair of halves shown: the feeder with the flatbed, or the flatbed
// with the empty third record.
void ShownHalves(LogInfo* a_plog, LogInfoScanner** a_ppfirst, LogInfoScanner** a_ppsecond) {
  // The empty record spares the callers a null test: its empty strings make AddEntry leave out the
  // second value.
  bool flatbed = a_plog->u32Half == DB_FIRMWARE_FLATBED;
  *a_ppfirst = &a_plog->ascanner[flatbed ? 1 : 0];
  *a_ppsecond = &a_plog->ascanner[flatbed ? 2 : 1];
}

}  // namespace

// The id itself is the result in an XML log, without a database or without a fallback. AddVersions
// relies on the last case: it passes a fixed text such as "Twain:" as the id with a null fallback
// and gets it back untranslated. A null id gives null, which AddEntry takes as no label.
const char* CDevDataLog::LabelGet(LogInfo* a_plog, const char* a_szLabelId, const char* a_szLabelFallback) {
  if (IsXml(a_plog) || !a_szLabelId || !a_plog->pdatabase || !a_szLabelFallback) return a_szLabelId;
  return a_plog->pdatabase->LabelGet(a_szLabelId, a_szLabelFallback, -1);
}

// The line break goes in front of an entry and not behind it, so the first entry of an empty text
// starts without one and a dropped entry leaves no stray line.
void CDevDataLog::StartNewLine(LogInfo* a_plog) {
  if (a_plog->szText[0]) Append(a_plog, "\n");
}

// The same call serves the text and the XML layouts: text layouts use the label, XML layouts use
// the element name. Labelled entries without a value are dropped, so callers hand over unset
// fields without testing them. The second value is shown in the about layout alone.
void CDevDataLog::AddEntry(LogInfo* a_plog, ELOGDATA_FORMAT a_eformat, const char* a_szValue, const char* a_szValue2,
                           const char* a_szElement, const char* a_szLabelId, const char* a_szLabelFallback) {
  const char* value = a_szValue ? a_szValue : "";
  const char* value2 = a_szValue2 ? a_szValue2 : "";
  const char* label = LabelGet(a_plog, a_szLabelId, a_szLabelFallback);
  // This leans on the order of the enum: the formats that carry a labelled value come up to
  // LOGDATA_FORMAT_VERSION, and the line, append and blank line formats come after it. A new
  // format has to be placed on the right side of that border.
  bool text = a_eformat <= LOGDATA_FORMAT_VERSION;
  switch (a_plog->u32Type) {
    case GLI_TYPE_ABOUT:
      if (text) {
        // The about layout puts the label on a line of its own above the value, so an entry
        // without a label is left out, as is one with both values empty.
        if (!label || (!value[0] && !value2[0])) return;
        StartNewLine(a_plog);
        Appendf(a_plog, "%s\n%s", label, value);
        if (value2[0] && a_szValue2 != a_szValue) Appendf(a_plog, " / %s", value2);
      } else if (a_eformat == LOGDATA_FORMAT_LINE) {
        if (!value[0]) return;
        StartNewLine(a_plog);
        // The line ends with its own break; the next entry adds another in front, which leaves one
        // empty line between them.
        Appendf(a_plog, "%s\n", value);
      } else if (a_eformat == LOGDATA_FORMAT_APPEND) {
        Append(a_plog, value);
      } else if (a_plog->szText[0]) {
        // Nothing is written into an empty text, so the log does not open with blank lines.
        // WriteInfo meets this case after AddCd, which adds no text in the about layout.
        Append(a_plog, "\n\n");
      }
      return;
    case GLI_TYPE_INFO:
      if (text) {
        if (!value[0]) return;
        StartNewLine(a_plog);
        // A value without a label stands alone on its line whatever the format asks for, since
        // there is nothing to pad.
        if (!label || a_eformat == LOGDATA_FORMAT_VALUE) {
          Append(a_plog, value);
        } else if (a_eformat == LOGDATA_FORMAT_LABEL) {
          Appendf(a_plog, "%s %s", label, value);
        } else if (a_eformat == LOGDATA_FORMAT_COLUMN) {
          Padded(a_plog, label, a_plog->iLabelColumn);
          Append(a_plog, value);
        } else {
          // Normally the label is cut to 27 columns, the suffix is empty and one blank follows, so
          // the value starts after 28 columns, in line with the entries of LOGDATA_FORMAT_COLUMN.
          // In a right-to-left language the label takes 28 columns and the suffix word stands
          // between it and the value.
          Padded(a_plog, label, a_plog->iVersionColumn);
          Appendf(a_plog, "%s %s", a_plog->szVersionSuffix, value);
        }
      } else if (a_eformat == LOGDATA_FORMAT_LINE) {
        // Unlike in the other layouts, an empty value still starts a new line here.
        StartNewLine(a_plog);
        Append(a_plog, value);
      } else if (a_eformat == LOGDATA_FORMAT_APPEND) {
        Append(a_plog, value);
      } else {
        // One break ends the current line and the next entry brings a second, which together show
        // as one empty line.
        StartNewLine(a_plog);
      }
      return;
    case GLI_TYPE_GENERALXML:
    case GLI_TYPE_DEVICEXML:
    case GLI_TYPE_DEVICELIST:
      if (text) {
        if (!value[0] || !a_szElement || !a_szElement[0]) return;
        StartNewLine(a_plog);
        // The value is written as it is, so it must already be fit for element content;
        // AddAccessories wraps the flatbed's name for that reason. An entry without an element
        // name was dropped above, which lets callers pass text-only entries.
        Appendf(a_plog, "%s<%s>%s</%s>", XmlIndent(a_plog), a_szElement, value, a_szElement);
      } else if (a_eformat == LOGDATA_FORMAT_LINE) {
        if (!value[0]) return;
        StartNewLine(a_plog);
        Appendf(a_plog, "%s%s", XmlIndent(a_plog), value);
      } else if (a_eformat == LOGDATA_FORMAT_APPEND) {
        // A blank line entry matches no branch and writes nothing, so the shared sequence of parts
        // leaves no gaps in XML.
        Append(a_plog, value);
      }
      return;
    default:
      // The text stays as it was; an unknown type costs the entry, not the log.
      OSLOG(OS_LOG_ERROR, "Unknown log type <%d>...", (int)a_plog->u32Type);
  }
}

// ---------------------------------------------------------------------------
// The parts.

void CDevDataLog::AddCd(LogInfo* a_plog) {
  LogInfoScanner *first, *second;
  ShownHalves(a_plog, &first, &second);
  // The about layout gets its name and version through fields of the log instead of through the
  // text. Both are paired by one test on the names: "A" and "B" give "A / B", while equal names
  // give a single name and the first version. With the shorter format the extra argument is
  // ignored.
  if (a_plog->u32Type == GLI_TYPE_ABOUT) {
    bool both = first->szDialogName[0] && second->szDialogName[0] && strcmp(first->szDialogName, second->szDialogName);
    snprintf(a_plog->szCdName, sizeof a_plog->szCdName, both ? "%s / %s" : "%s", first->szDialogName,
             second->szDialogName);
    snprintf(a_plog->szCdVersion, sizeof a_plog->szCdVersion, both ? "%s / %s" : "%s", first->szCdVersion,
             second->szCdVersion);
    return;
  }
  AddEntry(a_plog, LOGDATA_FORMAT_VALUE, first->szDialogName, nullptr, "cdname", nullptr, nullptr);
  AddEntry(a_plog, LOGDATA_FORMAT_BLANKLINE, nullptr, nullptr, nullptr, nullptr, nullptr);
  AddEntry(a_plog, LOGDATA_FORMAT_LABEL, first->szCdVersion, nullptr, "versioncd", "about_version", "version: ");
}

void CDevDataLog::AddModelAndConnection(LogInfo* a_plog) {
  LogInfoScanner *first, *second;
  ShownHalves(a_plog, &first, &second);
  // XML describes the shown half alone, so the second record is not used here.
  if (IsXml(a_plog)) {
    AddEntry(a_plog, LOGDATA_FORMAT_VALUE, first->szModel, nullptr, "model", nullptr, nullptr);
    AddEntry(a_plog, LOGDATA_FORMAT_VALUE, first->szConnection, nullptr, "connection", nullptr, nullptr);
    return;
  }
  AddEntry(a_plog, LOGDATA_FORMAT_COLUMN, first->szModel, second->szModel, "model", "about_scanner", "scanner: ");
  // These pieces carry on the line the model entry has just written, so they must follow it
  // directly; the result reads as the model with its connection in parentheses.
  if (a_plog->u32Type == GLI_TYPE_INFO && first->szConnection[0]) {
    AddEntry(a_plog, LOGDATA_FORMAT_APPEND, " (", nullptr, nullptr, nullptr, nullptr);
    AddEntry(a_plog, LOGDATA_FORMAT_APPEND, first->szConnection, nullptr, nullptr, nullptr, nullptr);
    AddEntry(a_plog, LOGDATA_FORMAT_APPEND, ")", nullptr, nullptr, nullptr, nullptr);
  }
}

void CDevDataLog::AddAccessories(LogInfo* a_plog) {
  if (a_plog->u32Type == GLI_TYPE_ABOUT) return;
  bool flatbedHalf = a_plog->u32Half == DB_FIRMWARE_FLATBED;
  if (a_plog->u32Type == GLI_TYPE_INFO) {
    char list[1024] = "";
    auto add = [&list](const char* a_szItem) {
      // Appends behind what is there, with a separator from the second item on: "platen" and then
      // "printer" give "platen, printer". An overlong list is cut to 1023 bytes, which still
      // leaves one byte for the terminator on the next call.
      size_t used = strlen(list);
      snprintf(list + used, sizeof list - used, "%s%s", used ? ", " : "", a_szItem);
    };
    if (a_plog->blFlatbed)
      add(a_plog->szFlatbedName[0] ? a_plog->szFlatbedName : LabelGet(a_plog, "enum_accessorylist_platen", "platen"));
    if (a_plog->blPrinter) add(LabelGet(a_plog, "enum_accessorylist_printer", "printer"));
    // The rear background counts only on a duplex device. A black background is mentioned just for
    // the flatbed half; for the feeder the list then says nothing about it.
    if (a_plog->blBackgroundWhite || (!a_plog->blSimplex && a_plog->blBackgroundRearWhite))
      add(LabelGet(a_plog, "enum_accessorylist_whitebackground", "white background"));
    else if (flatbedHalf)
      add(LabelGet(a_plog, "enum_accessorylist_blackbackground", "black background"));
    // With no accessories the list is empty and AddEntry drops the whole line, label included.
    AddEntry(a_plog, LOGDATA_FORMAT_COLUMN, list, nullptr, nullptr, "about_accessories", "accessories: ");
    return;
  }
  // Flags are written as elements only when true, so a reader takes a missing element as false.
  // The background further down is written in either case, as white or black.
  if (a_plog->blSimplex) AddEntry(a_plog, LOGDATA_FORMAT_VALUE, "true", nullptr, "simplex", nullptr, nullptr);
  if (a_plog->blFlatbed) {
    AddEntry(a_plog, LOGDATA_FORMAT_VALUE, "true", nullptr, "flatbed", nullptr, nullptr);
    if (a_plog->szFlatbedName[0]) {
      // The name is the device's: inside CDATA, any end of CDATA split.
      std::string name = "<![CDATA[";
      // A CDATA section cannot hold its own end mark of two brackets and a greater-than sign.
      // Where the name has one, the section is closed after the brackets and a new one opened
      // before the sign, so a parser joins both to the original name. The pointer moves by 2 here
      // and by 1 in the loop, past the whole mark.
      for (const char* c = a_plog->szFlatbedName; *c; c++)
        name += strncmp(c, "]]>", 3) == 0 ? (c += 2, "]]]]><![CDATA[>") : std::string(1, *c);
      name += "]]>";
      AddEntry(a_plog, LOGDATA_FORMAT_VALUE, name.c_str(), nullptr, "flatbedname", nullptr, nullptr);
    }
  }
  if (a_plog->blPrinter) AddEntry(a_plog, LOGDATA_FORMAT_VALUE, "true", nullptr, "printer", nullptr, nullptr);
  AddEntry(a_plog, LOGDATA_FORMAT_VALUE, a_plog->blBackgroundWhite ? "white" : "black", nullptr, "background", nullptr,
           nullptr);
  if (!a_plog->blSimplex)
    AddEntry(a_plog, LOGDATA_FORMAT_VALUE, a_plog->blBackgroundRearWhite ? "white" : "black", nullptr,
             "backgroundrear", nullptr, nullptr);
}

void CDevDataLog::AddVersions(LogInfo* a_plog) {
  // A row with a null label is the firmware, whose label is translated; the other labels are file
  // or program names shown as they stand. Rows are written in this order, and a version that is
  // empty is dropped by AddEntry.
  const struct {
    ELOGINFOVERSION eslot;
    const char* szElement;
    const char* szLabel;
    bool blXmlOnly;
  } rows[] = {
      {LOGINFO_VERSION_TWAIN, "versiontwain", "Twain:", false},
      {LOGINFO_VERSION_DRIVER, "versiondriver", "Driver.dll:", false},
      {LOGINFO_VERSION_GUI, "versionui", "Scanpanel:", false},
      {LOGINFO_VERSION_ZIBRO, "versionzibro", "Zibro.dll:", false},
      {LOGINFO_VERSION_DEVICE, "versiondevice", "Device.dll:", false},
      {LOGINFO_VERSION_DEVICEMANAGER, "versiondevicemanager", "DeviceManager.dll:", false},
      {LOGINFO_VERSION_FIRMWARE, "versionfirmware", nullptr, false},
      {LOGINFO_VERSION_ASSISTANT, "versionassistpanel", "Assistpanel.exe:", false},
      {LOGINFO_VERSION_DRIVERQUORIN, "versiondriverquorin", "DriverQuorin.exe:", false},
      {LOGINFO_VERSION_QUORIN, "versionquorin", "Quorin.exe:", true},
      {LOGINFO_VERSION_OSRUNNER, "versionosrunner", "Osrunner.dll:", true},
  };
  LogInfoScanner *first, *second;
  ShownHalves(a_plog, &first, &second);
  AddEntry(a_plog, LOGDATA_FORMAT_BLANKLINE, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (const auto& row : rows) {
    if (row.blXmlOnly && !IsXml(a_plog)) continue;
    const char* labelId = row.szLabel ? row.szLabel : "about_firmware";
    // The fallback is null for fixed names, which makes LabelGet return them unchanged.
    AddEntry(a_plog, LOGDATA_FORMAT_VERSION, first->aszVersion[row.eslot], second->aszVersion[row.eslot],
             row.szElement, labelId, row.szLabel ? nullptr : "firmware: ");
  }
}

// One meter, or a pair shown together; nothing when the first is unknown.
void CDevDataLog::AddOneMeter(LogInfo* a_plog, const char* a_szElement, long long a_i64Value,
                              const char* a_szElement2, long long a_i64Value2, bool a_blTenths,
                              const char* a_szLabelId, const char* a_szFallback, const char* a_szLabelId2,
                              const char* a_szFallback2) {
  // Zero is a known reading and is shown; -1 alone stands for unknown.
  if (a_i64Value == -1) return;
  bool pair = a_szElement2 && a_i64Value2 != -1;
  if (a_plog->u32Type == GLI_TYPE_INFO) {
    // The label is itself the format, so a translation must keep the conversions of the fallback
    // in number, type and order: two integers for a meter in tenths, four for a pair of them.
    const char* format = pair ? LabelGet(a_plog, a_szLabelId2, a_szFallback2) : LabelGet(a_plog, a_szLabelId, a_szFallback);
    StartNewLine(a_plog);
    // A meter in tenths is split into whole and remainder: 1234 prints as 123 and 4, so "123.4
    // hours".
    if (a_blTenths && pair)
      Appendf(a_plog, format, (int)(a_i64Value / 10), (int)(a_i64Value % 10), (int)(a_i64Value2 / 10),
              (int)(a_i64Value2 % 10));
    else if (a_blTenths)
      Appendf(a_plog, format, (int)(a_i64Value / 10), (int)(a_i64Value % 10));
    else if (pair)
      Appendf(a_plog, format, (int)a_i64Value, (int)a_i64Value2);
    else
      Appendf(a_plog, format, (int)a_i64Value);
    return;
  }
  // Other XML logs, and this one without the setting, get the plain count of tenths: 1234 is
  // written as 1234, not as 123.4.
  bool real = a_blTenths && a_plog->u32Type == GLI_TYPE_GENERALXML &&
              OsCfgLong(kDriverSection, kTagForceMetersReal) != 0;
  const char* indent = XmlIndent(a_plog);
  // In XML a pair becomes two elements on separate lines, where the text layout has one line for
  // both.
  for (int i = 0; i < (pair ? 2 : 1); i++) {
    const char* element = i ? a_szElement2 : a_szElement;
    long long value = i ? a_i64Value2 : a_i64Value;
    StartNewLine(a_plog);
    if (real)
      Appendf(a_plog, "%s<%s>%d.%1.1d</%s>", indent, element, (int)(value / 10), (int)(value % 10), element);
    else
      Appendf(a_plog, "%s<%s>%d</%s>", indent, element, (int)value, element);
  }
}

void CDevDataLog::AddMeters(LogInfo* a_plog) {
  if (a_plog->u32Type == GLI_TYPE_ABOUT) return;
  bool info = a_plog->u32Type == GLI_TYPE_INFO;
  AddEntry(a_plog, LOGDATA_FORMAT_BLANKLINE, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (info)
    AddEntry(a_plog, LOGDATA_FORMAT_COLUMN, a_plog->szTimeDate, nullptr, "timedate", "about_timedate", "date / time: ");
  AddOneMeter(a_plog, "meterpower", a_plog->i64MeterPower, nullptr, -1, true, "about_meterpower",
              "power-on: %d.%1.1d hours", nullptr, nullptr);
  AddOneMeter(a_plog, "metertransport", a_plog->i64MeterTransport, nullptr, -1, true, "about_metertransport",
              "transport: %d.%1.1d hours", nullptr, nullptr);
  AddOneMeter(a_plog, "meterlampfront", a_plog->i64MeterLampFront, "meterlamprear", a_plog->i64MeterLampRear, true,
              "about_meterlampfront", "lamp: %d.%1.1d front hours", "about_meterlamps",
              "lamp: %d.%1.1d front hours / %d.%1.1d rear hours");
  if (a_plog->szMeterFirstScan[0]) {
    if (info) {
      StartNewLine(a_plog);
      Appendf(a_plog, LabelGet(a_plog, "about_meterfirstscan", "first scan: %s"), a_plog->szMeterFirstScan);
    } else {
      AddEntry(a_plog, LOGDATA_FORMAT_VALUE, a_plog->szMeterFirstScan, nullptr, "meterfirstscan", nullptr, nullptr);
    }
  }
  AddOneMeter(a_plog, "meterpagecount", a_plog->i64MeterPageCount, nullptr, -1, false, "about_meterpagecount",
              "total pages: %d", nullptr, nullptr);
  AddOneMeter(a_plog, "meterrearexit", a_plog->i64MeterRearExit, nullptr, -1, false, "about_meterrearexit",
              "rear exit motor: %d actuations", nullptr, nullptr);
  AddOneMeter(a_plog, "metertray", a_plog->i64MeterTray, nullptr, -1, false, "about_metertray",
              "tray: %d actuations", nullptr, nullptr);
  // The device XML and the device list leave these counts out.
  if (info || a_plog->u32Type == GLI_TYPE_GENERALXML) {
    AddOneMeter(a_plog, "multifeedcount", a_plog->i64MultifeedCount, nullptr, -1, false, "about_multifeedcount",
                "multifeed count: %d", nullptr, nullptr);
    AddOneMeter(a_plog, "patchcountfront", a_plog->i64PatchCountFront, "patchcountrear", a_plog->i64PatchCountRear,
                false, "about_patchcountfront", "patch count: %d Front", "about_patchcount",
                "patch count: %d Front / %d Rear");
  }
  if (!IsXml(a_plog) || !a_plog->pszConsumableMeters) return;
  AddEntry(a_plog, LOGDATA_FORMAT_LINE, "<reportconsumablemeters>", nullptr, nullptr, nullptr, nullptr);
  // Cuts the block into lines at either break character. One leading tab is dropped because
  // AddEntry adds the indent of the layout. A tab, "x", CR and LF give one line "x": the CR ends
  // it, and the empty piece before the LF is skipped.
  for (const char* line = a_plog->pszConsumableMeters; *line;) {
    size_t length = strcspn(line, "\r\n");
    const char* start = *line == '\t' && length ? line + 1 : line;
    size_t shown = length - (size_t)(start - line);
    if (shown) {
      // The piece is not terminated inside the block, so it is copied before it goes to AddEntry.
      std::string text(start, shown);
      AddEntry(a_plog, LOGDATA_FORMAT_LINE, text.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    line += length;
    // Steps over the break but not over the terminator, where the loop has to stop.
    if (*line) line++;
  }
  AddEntry(a_plog, LOGDATA_FORMAT_LINE, "</reportconsumablemeters>", nullptr, nullptr, nullptr, nullptr);
}

void CDevDataLog::WriteInfo(LogInfo* a_plog) {
  // The columns and the suffix are set before the first entry, since AddEntry reads them from the
  // log.
  a_plog->iLabelColumn = 28;
  a_plog->iVersionColumn = 27;
  a_plog->szVersionSuffix = "";
  if (a_plog->pdatabase && g_poslocale && g_poslocale->GetLanguageRtl(nullptr)) {
    a_plog->szVersionSuffix = LabelGet(a_plog, "about_version", "version");
    a_plog->iVersionColumn = 28;
  }
  // For the flatbed half AddCd reads record 1 first, so a flatbed without a name of its own takes
  // name and version from the feeder. The copies stay in the log.
  if (a_plog->u32Half == DB_FIRMWARE_FLATBED && !a_plog->ascanner[1].szDialogName[0]) {
    memcpy(a_plog->ascanner[1].szDialogName, a_plog->ascanner[0].szDialogName, sizeof a_plog->ascanner[1].szDialogName);
    memcpy(a_plog->ascanner[1].szCdVersion, a_plog->ascanner[0].szCdVersion, sizeof a_plog->ascanner[1].szCdVersion);
  }
  const char* indent = a_plog->u32Type == GLI_TYPE_DEVICELIST ? "\t\t" : "";
  const char* element = a_plog->u32Type == GLI_TYPE_DEVICEXML ? "device" : IsXml(a_plog) ? "tw_log" : nullptr;
  // No break is needed after the opening tag, because the next entry puts one in front of itself.
  // The closing tag at the end brings its own.
  if (element) Appendf(a_plog, "%s<%s>", indent, element);
  AddCd(a_plog);
  AddEntry(a_plog, LOGDATA_FORMAT_BLANKLINE, nullptr, nullptr, nullptr, nullptr, nullptr);
  AddModelAndConnection(a_plog);
  LogInfoScanner *first, *second;
  ShownHalves(a_plog, &first, &second);
  AddEntry(a_plog, LOGDATA_FORMAT_COLUMN, first->szSerialNumber, second->szSerialNumber, "serialnumber",
           "about_serialnumber", "serial number: ");
  AddAccessories(a_plog);
  AddVersions(a_plog);
  AddMeters(a_plog);
  WriteAccumulators(a_plog, nullptr, nullptr);
  if (a_plog->u32Type == GLI_TYPE_INFO) {
    AddEntry(a_plog, LOGDATA_FORMAT_BLANKLINE, nullptr, nullptr, nullptr, nullptr, nullptr);
    char copyright[512];
    // The label is again a format and must take one integer.
    snprintf(copyright, sizeof copyright, LabelGet(a_plog, "about_copyright", "Copyright (c) %d"), kCopyrightYear);
    AddEntry(a_plog, LOGDATA_FORMAT_VALUE, copyright, nullptr, nullptr, nullptr, nullptr);
  }
  if (element) Appendf(a_plog, "\n%s</%s>", indent, element);
}
