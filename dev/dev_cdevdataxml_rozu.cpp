// The ROZU configsettings.xml, edited as text: the content of <config>,
// within it that of the driver's <settings>, and within that the three
// logging switches.
#include "dev/dev_cdevdataxml_rozu.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "dev/dev_cdevdata.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// Where the content between an open tag and the close tag after it lies.
struct Span {
  // npos in both ends marks a missing element. Found() tests start alone, which is enough because
  // Content sets the two together or not at all.
  size_t start = std::string::npos;
  size_t end = std::string::npos;
  bool Found() const { return start != std::string::npos; }
};

// A plain text search, not an XML parse: the first open tag counts, and the first close tag after
// it ends the span. In "<a>xy</a>" the open tag lies at 0, so start is 3 and end is 5, around
// "xy". An open tag without its close tag counts as missing.
Span Content(const std::string& a_text, const std::string& a_open, const std::string& a_close) {
  Span span;
  size_t open = a_text.find(a_open);
  if (open == std::string::npos) return span;
  size_t close = a_text.find(a_close, open + a_open.size());
  if (close == std::string::npos) return span;
  span.start = open + a_open.size();
  span.end = close;
  return span;
}

// An element that is empty and one that is missing both come back as an empty string. Callers that
// must tell them apart use Content and Found() instead.
std::string ContentOf(const std::string& a_text, const std::string& a_open, const std::string& a_close) {
  Span span = Content(a_text, a_open, a_close);
  return span.Found() ? a_text.substr(span.start, span.end - span.start) : std::string();
}

// The element's content replaced, or the element added with the given
// form when it is missing.
void SetElement(std::string* a_ptext, const char* a_szElement, const char* a_szValue) {
  // The value goes in as it stands, without escaping. A missing element is appended with a tab
  // before it and a newline and tab after it, so the last tab is there to indent whatever follows,
  // be it the next switch or the close tag.
  std::string open = std::string("<") + a_szElement + ">", close = std::string("</") + a_szElement + ">";
  Span span = Content(*a_ptext, open, close);
  if (span.Found())
    a_ptext->replace(span.start, span.end - span.start, a_szValue);
  else
    *a_ptext += "\t" + open + a_szValue + close + "\n\t";
}

// A file that does not exist is a success with empty text, which lets the caller build one from
// nothing. False means that an existing file could not be read, so the caller must stop before it
// overwrites it.
bool ReadWhole(const char* a_szFile, std::string* a_ptext) {
  a_ptext->clear();
  if (!COsFile::Exists(a_szFile)) return true;
  char* text = nullptr;
  unsigned long length = 0;
  EOSSTS sts = COsFile::ReadFile(a_szFile, &text, true, 0, &length, -1);
  if (sts != OS_STS_SUCCESS || !text) {
    OSLOG(OS_LOG_PROGRAM, "Unable to read file contents...<%s>", a_szFile);
    return false;
  }
  a_ptext->assign(text, length);
  OsMemFree(text);
  return true;
}

// Case does not matter, but surrounding blanks are not trimmed, so a missing switch or " true"
// reads as false.
bool IsTrue(const std::string& a_value) { return strcasecmp(a_value.c_str(), "true") == 0; }

}  // namespace

EOSSTS DevDataRozuConfigSettings(const char* a_szFile, const char* a_szDriver, DevDataDebugInfo* a_pdebug) {
  if (!a_szFile || !a_szDriver || !a_pdebug) return OS_STS_FAIL;
  std::string file;
  if (!ReadWhole(a_szFile, &file)) return OS_STS_FAIL;
  if (file.empty()) file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  char opening[96];
  snprintf(opening, sizeof opening, "<settings driver=\"%s\">", a_szDriver);
  std::string config = ContentOf(file, "<config>", "</config>");
  std::string settings = ContentOf(config, opening, "</settings>");
  // The single tab indents the first switch that SetElement appends: "\t" grows to
  // "\t\t<logging>false</logging>\n\t".
  if (settings.empty()) settings = "\t";
  bool rozu = (a_pdebug->u32Types & DEV_DEBUG_ROZU) != 0;

  if (!a_pdebug->blSet) {
    bool logging = IsTrue(ContentOf(settings, "<logging>", "</logging>"));
    bool fromScanner = IsTrue(ContentOf(settings, "<logimagefromscanner>", "</logimagefromscanner>"));
    bool toApplication = IsTrue(ContentOf(settings, "<logmagetoapp>", "</logmagetoapp>"));
    // With the ROZU bit set, each switch must equal its field, and any nonzero level stands for
    // logging on. With the bit clear, a single switch that is on is already a disagreement.
    bool disagree = rozu ? logging != (a_pdebug->u32Level != 0) || fromScanner != a_pdebug->blImagesFromScanner ||
                               toApplication != a_pdebug->blImagesToApplication
                         : logging || fromScanner || toApplication;
    if (disagree) {
      a_pdebug->u32Types &= ~DEV_DEBUG_ROZU;
      a_pdebug->blMismatch = true;
    }
    return OS_STS_SUCCESS;
  }
  // The conditional binds last, so a clear ROZU bit writes "false" for all three switches whatever
  // the other fields hold.
  SetElement(&settings, "logging", rozu && a_pdebug->u32Level != 0 ? "true" : "false");
  SetElement(&settings, "logimagefromscanner", rozu && a_pdebug->blImagesFromScanner ? "true" : "false");
  SetElement(&settings, "logmagetoapp", rozu && a_pdebug->blImagesToApplication ? "true" : "false");
  // Work goes from the inside out: the settings go into config first, then config into the file.
  // Found() is asked here rather than testing for empty text, so an empty <settings> is filled and
  // not added a second time.
  Span inConfig = Content(config, opening, "</settings>");
  if (inConfig.Found())
    config.replace(inConfig.start, inConfig.end - inConfig.start, settings);
  else
    config += "\t" + std::string(opening) + "\n" + settings + "</settings>\n";
  Span inFile = Content(file, "<config>", "</config>");
  if (inFile.Found())
    file.replace(inFile.start, inFile.end - inFile.start, config);
  else
    file += "<config>\n" + config + "</config>\n";
  // Acknowledged to the host with the debugset's answer: the rename is synced.
  if (oscfgfiles::WriteWholeFile(a_szFile, file, 0644, oscfgfiles::FolderSync::kYes) != oscfgfiles::kWritten) {
    OSLOG(OS_LOG_ERROR, "Unable to write file contents...<%s>", a_szFile);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}
