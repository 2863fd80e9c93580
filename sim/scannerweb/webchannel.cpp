// Runs the library's event channel with one network scanner, as the scanner
// service does, until the scanner reports a button press:
//
//   webchannel FOLDER USER [SECONDS]
//
// FOLDER holds the channel's "pnp.list" (the scanner's record, its address
// as "127.0.0.1:<port>"), its "test.buttons" and, afterwards, its
// "test.events".  The program starts the platform services as the scanner
// service would (set VSQ_QUORTSTASVSSCANNERSERVICE=1 so that a press starts
// its button's program), tells the channel USER is logged in, starts it,
// waits until the events record names a program (at most SECONDS, default
// 30), stops it and prints the record.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_cosusbhttp.h"
#include "os/os_services.h"

namespace {

const char kArguments[] =
    "<arguments><uniquename>webchannel</uniquename><entity>utility</entity><loglevel>1</loglevel></arguments>";

std::string ReadAll(const std::string& a_path) {
  std::string text;
  FILE* file = fopen(a_path.c_str(), "re");
  if (!file) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  fclose(file);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: webchannel FOLDER USER [SECONDS]\n");
    return 2;
  }
  std::string folder = argv[1];
  int seconds = argc > 3 ? atoi(argv[3]) : 30;
  OsServicesStart(kArguments);
  int status = 1;
  {
    COsUsbHttp channel(0xFFFFFFFFu, folder.c_str(), nullptr, true, nullptr, 0);
    channel.MonitorUserChanged("true", "1", argv[2]);
    if (channel.MonitorStart(nullptr)) {
      std::string events = folder + "/test.events";
      for (int waited = 0; waited < seconds * 10; ++waited) {
        if (ReadAll(events).find("\"program\"") != std::string::npos) break;
        usleep(100000);
      }
      channel.MonitorStop(true);
      std::string record = ReadAll(events);
      printf("%s\n", record.empty() ? "(no events record)" : record.c_str());
      status = record.find("\"program\"") != std::string::npos ? 0 : 1;
    }
  }
  OsServicesStop();
  return status;
}
