/*
 * Loads the OpenUSB library at run time, fills a table of its entry points and opens one library
 * handle for the lifetime of the object. Construction runs in a fixed order: wipe the fields, set
 * the environment, load, look up, check the indispensable calls, then initialise. A failed load
 * leaves all fields zero, while a failed initialisation leaves the table filled and only the
 * handle zero. Destruction takes the same path backwards. Two free functions stand beside it, one
 * bringing OpenUSB's messages into the log and one turning USB string descriptors into 8-bit text.
 */
#include "os/os_copenusb.h"

#include <dlfcn.h>

#include <cstdio>

#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"

namespace {

// The distribution's 64-bit folder first, as installations of the maker's
// packages place it there.
const char* const kPaths[] = {"/usr/local/lib64/libopenusb.so", "/usr/local/lib/libopenusb.so"};

// A name the library does not export leaves the pointer null, and nothing is logged for it here.
template <class T>
void Look(void* a_pvLibrary, const char* a_szName, T* a_ppfn) {
  *a_ppfn = reinterpret_cast<T>(dlsym(a_pvLibrary, a_szName));
}

}  // namespace

// Builds both the symbol text and the field name from one word, so a field must be called pfn plus
// the exact exported name.
#define OPENUSB_LOOK(name) Look(pvLibrary, #name, &pfn##name)

COpenUsb::COpenUsb() {
  // The fields have no initialisers, and the load loop below tests pvLibrary before anything is
  // assigned to it. Wiping the object this way holds only while it has plain fields and no virtual
  // functions.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  // Set ahead of dlopen, so the variable is already in place when the library's code first runs.
  if (g_poscfg && OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_OPENUSBJUSTONEFETCHANDPARSE))
    COsCfg::SetEnv("OPENUSB_FORCE_JUST_ONE_FETCH_AND_PARSE", "1");
  // The first path that opens wins; the test on pvLibrary skips the rest.
  for (const char* path : kPaths)
    if (!pvLibrary) pvLibrary = dlopen(path, RTLD_LAZY);
  if (!pvLibrary) {
    OSLOG(OS_LOG_ERROR, "dlopen for openusb failed...");
    return;
  }
  OPENUSB_LOOK(openusb_init);
  OPENUSB_LOOK(openusb_fini);
  OPENUSB_LOOK(openusb_set_event_callback);
  OPENUSB_LOOK(openusb_coldplug_callbacks_done);
  OPENUSB_LOOK(openusb_set_debug);
  OPENUSB_LOOK(openusb_set_default_timeout);
  OPENUSB_LOOK(openusb_strerror);
  OPENUSB_LOOK(openusb_parse_data);
  OPENUSB_LOOK(openusb_get_busid_list);
  OPENUSB_LOOK(openusb_free_busid_list);
  OPENUSB_LOOK(openusb_get_devids_by_bus);
  OPENUSB_LOOK(openusb_get_devids_by_vendor);
  OPENUSB_LOOK(openusb_get_devids_by_class);
  OPENUSB_LOOK(openusb_free_devid_list);
  OPENUSB_LOOK(openusb_get_device_data);
  OPENUSB_LOOK(openusb_free_device_data);
  OPENUSB_LOOK(openusb_get_raw_desc);
  OPENUSB_LOOK(openusb_free_raw_desc);
  OPENUSB_LOOK(openusb_parse_device_desc);
  OPENUSB_LOOK(openusb_parse_config_desc);
  OPENUSB_LOOK(openusb_parse_interface_desc);
  OPENUSB_LOOK(openusb_parse_endpoint_desc);
  OPENUSB_LOOK(openusb_get_max_xfer_size);
  OPENUSB_LOOK(openusb_open_device);
  OPENUSB_LOOK(openusb_close_device);
  OPENUSB_LOOK(openusb_get_devid);
  OPENUSB_LOOK(openusb_get_lib_handle);
  OPENUSB_LOOK(openusb_get_configuration);
  OPENUSB_LOOK(openusb_set_configuration);
  OPENUSB_LOOK(openusb_claim_interface);
  OPENUSB_LOOK(openusb_release_interface);
  OPENUSB_LOOK(openusb_is_interface_claimed);
  OPENUSB_LOOK(openusb_get_altsetting);
  OPENUSB_LOOK(openusb_set_altsetting);
  OPENUSB_LOOK(openusb_reset);
  // Without this setting both pointers stay null, so a user of them has to test them first.
  if (OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_USBRESET32)) {
    OPENUSB_LOOK(usbi_find_handle);
    OPENUSB_LOOK(usb_clear_halt);
  }
  OPENUSB_LOOK(openusb_xfer_wait);
  OPENUSB_LOOK(openusb_xfer_aio);
  OPENUSB_LOOK(openusb_ctrl_xfer);
  OPENUSB_LOOK(openusb_intr_xfer);
  OPENUSB_LOOK(openusb_bulk_xfer);
  OPENUSB_LOOK(openusb_isoc_xfer);
  OPENUSB_LOOK(openusb_abort);
  OPENUSB_LOOK(openusb_wait);
  OPENUSB_LOOK(openusb_poll);
  OPENUSB_LOOK(openusb_start);
  OPENUSB_LOOK(openusb_stop);
  // A library without the calls every later use makes is no OpenUSB: it is
  // refused as one that did not load, so that no caller jumps through null.
  if (!pfnopenusb_init || !pfnopenusb_strerror || !pfnopenusb_parse_interface_desc ||
      !pfnopenusb_parse_endpoint_desc || !pfnopenusb_free_device_data) {
    OSLOG(OS_LOG_ERROR, "dlopen for openusb failed...");
    dlclose(pvLibrary);
    memset(static_cast<void*>(this), 0, sizeof(*this));
    return;
  }
  int32_t sts = pfnopenusb_init(0, &handle);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "openusb_init failed: %s", pfnopenusb_strerror(sts));
    // The library stays loaded here, so a filled table does not prove a usable handle.
    handle = 0;
  }
}

COpenUsb::~COpenUsb() {
  if (!pvLibrary) return;
  if (handle) {
    // The callback goes first: OpenUSB's threads may still report while it
    // ends.
    if (pfnopenusb_set_debug) pfnopenusb_set_debug(handle, 0, 0, nullptr);
    // The handle has to end before dlclose, because the code that ends it lies in the library.
    if (pfnopenusb_fini) pfnopenusb_fini(handle);
    handle = 0;
  }
  dlclose(pvLibrary);
  memset(static_cast<void*>(this), 0, sizeof(*this));
}

// A message longer than 1023 characters is cut by vsnprintf.
extern "C" void OsUsbDebugCallback(unsigned long /*a_handle*/, const char* a_szFormat, va_list a_args) {
  char text[1024];
  if (!a_szFormat) return;
  vsnprintf(text, sizeof(text), a_szFormat, a_args);
  // The formatted text is passed as an argument: a '%' in what OpenUSB
  // reported must not be read as a format a second time.
  OSLOGDBG(OS_LOG_DEVICE, "%s", text);
}

// bLength counts the two header bytes, so a length of 8 holds three units, at offsets 2, 4 and 6.
// A unit of 0x00E9 becomes the byte 0xE9, and 0x20AC becomes '?'. A descriptor without units gives
// an empty text and success; a text cut to the buffer also counts as success.
EOSSTS GnuConvertString(char* a_sz, size_t a_size, const usb_string_desc* a_desc) {
  if (!a_sz || !a_desc || !a_size) return OS_STS_BAD_ARGUMENT;
  a_sz[0] = 0;
  if (a_desc->bLength <= 2 || a_size == 1) return OS_STS_SUCCESS;
  size_t written = 0;
  // The test offset + 2 <= bLength leaves out a trailing half unit: a length of 7 yields two
  // characters.
  for (size_t offset = 2; offset + 2 <= a_desc->bLength && written < a_size - 1; offset += 2) {
    uint16_t unit = a_desc->wData[(offset - 2) / 2];
    a_sz[written++] = (unit >> 8) ? '?' : (char)(unit & 0xFF);
  }
  a_sz[written] = 0;
  return OS_STS_SUCCESS;
}
