// The operator-panel button file: its parse through the callback template,
// the "EventButtons" fragment of the registration, the display image, and
// the watcher that asks for a new registration when the file changes.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <strings.h>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbhttp_impl.h"

namespace {

// Turns the operator panel's button XML into the JSON fragment and Base64 picture that the channel
// hands out through its getters. PrepareButtonParser binds the template below to this object and
// has to run before ParseButtons, which fails without a parser. During a parse the enter handlers
// clear old state, the exit handlers collect one button in ocpbuttonCurrent, and the end of the
// button moves it to its slot in aocpbutton. The end of the document then picks the picture and
// builds the JSON. UpdateOcp stands apart from the parse: it only raises the registration flag and
// may cancel a running HTTP call.
const char s_szTemplate[] =
    "<ocpbuttons enter='this.EnterOcpbuttons' exit='this.ExitOcpbuttons'>\n"
    "\t<displayimage exit='this.ExitOcpbuttonsDisplayimage'></displayimage>\n"
    "\t<displaystring exit='this.ExitOcpbuttonsDisplaystring'></displaystring>\n"
    "\t<securitypin exit='this.ExitOcpbuttonsSecuritypin'></securitypin>\n"
    "\t<button enter='this.EnterOcpbuttonsButton' exit='this.ExitOcpbuttonsButton'>\n"
    "\t\t<buttonnumber exit='this.ExitOcpbuttonsButtonButtonnumber'></buttonnumber>\n"
    "\t\t<text exit='this.ExitOcpbuttonsButtonText'></text>\n"
    "\t\t<papersource exit='this.ExitOcpbuttonsButtonPapersource'></papersource>\n"
    "\t\t<filename exit='this.ExitOcpbuttonsButtonFilename'></filename>\n"
    "\t\t<ocpgraphiclocation exit='this.ExitOcpbuttonsButtonOcpgraphiclocation'></ocpgraphiclocation>\n"
    "\t\t<program exit='this.ExitOcpbuttonsButtonProgram'></program>\n"
    "\t</button>\n"
    "</ocpbuttons>";

// A null callback or null content reads as "", so the handlers can pass the result straight to
// string functions.
const char* Content(OsXmlCallback* a_posxmlcallback) {
  return a_posxmlcallback && a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "";
}

// The panel's word of a button file value: the first key is compared
// without regard to case, the others exactly; anything else is logged and
// gives the fallback.
const char* Word(const char* a_szValue, std::initializer_list<std::pair<const char*, const char*>> a_words,
                 const char* a_szFallback, const char* a_szUnknown) {
  bool first = true;
  for (const auto& word : a_words) {
    // With the paper source list, "ADF" matches "adf" and gives "ADF", while "Flatbed" does not
    // match "flatbed" and ends in the fallback.
    if (first ? !strcasecmp(a_szValue, word.first) : !strcmp(a_szValue, word.first)) return word.second;
    first = false;
  }
  // a_szUnknown is used as the format string, so it must hold exactly one %s, which takes the
  // rejected value.
  OSLOG(OS_LOG_ERROR, a_szUnknown, a_szValue);
  return a_szFallback;
}

}  // namespace

// A file's bytes as URL-safe Base64 in a new block, or null when the file
// cannot be read.
char* OsUsbHttpFileBase64(const char* a_szPath) {
  char* data = nullptr;
  unsigned long size = 0;
  // An empty path is refused before the disk is touched. The block is released here too, since a
  // failed read may still have set the pointer.
  if (!a_szPath[0] || COsFile::ReadFile(a_szPath, &data, true, 0, &size, -1) != OS_STS_SUCCESS || !data) {
    OsMemFree(data);
    return nullptr;
  }
  // Base64 needs four characters for three bytes, so double the size plus 16 leaves space for
  // padding and the terminator: 300 bytes need 400 characters and get 616.
  int room = (int)(2 * size + 16);
  char* text = (char*)OsMemAlloc(room);
  int length = 0;
  if (text && COsMem::ConvertToBase64(reinterpret_cast<unsigned char*>(text), room, &length,
                                      reinterpret_cast<const unsigned char*>(data), (int)size,
                                      true) == OS_STS_SUCCESS) {
    // The clamp to room - 1 keeps the terminator inside the block whatever length the conversion
    // reports.
    text[length < room ? length : room - 1] = 0;
  } else if (text) {
    OsMemFree(text);
    text = nullptr;
  }
  OsMemFree(data);
  return text;
}

// A text percent-encoded into 256 bytes: letters and digits kept, every
// other byte as "%XX"; empty when it does not fit.
std::string OsUsbHttpUriEncode(const char* a_szText) {
  unsigned char encoded[256];
  int length = 0;
  // A length of 256 or more counts as a failure. When each byte becomes "%XX", 85 bytes give 255
  // characters and pass, while 86 would need 258 and give the empty string.
  if (COsMem::ConvertToUri(encoded, sizeof encoded, &length, reinterpret_cast<const unsigned char*>(a_szText),
                           (int)strlen(a_szText)) != OS_STS_SUCCESS ||
      length < 0 || length >= (int)sizeof encoded)
    return std::string();
  return std::string(reinterpret_cast<char*>(encoded), (size_t)length);
}

void COsUsbHttp::PrepareButtonParser() {
  // If the allocation fails the pointer stays null, and ParseButtons reports that as OS_STS_FAIL.
  m_p->posxmlOcp = new (std::nothrow) COsXml();
  if (!m_p->posxmlOcp) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return;
  }
  // "this" is the prefix of the callback names in the template, so the object is registered under
  // that name before the template is loaded.
  if (m_p->posxmlOcp->DispatchAddObject("this", "COsUsbHttp", this) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_PROGRAM, "DispatchAddObject failed...");
  else if (m_p->posxmlOcp->DispatchLoad(s_szTemplate) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_PROGRAM, "DispatchLoad failed...");
}

EOSSTS COsUsbHttp::ParseButtons(const char* a_szText) {
  if (!m_p || !m_p->posxmlOcp) return OS_STS_FAIL;
  // The parsed values do not come back from here: the handlers leave them in m_p while the
  // dispatch runs.
  return m_p->posxmlOcp->DocumentLoadAndDispatch(a_szText, nullptr);
}

// The pointer is the record's own block, not a copy. The next parse frees it, so a caller must not
// keep it across ParseButtons.
const char* COsUsbHttp::OcpJson() const { return m_p && m_p->szOcpJson ? m_p->szOcpJson : ""; }
const char* COsUsbHttp::DisplayImage() const { return m_p && m_p->szDisplayImage ? m_p->szDisplayImage : ""; }
const char* COsUsbHttp::DisplayString() const { return m_p ? m_p->szDisplayString : ""; }

// Expands to two definitions: a COsUsbHttp_ function that casts pvObject back to the channel and
// forwards the call, then the head of the method whose body follows the macro.
#define USBHTTP_ENTRY(name)                                                              \
  EOSSTS COsUsbHttp::COsUsbHttp_##name(OsXmlCallback* a_posxmlcallback) {                \
    return static_cast<COsUsbHttp*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback); \
  }                                                                                      \
  EOSSTS COsUsbHttp::name(OsXmlCallback* a_posxmlcallback)

// A new document starts without the buttons, picture and PIN of the last one. The blocks are freed
// before their pointers are overwritten, as nothing else refers to them.
USBHTTP_ENTRY(EnterOcpbuttons) {
  (void)a_posxmlcallback;
  OsMemFree(m_p->szOcpJson);
  m_p->szOcpJson = nullptr;
  OsMemFree(m_p->szDisplayImage);
  m_p->szDisplayImage = nullptr;
  m_p->szDisplayImagePath[0] = 0;
  m_p->szSecurityPin[0] = 0;
  OsMemFree(m_p->ocpbuttonCurrent.szImage);
  m_p->ocpbuttonCurrent = OsOcpButton{};
  for (OsOcpButton& button : m_p->aocpbutton) {
    OsMemFree(button.szImage);
    // Zeroing also sets uButtonNumber to 0, which BuildButtonJson takes as an empty slot.
    button = OsOcpButton{};
  }
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsDisplayimage) {
  COsString::SStrCpy(m_p->szDisplayImagePath, sizeof m_p->szDisplayImagePath, Content(a_posxmlcallback));
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsDisplaystring) {
  // The channel's threads read the user fields, so the copy is made under the lock. It is still
  // held during AppendHostName, which therefore must not lock mutexUser itself.
  std::lock_guard<std::mutex> guard(m_p->mutexUser);
  COsString::SStrCpy(m_p->szDisplayString, sizeof m_p->szDisplayString, Content(a_posxmlcallback));
  if (OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTADDHOSTNAME, 0)) AppendHostName();
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsSecuritypin) {
  COsString::SStrCpy(m_p->szSecurityPin, sizeof m_p->szSecurityPin, Content(a_posxmlcallback));
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(EnterOcpbuttonsButton) {
  (void)a_posxmlcallback;
  // Without this reset, a button lacking an element would inherit the value of the button before
  // it.
  OsMemFree(m_p->ocpbuttonCurrent.szImage);
  m_p->ocpbuttonCurrent = OsOcpButton{};
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsButtonButtonnumber) {
  // Text without leading digits gives 0, and ExitOcpbuttonsButton then drops the button.
  m_p->ocpbuttonCurrent.uButtonNumber = (unsigned int)strtoul(Content(a_posxmlcallback), nullptr, 10);
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsButtonText) {
  COsString::SStrCpy(m_p->ocpbuttonCurrent.szText, sizeof m_p->ocpbuttonCurrent.szText, Content(a_posxmlcallback));
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsButtonProgram) {
  COsString::SStrCpy(m_p->ocpbuttonCurrent.szProgram, sizeof m_p->ocpbuttonCurrent.szProgram,
                     Content(a_posxmlcallback));
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsButtonPapersource) {
  const char* source = Word(Content(a_posxmlcallback), {{"adf", "ADF"}, {"flatbed", "Flatbed"}, {"either", "Either"}},
                            "Either", "unrecognized papersource...<%s>..using either");
  COsString::SStrCpy(m_p->ocpbuttonCurrent.szPaperSource, sizeof m_p->ocpbuttonCurrent.szPaperSource, source);
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsButtonOcpgraphiclocation) {
  const char* location = Word(Content(a_posxmlcallback),
                              {{"leftoftext", "Left"}, {"topoftext", "Top"}, {"bottomoftext", "Bottom"},
                               {"rightoftext", "Right"}},
                              "Left", "unrecognized ocpgraphiclocation...<%s>..using leftoftext");
  COsString::SStrCpy(m_p->ocpbuttonCurrent.szGraphicLocation, sizeof m_p->ocpbuttonCurrent.szGraphicLocation,
                     location);
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsButtonFilename) {
  // Releases the icon of an earlier filename element in the same button, which would otherwise
  // leak.
  OsMemFree(m_p->ocpbuttonCurrent.szImage);
  // An unreadable icon leaves null here; the button is kept and its "Image" member becomes empty.
  m_p->ocpbuttonCurrent.szImage = OsUsbHttpFileBase64(Content(a_posxmlcallback));
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttonsButton) {
  (void)a_posxmlcallback;
  unsigned int n = m_p->ocpbuttonCurrent.uButtonNumber;
  // 31 is the last index of aocpbutton, so that test guards the array even if uMaxButtons is
  // larger. With the default maximum of 9, button 10 is dropped and its icon freed.
  if (n < 1 || n > m_p->uMaxButtons || n > 31) {
    OsMemFree(m_p->ocpbuttonCurrent.szImage);
    m_p->ocpbuttonCurrent.szImage = nullptr;
    return OS_STS_SUCCESS;
  }
  // A later button of the same number replaces an earlier one.
  OsMemFree(m_p->aocpbutton[n].szImage);
  m_p->aocpbutton[n] = m_p->ocpbuttonCurrent;
  // The struct copy left two pointers to one icon. Clearing this one makes the slot the sole
  // owner; otherwise the next EnterOcpbuttonsButton would free the slot's block.
  m_p->ocpbuttonCurrent.szImage = nullptr;
  return OS_STS_SUCCESS;
}

USBHTTP_ENTRY(ExitOcpbuttons) {
  (void)a_posxmlcallback;
  // Both steps wait for the closing tag, because the image path and the buttons may come in any
  // order within the document.
  ChooseDisplayImage();
  BuildButtonJson();
  return OS_STS_SUCCESS;
}

void COsUsbHttp::ChooseDisplayImage() {
  OsMemFree(m_p->szDisplayImage);
  m_p->szDisplayImage = nullptr;
  // The assignment is part of the condition, so an unreadable file falls through to the user's
  // avatar just as a path without ".png" does.
  if (m_p->szDisplayImagePath[0] && strstr(m_p->szDisplayImagePath, ".png") &&
      (m_p->szDisplayImage = OsUsbHttpFileBase64(m_p->szDisplayImagePath))) {
    OSLOGDBG(OS_LOG_INFO, "user image from registercallback caller...");
    return;
  }
  std::string avatar = OsUsbHttpServiceFolder(OS_CFGTAG_ROOTCOMMONDIRECTORY, "avatars") + "/" + UserName() + ".png";
  // The name is tested first, since an empty one would look for a file called just ".png".
  if (!UserName().empty() && (m_p->szDisplayImage = OsUsbHttpFileBase64(avatar.c_str()))) {
    OSLOGDBG(OS_LOG_INFO, "user image from username.png file...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "user image not found...<%s>", m_p->szDisplayImagePath);
  // With no picture found, a marker text takes its place. The sizeof of the literal includes the
  // terminator, so strcpy fits exactly.
  m_p->szDisplayImage = (char*)OsMemAlloc(sizeof "@@@DISPLAYIMAGE@@@");
  if (m_p->szDisplayImage) strcpy(m_p->szDisplayImage, "@@@DISPLAYIMAGE@@@");
}

void COsUsbHttp::BuildButtonJson() {
  std::string json = "\"EventButtons\":[";
  bool first = true;
  for (unsigned int n = 1; n <= 31; ++n) {
    OsOcpButton& button = m_p->aocpbutton[n];
    // Slot n holds button n or zeros, so number 0 means that the file gave no such button.
    if (button.uButtonNumber == 0 || button.uButtonNumber > m_p->uMaxButtons) {
      OSLOGDBG(OS_LOG_INFO, "Skipping #%d: no data...%d", (int)n, (int)button.uButtonNumber);
    } else if (!COsFile::Exists(button.szProgram)) {
      OSLOGDBG(OS_LOG_INFO, "Skipping #%d: missing program...%d <%s>", (int)n, (int)button.uButtonNumber,
               button.szProgram);
    } else {
      // The comma depends on what was written, not on n: if only buttons 2 and 5 qualify, there is
      // one comma, before 5.
      if (!first) json += ",";
      first = false;
      // Enough for the longest values: 255 characters of encoded text, 31 each for source and
      // location, two digits and about 80 fixed ones. The icon has no such limit and is appended
      // separately.
      char head[512];
      COsString::SStrPrintf(head, sizeof head,
                            "{\"ButtonNumber\":\"%d\",\"Text\":\"%s\",\"PaperSource\":\"%s\","
                            "\"OcpGraphicLocation\":\"%s\",\"Image\":\"",
                            (int)button.uButtonNumber, OsUsbHttpUriEncode(button.szText).c_str(),
                            button.szPaperSource, button.szGraphicLocation);
      json += head;
      json += button.szImage ? button.szImage : "";
      json += "\"}";
    }
    // Written or skipped, the slot gives up its icon here, so building again with icons takes a
    // new parse.
    OsMemFree(button.szImage);
    button.szImage = nullptr;
  }
  json += "]";
  OsMemFree(m_p->szOcpJson);
  // Without a usable button the result is an empty string of one byte, not an empty "EventButtons"
  // array.
  m_p->szOcpJson = (char*)OsMemAlloc(json.find("ButtonNumber") == std::string::npos ? 1 : json.size() + 1);
  if (!m_p->szOcpJson) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return;
  }
  if (json.find("ButtonNumber") == std::string::npos)
    m_p->szOcpJson[0] = 0;
  else
    memcpy(m_p->szOcpJson, json.c_str(), json.size() + 1);
}

bool COsUsbHttp::UpdateOcp(bool a_blCancel) {
  OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::UpdateOcp()");
  // The flag is set before the cancel, so a thread released by the cancelled call already finds
  // it.
  m_p->blRegister = true;
  // One load of the atomic pointer serves both the test and the call.
  COsSocket* client = m_p->possocket;
  if (a_blCancel && client) client->HttpCancel(true);
  return true;
}

EOSSTS COsUsbHttp::UpdateOcpLaunchpad(void* a_pvOsFile) {
  COsFile* watcher = static_cast<COsFile*>(a_pvOsFile);
  bool initial = false;
  void* argument = nullptr;
  if (!watcher || watcher->MonitorGetInfo(&initial, nullptr, 0, nullptr, nullptr, &argument) != OS_STS_SUCCESS)
    return OS_STS_SUCCESS;
  // The watcher's argument is the channel itself. A report marked initial asks for no
  // registration, as nothing has changed yet.
  if (!initial && argument) static_cast<COsUsbHttp*>(argument)->UpdateOcp(true);
  return OS_STS_SUCCESS;
}
