// The OpenUSB library, loaded at run time by absolute path, and the table of
// its entry points looked up by name.  The layer never links it: a machine
// without it still runs the network side.
#ifndef OS_COPENUSB_H
#define OS_COPENUSB_H

#include <cstddef>

#include "os/os_types.h"
#include "sim/openusb/openusb.h"

// Owns the loaded library and the handle opened in it; constructor and destructor do all the
// loading and closing. The object exists even when loading failed, so a user tests the fields
// before calling through them.
struct COpenUsb {
  COpenUsb();
  ~COpenUsb();
  // A copy would close the same handle and library a second time in its destructor.
  COpenUsb(const COpenUsb&) = delete;
  COpenUsb& operator=(const COpenUsb&) = delete;

  // Null when no library was loaded or it was refused; every other field is then zero as well.
  void* pvLibrary;
  // Zero when openusb_init failed, even though the library is loaded and the table is filled.
  openusb_handle_t handle;
  // decltype takes the type from the declaration in openusb.h without using the function, so no
  // link to the library arises. A new entry needs a field here, its lookup line in the constructor
  // and a new count in the assertion below.
  decltype(&openusb_init) pfnopenusb_init;
  decltype(&openusb_fini) pfnopenusb_fini;
  decltype(&openusb_set_event_callback) pfnopenusb_set_event_callback;
  decltype(&openusb_coldplug_callbacks_done) pfnopenusb_coldplug_callbacks_done;
  decltype(&openusb_set_debug) pfnopenusb_set_debug;
  decltype(&openusb_set_default_timeout) pfnopenusb_set_default_timeout;
  // One of the five entries the constructor insists on, with openusb_init,
  // openusb_parse_interface_desc, openusb_parse_endpoint_desc and openusb_free_device_data. Any
  // other entry can be null in a loaded library.
  decltype(&openusb_strerror) pfnopenusb_strerror;
  decltype(&openusb_parse_data) pfnopenusb_parse_data;
  decltype(&openusb_get_busid_list) pfnopenusb_get_busid_list;
  decltype(&openusb_free_busid_list) pfnopenusb_free_busid_list;
  decltype(&openusb_get_devids_by_bus) pfnopenusb_get_devids_by_bus;
  decltype(&openusb_get_devids_by_vendor) pfnopenusb_get_devids_by_vendor;
  decltype(&openusb_get_devids_by_class) pfnopenusb_get_devids_by_class;
  decltype(&openusb_free_devid_list) pfnopenusb_free_devid_list;
  decltype(&openusb_get_device_data) pfnopenusb_get_device_data;
  decltype(&openusb_free_device_data) pfnopenusb_free_device_data;
  decltype(&openusb_get_raw_desc) pfnopenusb_get_raw_desc;
  decltype(&openusb_free_raw_desc) pfnopenusb_free_raw_desc;
  decltype(&openusb_parse_device_desc) pfnopenusb_parse_device_desc;
  decltype(&openusb_parse_config_desc) pfnopenusb_parse_config_desc;
  decltype(&openusb_parse_interface_desc) pfnopenusb_parse_interface_desc;
  decltype(&openusb_parse_endpoint_desc) pfnopenusb_parse_endpoint_desc;
  decltype(&openusb_get_max_xfer_size) pfnopenusb_get_max_xfer_size;
  decltype(&openusb_open_device) pfnopenusb_open_device;
  decltype(&openusb_close_device) pfnopenusb_close_device;
  decltype(&openusb_get_devid) pfnopenusb_get_devid;
  decltype(&openusb_get_lib_handle) pfnopenusb_get_lib_handle;
  decltype(&openusb_get_configuration) pfnopenusb_get_configuration;
  decltype(&openusb_set_configuration) pfnopenusb_set_configuration;
  decltype(&openusb_claim_interface) pfnopenusb_claim_interface;
  decltype(&openusb_release_interface) pfnopenusb_release_interface;
  decltype(&openusb_is_interface_claimed) pfnopenusb_is_interface_claimed;
  decltype(&openusb_get_altsetting) pfnopenusb_get_altsetting;
  decltype(&openusb_set_altsetting) pfnopenusb_set_altsetting;
  decltype(&openusb_reset) pfnopenusb_reset;
  // This entry and the next are looked up only when the configuration forces the USB reset, and
  // are null otherwise.
  decltype(&usbi_find_handle) pfnusbi_find_handle;
  decltype(&usb_clear_halt) pfnusb_clear_halt;
  decltype(&openusb_xfer_wait) pfnopenusb_xfer_wait;
  decltype(&openusb_xfer_aio) pfnopenusb_xfer_aio;
  decltype(&openusb_ctrl_xfer) pfnopenusb_ctrl_xfer;
  decltype(&openusb_intr_xfer) pfnopenusb_intr_xfer;
  decltype(&openusb_bulk_xfer) pfnopenusb_bulk_xfer;
  decltype(&openusb_isoc_xfer) pfnopenusb_isoc_xfer;
  decltype(&openusb_abort) pfnopenusb_abort;
  decltype(&openusb_wait) pfnopenusb_wait;
  decltype(&openusb_poll) pfnopenusb_poll;
  decltype(&openusb_start) pfnopenusb_start;
  decltype(&openusb_stop) pfnopenusb_stop;
};

// The library pointer, the handle and 48 entry points make 50 fields, 400 bytes. The build stops
// when a field is added without changing the count, or on a platform whose pointers are not 8
// bytes wide.
static_assert(sizeof(COpenUsb) == 50 * 8, "COpenUsb is fifty 64-bit fields");

// OpenUSB's debug messages into the log, as device detail.
extern "C" void OsUsbDebugCallback(unsigned long a_handle, const char* a_szFormat, va_list a_args);

// One USB string descriptor as 8-bit text: Latin-1 units as they are, any
// other unit as '?'.
EOSSTS GnuConvertString(char* a_sz, size_t a_size, const usb_string_desc* a_desc);

#endif
