// A stand-in OpenUSB: it serves a table of simulated devices read from the
// text file that OPENUSB_SIM_DEVICES names (see devices.txt for the format).
// Descriptors come back as the real library gives them.  Transfers: bulk-in
// endpoints are an endless source of page bytes (byte k of an endpoint's
// stream is k & 0xFF), bulk-out endpoints a sink that counts, control reads
// fill their length, interrupt reads deliver the queued packets; a page
// request written to a bulk-out endpoint (sim/simpage/simpage_command.h)
// makes the next bulk-in reads deliver its answer instead; "script"
// lines make one numbered transfer of an endpoint short, time out, fail or
// hang until it is aborted.  Asynchronous requests complete on a thread of
// the library's own.  Devices may have several configurations (all alike)
// and alternate settings; opened devices get small handles that the tests
// count; openusb_sim_event unplugs or plugs a device and reports it to the
// registered attach and remove callbacks on a thread of its own.  Requests
// pending on a device when it is unplugged fail with "unknown device", even
// when it is plugged in again before they are answered.  A test may hold
// the requests (openusb_sim_hold): they wait unanswered, the asynchronous
// ones on the library's thread and the synchronous ones on the caller's,
// until it lets them go, as a slow completion thread would keep them.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "openusb.h"
#include "simpage_command.h"

// Installers look for this text to tell our library from a real one.
extern "C" __attribute__((visibility("default"), used)) const char drv_openusb_standin_marker[] =
    "drv-openusb-standin";

namespace {

struct Interface {
  usb_interface_desc desc{};
  std::vector<usb_endpoint_desc> endpoints;
};

struct Device {
  uint16_t vid = 0, pid = 0;
  std::string mfg, product, serial;
  bool hasMfg = false, hasProduct = false, hasSerial = false;
  uint32_t xfer[4] = {4096, 65536, 64, 0};
  uint8_t configuration = 1;
  uint8_t configurations = 1;
  uint8_t alternate = 0;
  bool absent = false;
  std::vector<Interface> interfaces;
};

// What one numbered transfer of an endpoint does instead of the usual.
struct Scripted {
  enum Kind { kShort, kTimeout, kError, kHang } kind = kShort;
  int32_t value = 0;
};

struct Table {
  bool failInit = false;
  bool failDevids = false;
  std::map<std::pair<uint8_t, uint32_t>, Scripted> script;  // (endpoint, 1-based number)
  std::deque<std::vector<uint8_t>> packets;
  std::vector<std::string> debug;
  std::vector<Device> devices;
};

std::mutex s_mutex;
Table s_table;
// Handles 1 to 254 of opened devices, each naming its device id.
std::map<openusb_dev_handle_t, openusb_devid_t> s_handles;
openusb_event_callback_t s_eventCallback[2] = {nullptr, nullptr};
void* s_eventArg[2] = {nullptr, nullptr};
openusb_debug_callback_t s_debug = nullptr;
uint32_t s_level = 0;

// "\uXXXX" stands for one UTF-16 unit; every other byte is one unit.
std::vector<uint16_t> Units(const std::string& a_text) {
  std::vector<uint16_t> units;
  for (size_t i = 0; i < a_text.size(); ++i) {
    if (a_text.compare(i, 2, "\\u") == 0 && i + 6 <= a_text.size()) {
      units.push_back((uint16_t)strtoul(a_text.substr(i + 2, 4).c_str(), nullptr, 16));
      i += 5;
    } else {
      units.push_back((uint8_t)a_text[i]);
    }
  }
  return units;
}

usb_string_desc* StringDesc(const std::string& a_text) {
  auto* desc = static_cast<usb_string_desc*>(calloc(1, sizeof(usb_string_desc)));
  std::vector<uint16_t> units = Units(a_text);
  if (units.size() > 126) units.resize(126);
  desc->bLength = (uint8_t)(2 + 2 * units.size());
  desc->bDescriptorType = 3;
  for (size_t i = 0; i < units.size(); ++i) desc->wData[i] = units[i];
  return desc;
}

std::string Rest(const char* a_line, const char* a_word) {
  std::string rest = a_line + strlen(a_word);
  while (!rest.empty() && (rest[0] == ' ')) rest.erase(0, 1);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

void ParseLine(Table* a_table, const char* a_line) {
  Device* dev = a_table->devices.empty() ? nullptr : &a_table->devices.back();
  unsigned a = 0, b = 0, c = 0, d = 0;
  char word[16] = {};
  int value = 0;
  if (sscanf(a_line, "script %x %u %15s %d", &a, &b, word, &value) >= 3) {
    Scripted step;
    step.kind = !strcmp(word, "short") ? Scripted::kShort : !strcmp(word, "timeout") ? Scripted::kTimeout
                : !strcmp(word, "error")  ? Scripted::kError : Scripted::kHang;
    step.value = value;
    a_table->script[{(uint8_t)a, b}] = step;
  } else if (!strncmp(a_line, "packet ", 7)) {
    std::vector<uint8_t> bytes;
    for (const char* p = a_line + 7; sscanf(p, "%x", &a) == 1;) {
      bytes.push_back((uint8_t)a);
      while (*p == ' ') ++p;
      while (*p && *p != ' ') ++p;
    }
    a_table->packets.push_back(bytes);
  } else if (!strncmp(a_line, "fail init", 9)) {
    a_table->failInit = true;
  } else if (!strncmp(a_line, "fail devids", 11)) {
    a_table->failDevids = true;
  } else if (!strncmp(a_line, "debug ", 6)) {
    a_table->debug.push_back(Rest(a_line, "debug"));
  } else if (sscanf(a_line, "device %x %x", &a, &b) == 2) {
    a_table->devices.emplace_back();
    a_table->devices.back().vid = (uint16_t)a;
    a_table->devices.back().pid = (uint16_t)b;
  } else if (!dev) {
    return;
  } else if (!strncmp(a_line, "mfg ", 4)) {
    dev->mfg = Rest(a_line, "mfg");
    dev->hasMfg = true;
  } else if (!strncmp(a_line, "product ", 8)) {
    dev->product = Rest(a_line, "product");
    dev->hasProduct = true;
  } else if (!strncmp(a_line, "serial ", 7)) {
    dev->serial = Rest(a_line, "serial");
    dev->hasSerial = true;
  } else if (sscanf(a_line, "xfer %u %u %u %u", &a, &b, &c, &d) == 4) {
    dev->xfer[0] = a, dev->xfer[1] = b, dev->xfer[2] = c, dev->xfer[3] = d;
  } else if (sscanf(a_line, "configurations %u", &a) == 1) {
    dev->configurations = (uint8_t)a;
  } else if (sscanf(a_line, "config %u", &a) == 1) {
    dev->configuration = (uint8_t)a;
  } else if (sscanf(a_line, "interface %u %u", &a, &b) == 2) {
    dev->interfaces.emplace_back();
    dev->interfaces.back().desc = {9, 4, (uint8_t)a, (uint8_t)b, 0, 0xFF, 0, 0, 0};
  } else if (sscanf(a_line, "endpoint %x %u %u", &a, &b, &c) == 3 && !dev->interfaces.empty()) {
    Interface& ifc = dev->interfaces.back();
    ifc.endpoints.push_back({7, 5, (uint8_t)a, (uint8_t)b, (uint16_t)c, 0});
    ifc.desc.bNumEndpoints = (uint8_t)ifc.endpoints.size();
  }
}

void Load() {
  s_table = Table();
  const char* path = getenv("OPENUSB_SIM_DEVICES");
  FILE* file = path ? fopen(path, "re") : nullptr;
  if (!file) return;
  char line[1024];
  while (fgets(line, sizeof(line), file))
    if (line[0] != '#') ParseLine(&s_table, line);
  fclose(file);
}

Device* FindAny(openusb_devid_t a_devid) {
  if (a_devid < 0x100 || a_devid - 0x100 >= s_table.devices.size()) return nullptr;
  return &s_table.devices[a_devid - 0x100];
}

// A device that is plugged in.
Device* Find(openusb_devid_t a_devid) {
  Device* dev = FindAny(a_devid);
  return dev && !dev->absent ? dev : nullptr;
}

// The device of a handle: an opened device's small handle, or (as earlier
// callers pass) the device id itself.
Device* ByHandle(openusb_dev_handle_t a_dev) {
  auto it = s_handles.find(a_dev);
  return Find(it != s_handles.end() ? it->second : a_dev);
}

bool Unplugged(openusb_dev_handle_t a_dev) {
  std::lock_guard<std::mutex> guard(s_mutex);
  auto it = s_handles.find(a_dev);
  Device* dev = FindAny(it != s_handles.end() ? it->second : a_dev);
  return dev && dev->absent;
}

void SendDebug(openusb_handle_t a_handle, const char* a_szFormat, ...) {
  va_list args;
  va_start(args, a_szFormat);
  s_debug(a_handle, a_szFormat, args);
  va_end(args);
}

int32_t Unsupported() { return OPENUSB_NOT_SUPPORTED; }


// ---------------------------------------------------------------------------
// Transfers.

struct Xfer {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<openusb_request_handle_t> queue;   // asynchronous requests to complete
  std::vector<openusb_request_handle_t> hung;   // wait for an abort
  std::vector<openusb_request_handle_t> aborted;
  bool hold = false;                            // requests wait before they are served
  std::deque<openusb_request_handle_t> parked;  // asynchronous requests held
  std::vector<openusb_request_handle_t> waiting;  // synchronous requests held
  std::set<openusb_request_handle_t> orphaned;  // their device went while they were pending
  std::map<uint8_t, uint32_t> count;            // transfers per endpoint
  std::map<uint8_t, uint64_t> offset;           // stream position per endpoint
  std::vector<uint8_t> answer;                  // a page request's answer, read from `taken` on
  size_t taken = 0;
  uint32_t answered = 0;                        // page requests answered since the start
  std::thread worker;
  bool stop = false;
};

Xfer s_xfer;

openusb_request_result_t* ResultOf(openusb_request_handle_t a_h) {
  switch (a_h->type) {
    case USB_TYPE_CONTROL: return &static_cast<openusb_ctrl_request_t*>(a_h->req)->result;
    case USB_TYPE_INTERRUPT: return &static_cast<openusb_intr_request_t*>(a_h->req)->result;
    default: return &static_cast<openusb_bulk_request_t*>(a_h->req)->result;
  }
}

// A page request on a bulk-out endpoint: its answer waits for the bulk-in
// reads.  A request that is not understood leaves nothing to read.
// The device keeps the last pages it made: a batch scanned again asks the
// same pages and gets them without making them anew.
std::map<std::string, std::vector<uint8_t>> s_made;
size_t s_madeBytes = 0;
const size_t kBytesKept = 256u << 20;

void TakeRequest(const uint8_t* a_p, uint32_t a_len) {
  s_xfer.answer.clear();
  s_xfer.taken = 0;
  const std::string request(reinterpret_cast<const char*>(a_p), a_len);
  auto kept = s_made.find(request);
  if (kept != s_made.end()) {
    s_xfer.answer = kept->second;
    ++s_xfer.answered;
    return;
  }
  unsigned char* answer = nullptr;
  long size = SimPageAnswer(a_p, a_len, &answer);
  if (size > 0) {
    s_xfer.answer.assign(answer, answer + size), ++s_xfer.answered;
    if (s_madeBytes + (size_t)size > kBytesKept) s_made.clear(), s_madeBytes = 0;
    s_made[request] = s_xfer.answer;
    s_madeBytes += (size_t)size;
  }
  free(answer);
}

// Bulk-in bytes of a pending answer; how many were copied.
uint32_t GiveAnswer(uint8_t* a_p, uint32_t a_len) {
  size_t left = s_xfer.answer.size() - s_xfer.taken;
  uint32_t n = left < a_len ? (uint32_t)left : a_len;
  if (a_p) memcpy(a_p, s_xfer.answer.data() + s_xfer.taken, n);
  s_xfer.taken += n;
  if (s_xfer.taken == s_xfer.answer.size()) s_xfer.answer.clear(), s_xfer.taken = 0;
  return n;
}

void Fill(uint8_t a_ep, uint8_t* a_p, uint32_t a_len) {
  uint64_t& at = s_xfer.offset[a_ep];
  for (uint32_t i = 0; i < a_len; ++i) a_p[i] = (uint8_t)(at + i);
  at += a_len;
}

// Runs one bulk or control request under the transfer lock; false when it
// is to hang until aborted.
bool Serve(openusb_request_handle_t a_h) {
  uint8_t* payload = nullptr;
  uint32_t length = 0;
  bool in = (a_h->endpoint & 0x80) != 0;
  if (a_h->type == USB_TYPE_CONTROL) {
    auto* c = static_cast<openusb_ctrl_request_t*>(a_h->req);
    payload = c->payload, length = c->length, in = (c->setup.bmRequestType & 0x80) != 0;
  } else {
    auto* b = static_cast<openusb_bulk_request_t*>(a_h->req);
    payload = b->payload, length = b->length;
  }
  openusb_request_result_t* result = ResultOf(a_h);
  uint32_t number = ++s_xfer.count[a_h->endpoint];
  Scripted step;
  step.value = (int32_t)length;
  {
    std::lock_guard<std::mutex> guard(s_mutex);
    auto it = s_table.script.find({a_h->endpoint, number});
    if (it != s_table.script.end()) step = it->second;
  }
  result->status = 0, result->transferred_bytes = 0;
  if (s_xfer.orphaned.erase(a_h) || Unplugged(a_h->dev)) {
    result->status = OPENUSB_UNKNOWN_DEVICE;
    return true;
  }
  switch (step.kind) {
    case Scripted::kHang: return false;
    case Scripted::kTimeout: result->status = OPENUSB_IO_TIMEOUT; return true;
    case Scripted::kError: result->status = step.value; return true;
    case Scripted::kShort: break;
  }
  uint32_t moved = (uint32_t)step.value < length ? (uint32_t)step.value : length;
  const bool bulk = a_h->type == USB_TYPE_BULK;
  if (bulk && !in && SimIsPageCommand(payload, moved)) TakeRequest(payload, moved);
  if (bulk && in && !s_xfer.answer.empty()) {
    moved = GiveAnswer(payload, moved);
    s_xfer.offset[a_h->endpoint] += moved;
  } else if (in && payload) {
    Fill(a_h->endpoint, payload, moved);
  }
  if (!in) s_xfer.offset[a_h->endpoint] += moved;
  result->transferred_bytes = moved;
  return true;
}

void Complete(openusb_request_handle_t a_h) {
  if (a_h->cb) reinterpret_cast<openusb_request_callback_t>(a_h->cb)(a_h);
}

void Worker() {
  std::unique_lock<std::mutex> lock(s_xfer.mutex);
  for (;;) {
    s_xfer.cv.wait(lock, [] { return s_xfer.stop || !s_xfer.queue.empty(); });
    if (s_xfer.queue.empty()) return;
    openusb_request_handle_t h = s_xfer.queue.front();
    s_xfer.queue.pop_front();
    if (s_xfer.hold) {
      s_xfer.parked.push_back(h);
      s_xfer.cv.notify_all();
      continue;
    }
    if (!Serve(h)) {
      s_xfer.hung.push_back(h);
      continue;
    }
    lock.unlock();
    Complete(h);
    lock.lock();
  }
}

void StopWorker() {
  {
    std::lock_guard<std::mutex> guard(s_xfer.mutex);
    s_xfer.stop = true;
  }
  s_xfer.cv.notify_all();
  if (s_xfer.worker.joinable()) s_xfer.worker.join();
  std::lock_guard<std::mutex> guard(s_xfer.mutex);
  s_xfer.queue.clear(), s_xfer.hung.clear(), s_xfer.aborted.clear();
  s_xfer.hold = false, s_xfer.parked.clear(), s_xfer.orphaned.clear();
  s_xfer.count.clear(), s_xfer.offset.clear();
  s_xfer.answer.clear(), s_xfer.taken = 0;
  s_xfer.stop = false;
}

bool TakeAborted(openusb_request_handle_t a_h) {
  for (auto it = s_xfer.aborted.begin(); it != s_xfer.aborted.end(); ++it)
    if (*it == a_h) {
      s_xfer.aborted.erase(it);
      return true;
    }
  return false;
}

// An interrupt read: the next queued packet, or a wait until one comes or
// the read is aborted.
int32_t InterruptRead(openusb_request_handle_t a_h) {
  auto* r = static_cast<openusb_intr_request_t*>(a_h->req);
  std::unique_lock<std::mutex> lock(s_xfer.mutex);
  for (;;) {
    if (TakeAborted(a_h)) return r->result.status = OPENUSB_IO_CANCELLED;
    {
      std::lock_guard<std::mutex> guard(s_mutex);
      if (!s_table.packets.empty()) {
        std::vector<uint8_t> packet = s_table.packets.front();
        s_table.packets.pop_front();
        uint32_t n = packet.size() < r->length ? (uint32_t)packet.size() : r->length;
        if (r->payload) memcpy(r->payload, packet.data(), n);
        r->result.transferred_bytes = n;
        return r->result.status = 0;
      }
    }
    s_xfer.cv.wait(lock);
  }
}

}  // namespace

extern "C" {

int32_t openusb_init(uint32_t, openusb_handle_t* handle) {
  {
    std::lock_guard<std::mutex> xguard(s_xfer.mutex);
    s_xfer.count.clear(), s_xfer.offset.clear(), s_xfer.aborted.clear(), s_xfer.orphaned.clear();
    s_xfer.answer.clear(), s_xfer.taken = 0, s_xfer.answered = 0;
  }
  std::lock_guard<std::mutex> guard(s_mutex);
  if (!handle) return OPENUSB_BADARG;
  Load();
  s_handles.clear();
  s_eventCallback[0] = s_eventCallback[1] = nullptr;
  if (s_table.failInit) return OPENUSB_PLATFORM_FAILURE;
  *handle = 1;
  return OPENUSB_SUCCESS;
}

void openusb_fini(openusb_handle_t) {
  StopWorker();
  std::lock_guard<std::mutex> guard(s_mutex);
  s_debug = nullptr;
}

// The table's debug messages go to a callback as soon as it is set, each
// passed as an argument of a format, as the real library passes its texts.
void openusb_set_debug(openusb_handle_t handle, uint32_t level, uint32_t, openusb_debug_callback_t callback) {
  std::lock_guard<std::mutex> guard(s_mutex);
  s_debug = callback;
  s_level = level;
  if (!s_debug || !s_level) return;
  for (const std::string& message : s_table.debug) SendDebug(handle, "openusb: %s (%d)", message.c_str(), 7);
}

const char* openusb_strerror(int32_t error) {
  switch (error) {
    case OPENUSB_SUCCESS: return "OpenUSB success";
    case OPENUSB_PLATFORM_FAILURE: return "OpenUSB platform failure";
    case OPENUSB_BADARG: return "OpenUSB bad argument";
    case OPENUSB_UNKNOWN_DEVICE: return "OpenUSB unknown device";
    case OPENUSB_NOT_SUPPORTED: return "OpenUSB operation not supported";
    default: return "OpenUSB unknown error";
  }
}

int32_t openusb_get_busid_list(openusb_handle_t, openusb_busid_t** busids, uint32_t* num_busids) {
  if (!busids || !num_busids) return OPENUSB_BADARG;
  *busids = static_cast<openusb_busid_t*>(calloc(1, sizeof(openusb_busid_t)));
  (*busids)[0] = 1;
  *num_busids = 1;
  return OPENUSB_SUCCESS;
}

void openusb_free_busid_list(openusb_busid_t* busids) { free(busids); }

int32_t openusb_get_devids_by_bus(openusb_handle_t, openusb_busid_t, openusb_devid_t** devids, uint32_t* num_devids) {
  std::lock_guard<std::mutex> guard(s_mutex);
  if (!devids || !num_devids) return OPENUSB_BADARG;
  if (s_table.failDevids) return OPENUSB_PLATFORM_FAILURE;
  *num_devids = (uint32_t)s_table.devices.size();
  *devids = static_cast<openusb_devid_t*>(calloc(s_table.devices.size() + 1, sizeof(openusb_devid_t)));
  for (size_t i = 0; i < s_table.devices.size(); ++i) (*devids)[i] = 0x100 + i;
  return OPENUSB_SUCCESS;
}

int32_t openusb_get_devids_by_vendor(openusb_handle_t handle, int32_t vendor, int32_t product,
                                     openusb_devid_t** devids, uint32_t* num_devids) {
  int32_t sts = openusb_get_devids_by_bus(handle, 0, devids, num_devids);
  if (sts != OPENUSB_SUCCESS) return sts;
  std::lock_guard<std::mutex> guard(s_mutex);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < *num_devids; ++i) {
    const Device* dev = Find((*devids)[i]);
    if ((vendor < 0 || dev->vid == vendor) && (product < 0 || dev->pid == product)) (*devids)[kept++] = (*devids)[i];
  }
  *num_devids = kept;
  return OPENUSB_SUCCESS;
}

int32_t openusb_get_devids_by_class(openusb_handle_t handle, int16_t, int16_t, int16_t, openusb_devid_t** devids,
                                    uint32_t* num_devids) {
  return openusb_get_devids_by_bus(handle, 0, devids, num_devids);
}

void openusb_free_devid_list(openusb_devid_t* devids) { free(devids); }

int32_t openusb_get_device_data(openusb_handle_t, openusb_devid_t devid, uint32_t, openusb_dev_data_t** data) {
  std::lock_guard<std::mutex> guard(s_mutex);
  const Device* dev = Find(devid);
  if (!data) return OPENUSB_BADARG;
  if (!dev) return OPENUSB_UNKNOWN_DEVICE;
  auto* out = static_cast<openusb_dev_data_t*>(calloc(1, sizeof(openusb_dev_data_t)));
  out->devid = devid;
  out->busid = 1;
  out->dev_desc = {18, 1, 0x200, 0, 0, 0, 64, dev->vid, dev->pid, 0x100, 1, 2, 3, dev->configurations};
  out->cfg_desc = {9, 2, 0, (uint8_t)dev->interfaces.size(), dev->configuration, 0, 0xC0, 50};
  if (dev->hasMfg) out->manufacturer = StringDesc(dev->mfg);
  if (dev->hasProduct) out->product = StringDesc(dev->product);
  if (dev->hasSerial) out->serialnumber = StringDesc(dev->serial);
  out->ctrl_max_xfer_size = dev->xfer[0];
  out->bulk_max_xfer_size = dev->xfer[1];
  out->intr_max_xfer_size = dev->xfer[2];
  out->isoc_max_xfer_size = dev->xfer[3];
  *data = out;
  return OPENUSB_SUCCESS;
}

void openusb_free_device_data(openusb_dev_data_t* data) {
  if (!data) return;
  free(data->manufacturer);
  free(data->product);
  free(data->serialnumber);
  free(data);
}

int32_t openusb_parse_device_desc(openusb_handle_t handle, openusb_devid_t devid, uint8_t*, uint16_t,
                                  usb_device_desc_t* devdesc) {
  openusb_dev_data_t* data = nullptr;
  if (!devdesc) return OPENUSB_BADARG;
  int32_t sts = openusb_get_device_data(handle, devid, 0, &data);
  if (sts != OPENUSB_SUCCESS) return sts;
  *devdesc = data->dev_desc;
  openusb_free_device_data(data);
  return OPENUSB_SUCCESS;
}

int32_t openusb_parse_config_desc(openusb_handle_t, openusb_devid_t devid, uint8_t*, uint16_t, uint8_t cfgidx,
                                  usb_config_desc_t* cfgdesc) {
  std::lock_guard<std::mutex> guard(s_mutex);
  const Device* dev = Find(devid);
  if (!cfgdesc) return OPENUSB_BADARG;
  if (!dev) return OPENUSB_UNKNOWN_DEVICE;
  if (cfgidx >= dev->configurations) return OPENUSB_BADARG;
  *cfgdesc = {9, 2, 0, (uint8_t)dev->interfaces.size(), (uint8_t)(cfgidx + 1), 0, 0xC0, 50};
  return OPENUSB_SUCCESS;
}

namespace {

const Interface* FindInterface(openusb_devid_t a_devid, uint8_t a_cfgidx, uint8_t a_ifcidx, uint8_t a_alt) {
  const Device* dev = Find(a_devid);
  if (!dev || a_cfgidx >= dev->configurations) return nullptr;
  for (const Interface& ifc : dev->interfaces)
    if (ifc.desc.bInterfaceNumber == a_ifcidx && ifc.desc.bAlternateSetting == a_alt) return &ifc;
  return nullptr;
}

}  // namespace

int32_t openusb_parse_interface_desc(openusb_handle_t, openusb_devid_t devid, uint8_t*, uint16_t, uint8_t cfgidx,
                                     uint8_t ifcidx, uint8_t alt, usb_interface_desc_t* ifcdesc) {
  std::lock_guard<std::mutex> guard(s_mutex);
  const Interface* ifc = FindInterface(devid, cfgidx, ifcidx, alt);
  if (!ifcdesc) return OPENUSB_BADARG;
  if (!ifc) return OPENUSB_BADARG;
  *ifcdesc = ifc->desc;
  return OPENUSB_SUCCESS;
}

int32_t openusb_parse_endpoint_desc(openusb_handle_t, openusb_devid_t devid, uint8_t*, uint16_t, uint8_t cfgidx,
                                    uint8_t ifcidx, uint8_t alt, uint8_t eptidx, usb_endpoint_desc_t* eptdesc) {
  std::lock_guard<std::mutex> guard(s_mutex);
  const Interface* ifc = FindInterface(devid, cfgidx, ifcidx, alt);
  if (!eptdesc || !ifc || eptidx >= ifc->endpoints.size()) return OPENUSB_BADARG;
  *eptdesc = ifc->endpoints[eptidx];
  return OPENUSB_SUCCESS;
}

int32_t openusb_get_max_xfer_size(openusb_handle_t, openusb_busid_t, openusb_transfer_type_t type, uint32_t* bytes) {
  static const uint32_t sizes[] = {65536, 4096, 64, 65536, 0};
  if (!bytes || type >= USB_TYPE_LAST) return OPENUSB_BADARG;
  *bytes = sizes[type];
  return OPENUSB_SUCCESS;
}

// Opening and claiming succeed on devices of the table; the device handle is
// the device id.
int32_t openusb_open_device(openusb_handle_t, openusb_devid_t devid, uint32_t, openusb_dev_handle_t* dev) {
  std::lock_guard<std::mutex> guard(s_mutex);
  if (!dev) return OPENUSB_BADARG;
  if (!Find(devid)) return OPENUSB_UNKNOWN_DEVICE;
  for (openusb_dev_handle_t handle = 1; handle <= 254; ++handle)
    if (!s_handles.count(handle)) {
      s_handles[handle] = devid;
      *dev = handle;
      return OPENUSB_SUCCESS;
    }
  return OPENUSB_NO_RESOURCES;
}

int32_t openusb_close_device(openusb_dev_handle_t dev) {
  std::lock_guard<std::mutex> guard(s_mutex);
  s_handles.erase(dev);
  return OPENUSB_SUCCESS;
}
int32_t openusb_get_devid(openusb_dev_handle_t dev, openusb_devid_t* devid) {
  if (!devid) return OPENUSB_BADARG;
  std::lock_guard<std::mutex> guard(s_mutex);
  auto it = s_handles.find(dev);
  *devid = it != s_handles.end() ? it->second : dev;
  return OPENUSB_SUCCESS;
}
int32_t openusb_get_lib_handle(openusb_dev_handle_t, openusb_handle_t* lib_handle) {
  if (!lib_handle) return OPENUSB_BADARG;
  *lib_handle = 1;
  return OPENUSB_SUCCESS;
}
int32_t openusb_get_configuration(openusb_dev_handle_t dev, uint8_t* cfg) {
  std::lock_guard<std::mutex> guard(s_mutex);
  const Device* device = ByHandle(dev);
  if (!cfg || !device) return OPENUSB_BADARG;
  *cfg = device->configuration;
  return OPENUSB_SUCCESS;
}
int32_t openusb_set_configuration(openusb_dev_handle_t dev, uint8_t cfg) {
  std::lock_guard<std::mutex> guard(s_mutex);
  Device* device = ByHandle(dev);
  if (device && cfg > device->configurations) return OPENUSB_BADARG;
  if (device) device->configuration = cfg;
  return OPENUSB_SUCCESS;
}
int32_t openusb_claim_interface(openusb_dev_handle_t, uint8_t, int) { return OPENUSB_SUCCESS; }
int32_t openusb_release_interface(openusb_dev_handle_t, uint8_t) { return OPENUSB_SUCCESS; }
int32_t openusb_is_interface_claimed(openusb_dev_handle_t, uint8_t) { return 0; }
int32_t openusb_get_altsetting(openusb_dev_handle_t dev, uint8_t, uint8_t* alt) {
  if (!alt) return OPENUSB_BADARG;
  std::lock_guard<std::mutex> guard(s_mutex);
  const Device* device = ByHandle(dev);
  *alt = device ? device->alternate : 0;
  return OPENUSB_SUCCESS;
}
int32_t openusb_set_altsetting(openusb_dev_handle_t dev, uint8_t ifc, uint8_t alt) {
  std::lock_guard<std::mutex> guard(s_mutex);
  Device* device = ByHandle(dev);
  if (!device) return OPENUSB_SUCCESS;
  for (const Interface& i : device->interfaces)
    if (i.desc.bInterfaceNumber == ifc && i.desc.bAlternateSetting == alt) {
      device->alternate = alt;
      return OPENUSB_SUCCESS;
    }
  return OPENUSB_BADARG;
}
int32_t openusb_reset(openusb_dev_handle_t) { return OPENUSB_SUCCESS; }
// Attach (0) and remove (1) are the events the stand-in reports.
int32_t openusb_set_event_callback(openusb_handle_t, int event, openusb_event_callback_t callback, void* arg) {
  std::lock_guard<std::mutex> guard(s_mutex);
  if (event < 0 || event > 1) return OPENUSB_SUCCESS;
  s_eventCallback[event] = callback;
  s_eventArg[event] = arg;
  return OPENUSB_SUCCESS;
}
void openusb_coldplug_callbacks_done(openusb_handle_t) {}
int32_t openusb_set_default_timeout(openusb_handle_t, openusb_transfer_type_t, uint32_t) { return OPENUSB_SUCCESS; }
int32_t openusb_parse_data(char*, uint8_t*, uint32_t, void*, uint32_t, uint32_t*) { return Unsupported(); }
int32_t openusb_get_raw_desc(openusb_handle_t, openusb_devid_t, uint8_t, uint8_t, uint16_t, uint8_t**, uint16_t*) {
  return Unsupported();
}
void openusb_free_raw_desc(uint8_t* buffer) { free(buffer); }
void* usbi_find_handle(openusb_dev_handle_t) { return nullptr; }
int32_t usb_clear_halt(void*, uint32_t) { return Unsupported(); }
int32_t openusb_xfer_wait(openusb_request_handle_t handle) {
  if (!handle || !handle->req) return OPENUSB_BADARG;
  if (handle->type == USB_TYPE_INTERRUPT) return InterruptRead(handle);
  std::unique_lock<std::mutex> lock(s_xfer.mutex);
  if (s_xfer.hold) {
    s_xfer.waiting.push_back(handle);
    s_xfer.cv.notify_all();
    s_xfer.cv.wait(lock, [] { return !s_xfer.hold || s_xfer.stop; });
    for (auto it = s_xfer.waiting.begin(); it != s_xfer.waiting.end(); ++it)
      if (*it == handle) {
        s_xfer.waiting.erase(it);
        break;
      }
  }
  if (!Serve(handle)) {
    s_xfer.hung.push_back(handle);
    s_xfer.cv.wait(lock, [&] { return TakeAborted(handle); });
    return ResultOf(handle)->status = OPENUSB_IO_CANCELLED;
  }
  return ResultOf(handle)->status;
}

int32_t openusb_xfer_aio(openusb_request_handle_t handle) {
  if (!handle || !handle->req) return OPENUSB_BADARG;
  std::lock_guard<std::mutex> guard(s_xfer.mutex);
  if (!s_xfer.worker.joinable()) s_xfer.worker = std::thread(Worker);
  s_xfer.queue.push_back(handle);
  s_xfer.cv.notify_all();
  return OPENUSB_SUCCESS;
}
int32_t openusb_ctrl_xfer(openusb_dev_handle_t, uint8_t, uint8_t, void*) { return Unsupported(); }
int32_t openusb_intr_xfer(openusb_dev_handle_t, uint8_t, uint8_t, void*) { return Unsupported(); }
int32_t openusb_bulk_xfer(openusb_dev_handle_t, uint8_t, uint8_t, void*) { return Unsupported(); }
int32_t openusb_isoc_xfer(openusb_dev_handle_t, uint8_t, uint8_t, void*) { return Unsupported(); }
// A hanging asynchronous request completes at once as cancelled; a waiting
// synchronous one is woken to report it.
int32_t openusb_abort(openusb_request_handle_t handle) {
  if (!handle) return OPENUSB_BADARG;
  std::unique_lock<std::mutex> lock(s_xfer.mutex);
  for (auto it = s_xfer.hung.begin(); it != s_xfer.hung.end(); ++it) {
    if (*it != handle) continue;
    s_xfer.hung.erase(it);
    if (handle->type == USB_TYPE_INTERRUPT || !handle->cb || handle->type == USB_TYPE_CONTROL) break;
    ResultOf(handle)->status = OPENUSB_IO_CANCELLED;
    ResultOf(handle)->transferred_bytes = 0;
    lock.unlock();
    Complete(handle);
    return OPENUSB_SUCCESS;
  }
  s_xfer.aborted.push_back(handle);
  s_xfer.cv.notify_all();
  return OPENUSB_SUCCESS;
}

// What the tests read back: bytes an endpoint moved and its transfer count.
uint64_t openusb_sim_bytes(uint8_t endpoint) {
  std::lock_guard<std::mutex> guard(s_xfer.mutex);
  return s_xfer.offset[endpoint];
}

uint32_t openusb_sim_transfers(uint8_t endpoint) {
  std::lock_guard<std::mutex> guard(s_xfer.mutex);
  return s_xfer.count[endpoint];
}
// Plugs a device of the table in (event 0) or out (event 1) and reports it
// to the registered callback on a thread of the stand-in's own, as the real
// library's event thread does; returns once the callback has run.
int32_t openusb_sim_event(openusb_devid_t devid, int event) {
  openusb_event_callback_t callback;
  void* arg;
  std::set<openusb_dev_handle_t> handles = {devid};  // callers may pass the device id itself
  {
    std::lock_guard<std::mutex> guard(s_mutex);
    Device* dev = FindAny(devid);
    if (!dev || event < 0 || event > 1) return OPENUSB_BADARG;
    dev->absent = event == 1;
    callback = s_eventCallback[event];
    arg = s_eventArg[event];
    for (const auto& opened : s_handles)
      if (opened.second == devid) handles.insert(opened.first);
  }
  if (event == 1) {
    // Requests pending on the device fail as it goes; transfers waiting on
    // it end.
    std::lock_guard<std::mutex> guard(s_xfer.mutex);
    for (const auto* pending : {&s_xfer.queue, &s_xfer.parked})
      for (openusb_request_handle_t h : *pending)
        if (handles.count(h->dev)) s_xfer.orphaned.insert(h);
    for (openusb_request_handle_t h : s_xfer.waiting)
      if (handles.count(h->dev)) s_xfer.orphaned.insert(h);
    s_xfer.cv.notify_all();
  }
  if (callback) std::thread([&] { callback(1, devid, event, arg); }).join();
  return OPENUSB_SUCCESS;
}

// Holds requests unanswered (1) or lets the held ones go (0).
void openusb_sim_hold(int on) {
  {
    std::lock_guard<std::mutex> guard(s_xfer.mutex);
    s_xfer.hold = on != 0;
    if (!s_xfer.hold) {
      s_xfer.queue.insert(s_xfer.queue.begin(), s_xfer.parked.begin(), s_xfer.parked.end());
      s_xfer.parked.clear();
    }
  }
  s_xfer.cv.notify_all();
}

// 1 once at least `count` requests are held, 0 when that did not happen
// within `ms` milliseconds.
int32_t openusb_sim_wait_held(uint32_t count, uint32_t ms) {
  std::unique_lock<std::mutex> lock(s_xfer.mutex);
  return s_xfer.cv.wait_for(lock, std::chrono::milliseconds(ms),
                            [&] { return s_xfer.parked.size() + s_xfer.waiting.size() >= count; })
             ? 1
             : 0;
}

// Page requests answered since OpenUSB was started.
uint32_t openusb_sim_pages() {
  std::lock_guard<std::mutex> guard(s_xfer.mutex);
  return s_xfer.answered;
}

// Devices opened and not closed.
uint32_t openusb_sim_open_handles() {
  std::lock_guard<std::mutex> guard(s_mutex);
  return (uint32_t)s_handles.size();
}

int32_t openusb_wait(uint32_t, openusb_request_handle_t*, openusb_request_handle_t*) { return Unsupported(); }
int32_t openusb_poll(uint32_t, openusb_request_handle_t*, openusb_request_handle_t*) { return Unsupported(); }
int32_t openusb_start(openusb_request_handle_t) { return Unsupported(); }
int32_t openusb_stop(openusb_request_handle_t) { return Unsupported(); }

}  // extern "C"
