// The interface of the OpenUSB library as the device-access layer uses it:
// the handles, the descriptors it parses and the functions it looks up by
// name at run time.  Written for this project; the stand-in library beside
// it implements the same names.
#ifndef SIM_OPENUSB_H
#define SIM_OPENUSB_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t openusb_handle_t;
typedef uint64_t openusb_devid_t;
typedef uint64_t openusb_busid_t;
typedef uint64_t openusb_dev_handle_t;

// Functions return these codes, and a finished transfer carries them in its result's status as
// well.
#define OPENUSB_SUCCESS 0
#define OPENUSB_PLATFORM_FAILURE (-1)
#define OPENUSB_NO_RESOURCES (-2)
#define OPENUSB_BADARG (-8)
#define OPENUSB_UNKNOWN_DEVICE (-11)
#define OPENUSB_NOT_SUPPORTED (-15)
#define OPENUSB_IO_TIMEOUT (-62)
// Reported for a request ended by openusb_abort; a timeout has its own code.
#define OPENUSB_IO_CANCELLED (-63)

#pragma pack(push, 1)
// Packing keeps the sizes USB defines: without it the 9-byte configuration descriptor would grow
// to 10 bytes and the 7-byte endpoint descriptor to 8.
struct usb_string_desc {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint16_t wData[127];
};

struct usb_device_desc {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint16_t bcdUSB;
  uint8_t bDeviceClass;
  uint8_t bDeviceSubClass;
  uint8_t bDeviceProtocol;
  uint8_t bMaxPacketSize0;
  uint16_t idVendor;
  uint16_t idProduct;
  uint16_t bcdDevice;
  uint8_t iManufacturer;
  uint8_t iProduct;
  uint8_t iSerialNumber;
  uint8_t bNumConfigurations;
};

struct usb_config_desc {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint16_t wTotalLength;
  uint8_t bNumInterfaces;
  uint8_t bConfigurationValue;
  uint8_t iConfiguration;
  uint8_t bmAttributes;
  uint8_t bMaxPower;
};

// One descriptor describes one pair of interface number and alternate setting, so an interface
// with two settings has two of these.
struct usb_interface_desc {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint8_t bInterfaceNumber;
  uint8_t bAlternateSetting;
  uint8_t bNumEndpoints;
  uint8_t bInterfaceClass;
  uint8_t bInterfaceSubClass;
  uint8_t bInterfaceProtocol;
  uint8_t iInterface;
};

struct usb_endpoint_desc {
  uint8_t bLength;
  uint8_t bDescriptorType;
  // Bit 7 gives the direction: 0x81 is endpoint 1 towards the host, 0x01 the same number away from
  // it.
  uint8_t bEndpointAddress;
  // The low two bits hold USB's own type code, which differs from openusb_transfer_type: bulk is 2
  // here but USB_TYPE_BULK is 3.
  uint8_t bmAttributes;
  uint16_t wMaxPacketSize;
  uint8_t bInterval;
};
#pragma pack(pop)

typedef struct usb_string_desc usb_string_desc_t;
typedef struct usb_device_desc usb_device_desc_t;
typedef struct usb_config_desc usb_config_desc_t;
typedef struct usb_interface_desc usb_interface_desc_t;
typedef struct usb_endpoint_desc usb_endpoint_desc_t;

// Filled by openusb_get_device_data and released as a whole, strings included, by
// openusb_free_device_data.
typedef struct openusb_dev_data {
  openusb_busid_t busid;
  openusb_devid_t devid;
  uint8_t bus_address;
  openusb_devid_t pdevid;
  uint8_t pport;
  uint8_t nports;
  char* sys_path;
  char* bus_path;
  struct usb_device_desc dev_desc;
  struct usb_config_desc cfg_desc;
  uint8_t* raw_cfg_desc;
  // Each of the three strings is null when the device has none, so test before reading.
  struct usb_string_desc* manufacturer;
  struct usb_string_desc* product;
  struct usb_string_desc* serialnumber;
  uint32_t ctrl_max_xfer_size;
  uint32_t intr_max_xfer_size;
  uint32_t bulk_max_xfer_size;
  uint32_t isoc_max_xfer_size;
} openusb_dev_data_t;

typedef void (*openusb_debug_callback_t)(openusb_handle_t handle, const char* fmt, va_list args);
typedef int (*openusb_event_callback_t)(openusb_handle_t handle, openusb_devid_t devid, int event, void* arg);

// Transfer requests: the device-access layer fills a handle and one of the
// three requests it points to; the result comes back in the request.
typedef struct openusb_request_result {
  int32_t status;
  uint32_t transferred_bytes;
} openusb_request_result_t;

typedef struct openusb_ctrl_setup {
  // For control requests bit 7 here decides the direction, not the endpoint address.
  uint8_t bmRequestType;
  uint8_t bRequest;
  uint16_t wValue;
  uint16_t wIndex;
} openusb_ctrl_setup_t;

typedef struct openusb_ctrl_request {
  openusb_ctrl_setup_t setup;
  uint8_t* payload;
  uint32_t length;
  uint32_t timeout;
  uint32_t flags;
  // The result lies at a different offset in each request type, so it must be reached through the
  // type named in the handle.
  openusb_request_result_t result;
  void* next;
} openusb_ctrl_request_t;

typedef struct openusb_intr_request {
  uint16_t interval;
  uint8_t* payload;
  // A packet longer than this is cut and its rest is lost: an 8-byte packet read with length 4
  // leaves nothing for the next read.
  uint32_t length;
  uint32_t timeout;
  uint32_t flags;
  openusb_request_result_t result;
  void* next;
} openusb_intr_request_t;

typedef struct openusb_bulk_request {
  uint8_t* payload;
  uint32_t length;
  uint32_t timeout;
  uint32_t flags;
  openusb_request_result_t result;
  void* next;
} openusb_bulk_request_t;

struct openusb_request_handle;
// Called on the library's own thread when an asynchronous request ends.
typedef int32_t (*openusb_request_callback_t)(struct openusb_request_handle* handle);

// The library queues the pointer, not a copy, so the handle and its request must stay alive until
// the request has ended.
typedef struct openusb_request_handle {
  openusb_dev_handle_t dev;
  uint8_t interface;
  uint8_t endpoint;
  // Selects the struct that req is cast to; a wrong value makes the library read the wrong layout.
  int type;
  void* req;
  // Holds an openusb_request_callback_t, or null for no call. It runs without the transfer lock
  // held, so it may submit the next request.
  void* cb;
  void* arg;
} * openusb_request_handle_t;

typedef enum openusb_transfer_type {
  USB_TYPE_ALL = 0,
  USB_TYPE_CONTROL,
  USB_TYPE_INTERRUPT,
  USB_TYPE_BULK,
  USB_TYPE_ISOCHRONOUS,
  USB_TYPE_LAST
} openusb_transfer_type_t;

// Reloads the device table and drops opened handles and event callbacks, so register callbacks
// after it.
int32_t openusb_init(uint32_t flags, openusb_handle_t* handle);
// Joins the completion thread, so it must not be called from a callback running on that thread.
void openusb_fini(openusb_handle_t handle);
int32_t openusb_set_event_callback(openusb_handle_t handle, int event, openusb_event_callback_t callback, void* arg);
void openusb_coldplug_callbacks_done(openusb_handle_t handle);
// Stored messages are delivered before this returns, with the library's lock held; the callback
// must not call functions that take that lock.
void openusb_set_debug(openusb_handle_t handle, uint32_t level, uint32_t flags, openusb_debug_callback_t callback);
int32_t openusb_set_default_timeout(openusb_handle_t handle, openusb_transfer_type_t type, uint32_t timeout);
const char* openusb_strerror(int32_t error);
int32_t openusb_parse_data(char* format, uint8_t* data, uint32_t datalen, void* structure, uint32_t structlen,
                           uint32_t* count);
int32_t openusb_get_busid_list(openusb_handle_t handle, openusb_busid_t** busids, uint32_t* num_busids);
void openusb_free_busid_list(openusb_busid_t* busids);
int32_t openusb_get_devids_by_bus(openusb_handle_t handle, openusb_busid_t busid, openusb_devid_t** devids,
                                  uint32_t* num_devids);
// A negative vendor or product matches any value.
int32_t openusb_get_devids_by_vendor(openusb_handle_t handle, int32_t vendor, int32_t product,
                                     openusb_devid_t** devids, uint32_t* num_devids);
int32_t openusb_get_devids_by_class(openusb_handle_t handle, int16_t devclass, int16_t subclass, int16_t protocol,
                                    openusb_devid_t** devids, uint32_t* num_devids);
void openusb_free_devid_list(openusb_devid_t* devids);
int32_t openusb_get_device_data(openusb_handle_t handle, openusb_devid_t devid, uint32_t flags,
                                openusb_dev_data_t** data);
void openusb_free_device_data(openusb_dev_data_t* data);
int32_t openusb_get_raw_desc(openusb_handle_t handle, openusb_devid_t devid, uint8_t type, uint8_t descidx,
                             uint16_t langid, uint8_t** buffer, uint16_t* buflen);
void openusb_free_raw_desc(uint8_t* buffer);
int32_t openusb_parse_device_desc(openusb_handle_t handle, openusb_devid_t devid, uint8_t* buffer, uint16_t buflen,
                                  usb_device_desc_t* devdesc);
// cfgidx counts from 0 while bConfigurationValue counts from 1: index 0 yields value 1.
int32_t openusb_parse_config_desc(openusb_handle_t handle, openusb_devid_t devid, uint8_t* buffer, uint16_t buflen,
                                  uint8_t cfgidx, usb_config_desc_t* cfgdesc);
int32_t openusb_parse_interface_desc(openusb_handle_t handle, openusb_devid_t devid, uint8_t* buffer,
                                     uint16_t buflen, uint8_t cfgidx, uint8_t ifcidx, uint8_t alt,
                                     usb_interface_desc_t* ifcdesc);
// ifcidx is matched against bInterfaceNumber, whereas eptidx is a 0-based position in that
// setting's endpoint list.
int32_t openusb_parse_endpoint_desc(openusb_handle_t handle, openusb_devid_t devid, uint8_t* buffer,
                                    uint16_t buflen, uint8_t cfgidx, uint8_t ifcidx, uint8_t alt, uint8_t eptidx,
                                    usb_endpoint_desc_t* eptdesc);
int32_t openusb_get_max_xfer_size(openusb_handle_t handle, openusb_busid_t bus, openusb_transfer_type_t type,
                                  uint32_t* bytes);
// Takes the lowest free handle; with 254 open the next call returns OPENUSB_NO_RESOURCES.
int32_t openusb_open_device(openusb_handle_t handle, openusb_devid_t devid, uint32_t flags,
                            openusb_dev_handle_t* dev);
int32_t openusb_close_device(openusb_dev_handle_t dev);
int32_t openusb_get_devid(openusb_dev_handle_t dev, openusb_devid_t* devid);
int32_t openusb_get_lib_handle(openusb_dev_handle_t dev, openusb_handle_t* lib_handle);
int32_t openusb_get_configuration(openusb_dev_handle_t dev, uint8_t* cfg);
int32_t openusb_set_configuration(openusb_dev_handle_t dev, uint8_t cfg);
int32_t openusb_claim_interface(openusb_dev_handle_t dev, uint8_t ifc, int flags);
int32_t openusb_release_interface(openusb_dev_handle_t dev, uint8_t ifc);
int32_t openusb_is_interface_claimed(openusb_dev_handle_t dev, uint8_t ifc);
int32_t openusb_get_altsetting(openusb_dev_handle_t dev, uint8_t ifc, uint8_t* alt);
int32_t openusb_set_altsetting(openusb_dev_handle_t dev, uint8_t ifc, uint8_t alt);
int32_t openusb_reset(openusb_dev_handle_t dev);
void* usbi_find_handle(openusb_dev_handle_t dev);
int32_t usb_clear_halt(void* dev, uint32_t ep);
// Blocks the caller until the request ends and returns its status; cb is not called.
int32_t openusb_xfer_wait(openusb_request_handle_t handle);
// Only queues the request, so success says nothing about the transfer; read the result in the
// callback.
int32_t openusb_xfer_aio(openusb_request_handle_t handle);
int32_t openusb_ctrl_xfer(openusb_dev_handle_t dev, uint8_t ifc, uint8_t ept, void* ctrl);
int32_t openusb_intr_xfer(openusb_dev_handle_t dev, uint8_t ifc, uint8_t ept, void* intr);
int32_t openusb_bulk_xfer(openusb_dev_handle_t dev, uint8_t ifc, uint8_t ept, void* bulk);
int32_t openusb_isoc_xfer(openusb_dev_handle_t dev, uint8_t ifc, uint8_t ept, void* isoc);
// A hung asynchronous bulk request has its callback run on the calling thread before this returns,
// so hold no lock that the callback takes.
int32_t openusb_abort(openusb_request_handle_t handle);
int32_t openusb_wait(uint32_t num_reqs, openusb_request_handle_t* handles, openusb_request_handle_t* handle);
int32_t openusb_poll(uint32_t num_reqs, openusb_request_handle_t* handles, openusb_request_handle_t* handle);
int32_t openusb_start(openusb_request_handle_t handle);
int32_t openusb_stop(openusb_request_handle_t handle);

// The stand-in's own read-back for tests: bytes an endpoint moved so far and
// the number of transfers it ran.
uint64_t openusb_sim_bytes(uint8_t endpoint);
// Failed and hung transfers count too, since a script line picks its transfer by this 1-based
// number.
uint32_t openusb_sim_transfers(uint8_t endpoint);
// Unplugs (event 1) or plugs in again (event 0) a device of the table and
// reports it to the attach or remove callback; the devices opened and not
// closed.
int32_t openusb_sim_event(openusb_devid_t devid, int event);
uint32_t openusb_sim_open_handles(void);

#ifdef __cplusplus
}
#endif

#endif
