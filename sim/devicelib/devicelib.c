/* Stand-in for a per-model device-manager library, as far as device access
 * uses one: the transfers of a simulated device go to its export
 * SimulationCallback.  It answers every transfer with success and counts the
 * calls, remembering the request of the last one, so that a test can see the
 * hand-over happen. */
#include <stddef.h>

#define DEVICELIB_EXPORT __attribute__((visibility("default")))

static int s_calls;
static unsigned int s_lastRequest;

DEVICELIB_EXPORT int SimulationCallback(unsigned int request, unsigned long zero, void* command,
                                        unsigned long commandSize, void* data, unsigned long dataSize,
                                        unsigned long* returned, unsigned long value, void* completion,
                                        void* thread) {
  (void)zero; (void)command; (void)commandSize; (void)data; (void)value; (void)completion; (void)thread;
  s_calls++;
  s_lastRequest = request;
  if (returned) *returned = dataSize;
  return 0;
}

DEVICELIB_EXPORT int DeviceLibSimulationCalls(void) { return s_calls; }
DEVICELIB_EXPORT unsigned int DeviceLibLastRequest(void) { return s_lastRequest; }
