// The log collector's <checkfiles> reply names every program of the list,
// whatever their number and the bytes of their names, in one document
// xmllint reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drv/drv_checkfilesreply.h"
#include "os/os_cosfile.h"
#include "tests/support/support.h"

namespace {

TEST(CheckFilesReply, EveryProgramOfAFullListIsNamedInOneDocument) {
  const struct {
    const char* szName;
    std::string text;
    unsigned int u32Programs;
  } rows[] = {
      {"plain", std::string(511, 'p'), OS_FILESINUSE_ENTRIES - 1},
      {"every character split or replaced", [] {
         std::string text;
         while (text.size() + 5 <= 511) text += std::string("]]>\x01\xff", 5);
         return text;
       }(), OS_FILESINUSE_ENTRIES - 1},
      {"one program, bytes XML does not take", std::string("scan\x01" "app\xff" "]]>"), 1},
  };
  testsupport::TempDir dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szName);
    // At most the longest list the query makes: one entry short of its
    // block, an entry of pid 0 ending it.
    std::vector<OsFileAndProcess> list(row.u32Programs + 1);
    for (unsigned int i = 0; i < row.u32Programs; i++) {
      OsFileAndProcess& entry = list[i];
      memset(&entry, 0, sizeof entry);
      memcpy(entry.szCommand, row.text.data(), row.text.size());
      memcpy(entry.szDisplay, row.text.data(), row.text.size());
      entry.u64Pid = 1000 + i;
    }
    memset(&list.back(), 0, sizeof list.back());
    const std::string reply = DrvCheckFilesReply(list.data());
    const std::string path = dir / "checkfiles.xml";
    testsupport::WriteFileText(path, reply);
    std::string output;
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", path}, &output)) << output;
    EXPECT_NE(std::string::npos, reply.find("<status>success</status>"));
    EXPECT_EQ(row.u32Programs, testsupport::CountOf(reply, "<inuse>"));
    EXPECT_NE(std::string::npos, reply.find("<pid>" + std::to_string(999 + row.u32Programs) + "</pid>"));
  }
}

}  // namespace
