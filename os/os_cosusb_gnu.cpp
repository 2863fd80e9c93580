// A USB device's description as OpenUSB reports it: its strings, its
// maximum transfer sizes and, from its first bulk endpoint, its line speed.
#include <cstring>

#include "os/os_copenusb.h"
#include "os/os_coslog.h"
#include "os/os_cosusbimpl.h"

namespace {

// Reads a device's description through the entry points of a loaded OpenUSB library and writes it
// into the caller's OsUsbInfo. GnuGetInfo drives the work: it fetches the device data, has
// CopyDeviceData take over strings and transfer limits, sets a default speed, and lets LineSpeed
// replace that default from the descriptors. The device data belongs to the library and is handed
// back at the end. Library errors are logged twice, as a number and as the library's own text.
void LogOpenUsbError(const COpenUsb* a_popenusb, const char* a_szWhat, int32_t a_sts) {
  OSLOGDBG(OS_LOG_DEVICE, a_szWhat, a_sts);
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> %s", a_popenusb->pfnopenusb_strerror(a_sts));
}

// A string the device does not report leaves its target as it was, while the four transfer limits
// are overwritten whatever they hold.
void CopyDeviceData(const openusb_dev_data_t* a_data, OsUsbInfo* a_info) {
  OsUsbFind& find = a_info->osusbfind;
  struct {
    const usb_string_desc* desc;
    char* target;
  } strings[] = {{a_data->manufacturer, find.szMfg},
                 {a_data->product, find.szMdl},
                 {a_data->serialnumber, find.szSerialNumber}};
  for (const auto& s : strings) {
    if (!s.desc) continue;
    // The 256 here must match the size of the target fields. Clearing first leaves nothing of a
    // longer earlier string behind the new one.
    memset(s.target, 0, 256);
    GnuConvertString(s.target, 256, s.desc);
  }
  a_info->u32MaxCtrlXfer = a_data->ctrl_max_xfer_size;
  a_info->u32MaxBulkXfer = a_data->bulk_max_xfer_size;
  a_info->u32MaxIntrXfer = a_data->intr_max_xfer_size;
  a_info->u32MaxIsocXfer = a_data->isoc_max_xfer_size;
  OSLOGDBG(OS_LOG_INFO, "usb>>> u32MaxCtrlXfer: %u", a_info->u32MaxCtrlXfer);
  OSLOGDBG(OS_LOG_INFO, "usb>>> u32MaxBulkXfer: %u", a_info->u32MaxBulkXfer);
  OSLOGDBG(OS_LOG_INFO, "usb>>> u32MaxIntrXfer: %u", a_info->u32MaxIntrXfer);
  OSLOGDBG(OS_LOG_INFO, "usb>>> u32MaxIsocXfer: %u", a_info->u32MaxIsocXfer);
}

// The thresholds run from the largest down, so 1024 gives 30, 512 gives 20 and 64 gives 11. A size
// below 64, such as 8, is logged and still counts as 11.
EOSUSBVERSION VersionOf(unsigned int a_u32MaxPacket) {
  if (a_u32MaxPacket >= 1024) return OS_USBVERSION_30;
  if (a_u32MaxPacket >= 512) return OS_USBVERSION_20;
  if (a_u32MaxPacket < 64) OSLOGDBG(OS_LOG_DEVICE, "usb>>> unrecognized wMaxPacketSize...%d", (int)a_u32MaxPacket);
  return OS_USBVERSION_11;
}

// The speed from the first bulk endpoint of interface 0; 0x200 stays when
// there is none.
EOSSTS LineSpeed(const COpenUsb* a_popenusb, unsigned long a_handle, unsigned long a_devid, OsUsbInfo* a_info) {
  usb_interface_desc ifc;
  int32_t sts = a_popenusb->pfnopenusb_parse_interface_desc(a_handle, a_devid, nullptr, 0, 0, 0, 0, &ifc);
  if (sts != 0) {
    LogOpenUsbError(a_popenusb, "usb>>> error parsing the interface descriptor: %d", sts);
    // An unreadable interface descriptor is no failure: the default speed set by the caller
    // stands.
    return OS_STS_SUCCESS;
  }
  for (uint8_t index = 0; index < ifc.bNumEndpoints; ++index) {
    usb_endpoint_desc ept;
    sts = a_popenusb->pfnopenusb_parse_endpoint_desc(a_handle, a_devid, nullptr, 0, 0, 0, 0, index, &ept);
    if (sts != 0) {
      LogOpenUsbError(a_popenusb, "usb>>> error parsing the interface descriptor: %d", sts);
      return OS_STS_FAIL;
    }
    // The low two bits of bmAttributes hold the transfer type, and 2 is bulk. An attribute byte of
    // 0x03 (interrupt) is passed over.
    if ((ept.bmAttributes & 3) != 2) continue;
    OSLOGDBG(OS_LOG_DEVICE, "usb>>> wMaxPacketSize is %u...", (unsigned)ept.wMaxPacketSize);
    a_info->osusbfind.eosusbversion = VersionOf(ept.wMaxPacketSize);
    return OS_STS_SUCCESS;
  }
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS COsUsbImpl::GnuGetInfo(unsigned long a_handle, unsigned long a_devid, OsUsbInfo* a_info) {
  const COpenUsb* popenusb = m_pstate->popenusb;
  if (!a_info || !popenusb || !popenusb->pvLibrary) return OS_STS_FAIL;
  openusb_dev_data_t* data = nullptr;
  if (popenusb->pfnopenusb_get_device_data) {
    int32_t sts = popenusb->pfnopenusb_get_device_data(a_handle, a_devid, 0, &data);
    if (sts != 0) {
      LogOpenUsbError(popenusb, "usb>>> openusb_get_device_data failed...%d", sts);
      return OS_STS_FAIL;
    }
    CopyDeviceData(data, a_info);
  }
  a_info->osusbfind.iRevision = 0;
  // This must precede LineSpeed, which writes the version just when it finds a bulk endpoint.
  a_info->osusbfind.eosusbversion = OS_USBVERSION_20;
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> try to determine our line speed, starting with a default of 0x%04x...",
           (unsigned)OS_USBVERSION_20);
  EOSSTS result = LineSpeed(popenusb, a_handle, a_devid, a_info);
  OSLOGDBG(OS_LOG_DEVICE, "usb>>> we think the USB speed is 0x%04x...", (unsigned)a_info->osusbfind.eosusbversion);
  // The result is returned after this call, so the data is released when LineSpeed fails too.
  if (data) popenusb->pfnopenusb_free_device_data(data);
  return result;
}
