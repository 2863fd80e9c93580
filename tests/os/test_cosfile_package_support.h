// Shared by the package tests: a reader of the entries of a VSQPKG01 file
// written from the format alone, a writer of hand-made packages, and small
// trees of files to package.
#ifndef TEST_COSFILE_PACKAGE_SUPPORT_H
#define TEST_COSFILE_PACKAGE_SUPPORT_H

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/os/test_cosfile_support.h"

namespace packagetest {

struct RawEntry {
  std::string name;
  unsigned int type = 2;  // 1 folder, 2 file
  unsigned int access = 3;
  std::string data;       // the bytes after the entry header
  unsigned long long size = ~0ULL;  // the u64Size field; ~0 means data.size()
  unsigned long long offset = 0;
};

inline void PutLe(std::string* a_out, unsigned long long a_value, int a_bytes) {
  for (int i = 0; i < a_bytes; ++i) a_out->push_back((char)(a_value >> (8 * i)));
}

inline unsigned long long GetLe(const std::string& a_in, size_t a_at, int a_bytes) {
  unsigned long long value = 0;
  for (int i = a_bytes - 1; i >= 0; --i) value = (value << 8) | (unsigned char)a_in[a_at + i];
  return value;
}

inline std::string PackageHeader(unsigned long long a_total = 0) {
  std::string out = "VSQPKG01";
  PutLe(&out, 24, 4);
  PutLe(&out, 304, 4);
  PutLe(&out, a_total, 8);
  return out;
}

inline std::string EncodeEntry(const RawEntry& a_entry) {
  std::string out;
  PutLe(&out, a_entry.size == ~0ULL ? a_entry.data.size() : a_entry.size, 8);
  std::string name = a_entry.name;
  name.resize(256, '\0');
  out += name;
  PutLe(&out, a_entry.type, 4);
  PutLe(&out, a_entry.access, 4);
  // 2026/12/14 (Monday) 10:20:30.000, both times.
  for (int t = 0; t < 2; ++t)
    for (unsigned v : {2026u, 12u, 1u, 14u, 10u, 20u, 30u, 0u}) PutLe(&out, v, 2);
  return out + a_entry.data;
}

inline std::string MakePackage(const std::vector<RawEntry>& a_entries) {
  std::string out = PackageHeader();
  for (const RawEntry& e : a_entries) out += EncodeEntry(e);
  return out;
}

// The split stream of a one-byte file.
inline std::string TinySplit(char a_byte) {
  std::string out = "VSQSPL01";
  PutLe(&out, 28, 4);
  PutLe(&out, 4, 4);
  PutLe(&out, 1, 8);
  PutLe(&out, 0, 4);
  PutLe(&out, 1, 4);
  return out + a_byte;
}

inline std::vector<RawEntry> ReadEntries(const std::string& a_path) {
  std::string data = testsupport::ReadFileText(a_path);
  std::vector<RawEntry> entries;
  if (data.size() < 24 || data.compare(0, 8, "VSQPKG01") != 0) return entries;
  size_t pos = GetLe(data, 8, 4);
  while (pos + 304 <= data.size()) {
    RawEntry e;
    e.offset = pos;
    e.size = GetLe(data, pos, 8);
    e.name = std::string(data.c_str() + pos + 8);
    e.type = (unsigned)GetLe(data, pos + 264, 4);
    e.access = (unsigned)GetLe(data, pos + 268, 4);
    e.data = data.substr(pos + 304, e.size);
    entries.push_back(e);
    pos += 304 + e.size;
  }
  return entries;
}

inline std::vector<std::string> Names(const std::vector<RawEntry>& a_entries) {
  std::vector<std::string> names;
  for (const RawEntry& e : a_entries) names.push_back(e.name);
  return names;
}

inline void MakeDir(const std::string& a_path) { ASSERT_EQ(0, mkdir(a_path.c_str(), 0755)) << a_path; }

// The file-test services with a log folder of the test's own, where the
// package code keeps its copies, proxies and dump.
class PackageFixture : public cosfiletest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    m_logs = Path("logs");
    MakeDir(m_logs);
    SetIdentity(OS_CFGTAG_LOGDIRECTORY, m_logs);
  }
  std::string m_logs;
};

}  // namespace packagetest

#endif
