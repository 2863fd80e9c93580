// The resource directory reader over arbitrary file bytes: every operation
// that reads a directory is run on the file, none may read outside it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/os_cosresource.h"

namespace {

std::string s_folder;
std::string s_path;

void RemoveFuzzFile() {
  unlink(s_path.c_str());
  rmdir(s_folder.c_str());
}

// One private file in a private folder, rewritten for every input and
// removed at exit.
const std::string& FuzzFile() {
  if (s_path.empty()) {
    char folder[] = "/tmp/fuzzresourceXXXXXX";
    if (!mkdtemp(folder)) abort();
    s_folder = folder;
    s_path = s_folder + "/host.bin";
    atexit(RemoveFuzzFile);
  }
  return s_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  const std::string& path = FuzzFile();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const bool written = write(fd, a_data, a_size) == (ssize_t)a_size;
  close(fd);
  if (!written) return 0;
  COsResource resource;
  char name[64];
  for (EOSSTS sts = resource.FindFirst(path.c_str(), name, sizeof name); sts == OS_STS_SUCCESS;
       sts = resource.FindNext(name, sizeof name)) {
    COsResource one;
    if (one.Open(path.c_str(), name, OS_RESOURCETYPE_FILE) == OS_STS_SUCCESS) {
      const unsigned char* bytes = static_cast<const unsigned char*>(one.GetPointer());
      unsigned long sum = 0;
      for (unsigned long i = 0; i < one.GetSize(); ++i) sum += bytes[i];
      (void)sum;
    }
  }
  char buffer[256];
  unsigned long size = 0;
  resource.Update(path.c_str(), "LOOKUP", OS_RESOURCETYPE_FILE, sizeof buffer, buffer, 0, &size);
  return 0;
}
