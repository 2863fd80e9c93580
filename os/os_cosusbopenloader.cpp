/*
 * An XML open description is turned into the fields of an OsUsbOpen record.
 * COsUsbImpl::LoadOsUsbOpen keeps a copy of the first description, points a loader at the caller's
 * record and has Parse run the document against the dispatch template. The handlers for single
 * settings write straight into the record. Those inside a pipe element collect values in the
 * loader, and the pipe's exit handler stores them as one entry. The record must be set before
 * parsing, since the handlers use it unchecked.
 */
#include "os/os_cosusbopenloader.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusbimpl.h"

// Each "this.X" must match a handler declared in the class. The names are resolved at run time, so
// a renamed handler still compiles but is no longer found.
const char COsUsbOpenLoader::s_szTemplate[] =
    "<osusbopen enter='this.EnterOsusbopen' exit='this.ExitOsusbopen'>\n"
    "\t<configuration enter='this.EnterOsusbopenConfiguration'></configuration>\n"
    "\t<interface enter='this.EnterOsusbopenInterface'></interface>\n"
    "\t<alternate enter='this.EnterOsusbopenAlternate'></alternate>\n"
    "\t<pipe enter='this.EnterOsusbopenPipe' exit='this.ExitOsusbopenPipe'>\n"
    "\t\t<eosusbpipe enter='this.EnterOsusbopenPipeEosusbpipe'></eosusbpipe>\n"
    "\t\t<endpoint enter='this.EnterOsusbopenPipeEndpoint'></endpoint>\n"
    "\t\t<flag enter='this.EnterOsusbopenPipeFlag'></flag>\n"
    "\t\t<socketport enter='this.EnterOsusbopenPipeSocketport'></socketport>\n"
    "\t</pipe>\n"
    "</osusbopen>";

namespace {

// Never null: a missing callback or an element without content reads as an empty text, which the
// number handlers turn into 0.
const char* Text(OsXmlCallback* a_posxmlcallback) {
  return a_posxmlcallback && a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "";
}

// Numbers of the description are decimal only: "0x81" reads as 0.
uint8_t Byte(OsXmlCallback* a_posxmlcallback) {
  // Only the low eight bits are kept: "129" gives 0x81, and "257" gives 1.
  return (uint8_t)(strtoul(Text(a_posxmlcallback), nullptr, 10) & 0xFF);
}

// The cast matters because isdigit is undefined for negative char values. A sign or a leading
// space is not a digit, so such a text is looked up as a name.
bool StartsWithDigit(const char* a_sz) { return isdigit((unsigned char)a_sz[0]) != 0; }

// The row of a name table whose name equals the text, case ignored.
const OsUsbLookup* Lookup(const OsUsbLookup* a_ptable, size_t a_count, const char* a_szText) {
  // Rows without a name are skipped and do not end the search, so the count alone limits it.
  for (size_t i = 0; i < a_count; ++i)
    if (a_ptable[i].szName && !strcasecmp(a_ptable[i].szName, a_szText)) return &a_ptable[i];
  return nullptr;
}

}  // namespace

// Zeroing the whole object works only while every member is plain data; a std::string member or a
// virtual method would be corrupted by it.
COsUsbOpenLoader::COsUsbOpenLoader() { memset(static_cast<void*>(this), 0, sizeof(*this)); }

// Without this, a pipe that leaves out an element would inherit the value of the pipe before it.
void COsUsbOpenLoader::ClearPipe() {
  m_u64Pipe = 0;
  m_u64Flags = 0;
  m_u8Endpoint = 0;
  m_szSocketPort[0] = 0;
}

// Defines the static entry point, which casts pvObject back to the loader and forwards the call,
// then opens the member function whose body follows the macro.
#define OL_ENTRY(name)                                                                       \
  EOSSTS COsUsbOpenLoader::COsUsbOpenLoader_##name(OsXmlCallback* a_posxmlcallback) {       \
    return static_cast<COsUsbOpenLoader*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback); \
  }                                                                                          \
  EOSSTS COsUsbOpenLoader::name(OsXmlCallback* a_posxmlcallback)

OL_ENTRY(EnterOsusbopen) {
  (void)a_posxmlcallback;
  m_u64Pipes = 0;
  ClearPipe();
  return OS_STS_SUCCESS;
}

// The pipes past the record's room are told once per description, with
// their count: a line each, forced to disk, made a long description slow.
OL_ENTRY(ExitOsusbopen) {
  // The room follows from the array, 392 bytes of 28-byte entries, or 14. A description with 16
  // pipes logs 2 as ignored.
  const size_t room = sizeof(m_posusbopen->apipe) / sizeof(m_posusbopen->apipe[0]);
  if (m_u64Pipes > room)
    OSLOG(OS_LOG_ERROR, "usb>>> too many pipes in the open description, ignored...%d", (int)(m_u64Pipes - room));
  // The enter handler is reused to reset the count and the pipe values, so nothing carries over
  // into another document.
  return EnterOsusbopen(a_posxmlcallback);
}

OL_ENTRY(EnterOsusbopenConfiguration) {
  // This and the next two handlers run only for elements that are present; a setting the
  // description leaves out keeps the caller's value.
  m_posusbopen->configuration = Byte(a_posxmlcallback);
  return OS_STS_SUCCESS;
}

OL_ENTRY(EnterOsusbopenInterface) {
  m_posusbopen->interface = Byte(a_posxmlcallback);
  return OS_STS_SUCCESS;
}

OL_ENTRY(EnterOsusbopenAlternate) {
  m_posusbopen->alternate = Byte(a_posxmlcallback);
  return OS_STS_SUCCESS;
}

OL_ENTRY(EnterOsusbopenPipe) {
  (void)a_posxmlcallback;
  ClearPipe();
  return OS_STS_SUCCESS;
}

// The record has room for 14 pipes: a description naming more is refused
// past the fourteenth, which would otherwise be written beyond the record;
// the surplus is only counted here.
OL_ENTRY(ExitOsusbopenPipe) {
  (void)a_posxmlcallback;
  const size_t room = sizeof(m_posusbopen->apipe) / sizeof(m_posusbopen->apipe[0]);
  if (m_u64Pipes >= room) {
    ++m_u64Pipes;
    return OS_STS_SUCCESS;
  }
  // Entries fill in document order. The number of pipes is not passed back, and entries past the
  // last one keep what the caller had there.
  OsUsbOpenPipe& pipe = m_posusbopen->apipe[m_u64Pipes++];
  pipe.eosusbpipe = (uint32_t)m_u64Pipe;
  pipe.endpoint = m_u8Endpoint;
  pipe.flags = (uint32_t)m_u64Flags;
  // Copies the full 16 bytes, so the loader's buffer must not become smaller than the record's
  // field.
  memcpy(pipe.socketport, m_szSocketPort, sizeof(pipe.socketport));
  return OS_STS_SUCCESS;
}

OL_ENTRY(EnterOsusbopenPipeEosusbpipe) {
  const char* text = Text(a_posxmlcallback);
  // A number is taken as it is, without a check against the table: "4" gives the same role as
  // OS_USBPIPE_IMAGEFRONT.
  if (StartsWithDigit(text)) {
    m_u64Pipe = strtoull(text, nullptr, 10);
    return OS_STS_SUCCESS;
  }
  // The 14 covers the named rows and leaves out the empty last one. An unknown name is logged but
  // does not fail the load; the role then stays 0 unless an earlier element set it.
  const OsUsbLookup* row = Lookup(s_aosusblookuppipe, 14, text);
  if (row)
    m_u64Pipe = row->u32Value;
  else
    OSLOG(OS_LOG_ERROR, "Unrecognized pipe flag...<%s>", text);
  return OS_STS_SUCCESS;
}

OL_ENTRY(EnterOsusbopenPipeEndpoint) {
  m_u8Endpoint = Byte(a_posxmlcallback);
  return OS_STS_SUCCESS;
}

OL_ENTRY(EnterOsusbopenPipeFlag) {
  const char* text = Text(a_posxmlcallback);
  if (StartsWithDigit(text)) {
    // Flags are combined, not replaced, so an element may be repeated: OS_USBPIPEFLAGS_PAUSE
    // followed by "4" gives 0x05.
    m_u64Flags |= (uint64_t)(int64_t)strtol(text, nullptr, 10);
    return OS_STS_SUCCESS;
  }
  const OsUsbLookup* row = Lookup(s_aosusblookuppipeflags, 9, text);
  if (row)
    m_u64Flags |= row->u32Value;
  else
    OSLOG(OS_LOG_ERROR, "Unrecognized pipe flag...<%s>", text);
  return OS_STS_SUCCESS;
}

OL_ENTRY(EnterOsusbopenPipeSocketport) {
  COsString::SStrCpy(m_szSocketPort, sizeof(m_szSocketPort), Text(a_posxmlcallback));
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The load.

namespace {

EOSSTS KeepFirstDescription(OsUsbState* a_st, const char* a_szXml) {
  // Later descriptions are still parsed but not kept. The copy is taken before parsing, so it
  // stays even when the parse then fails.
  if (a_st->szOpenDescription) return OS_STS_SUCCESS;
  size_t length = strlen(a_szXml);
  char* copy = static_cast<char*>(OsMemAlloc(length + 1));
  if (!copy) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  memcpy(copy, a_szXml, length + 1);
  a_st->szOpenDescription = copy;
  return OS_STS_SUCCESS;
}

EOSSTS Parse(COsUsbOpenLoader* a_ploader, const char* a_szXml) {
  COsXml* xml = OsMemNew(COsXml);
  if (!xml) {
    OSLOG(OS_LOG_ERROR, "OsXmlFailed failed...");
    return OS_STS_FAIL;
  }
  // Each step runs only if the one before succeeded, and sts carries the first failure out. The
  // object is registered as "this", the name the template's handlers use.
  EOSSTS sts = xml->DispatchAddObject("this", "COsUsbOpenLoader", a_ploader);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchAddObject failed...");
  } else if ((sts = xml->DispatchLoad(COsUsbOpenLoader::s_szTemplate,
                                      (int)sizeof(COsUsbOpenLoader::s_szTemplate) - 1)) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchLoad failed...<%s>", COsUsbOpenLoader::s_szTemplate);
  } else if ((sts = xml->DocumentLoadAndDispatch(a_szXml, nullptr)) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchLoadAndDispatch failed...");
  }
  // Reached after success and failure alike. The XML object has been given a pointer to the
  // caller's stack loader, so it must not outlive this call.
  OsMemDelete(xml);
  return sts;
}

}  // namespace

EOSSTS COsUsbImpl::LoadOsUsbOpen(const char* a_szXml, OsUsbOpen* a_posusbopen) {
  COsUsbOpenLoader loader;
  if (!a_szXml) {
    OSLOG(OS_LOG_ERROR, "a_szXml is null...");
    return OS_STS_FAIL;
  }
  if (!a_posusbopen) {
    OSLOG(OS_LOG_ERROR, "a_osusbopen is null...");
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_INFO, "usb>>> LoadOsUsbOpen: <%s>", a_szXml);
  EOSSTS sts = KeepFirstDescription(m_pstate, a_szXml);
  // Running out of memory for the copy ends the load before the caller's record is touched.
  if (sts != OS_STS_SUCCESS) return sts;
  // The handlers write directly into this record; a failure later in the parse does not undo what
  // they have stored.
  loader.SetOsUsbOpen(a_posusbopen);
  return Parse(&loader, a_szXml);
}

EOSSTS COsUsb::LoadOsUsbOpen(const char* a_szXml, OsUsbOpen* a_posusbopen) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "usb>>> m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->LoadOsUsbOpen(a_szXml, a_posusbopen);
}
