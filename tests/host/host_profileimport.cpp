// A profile import killed between its two renames (where the file system
// cannot exchange two folders), through the exported entry points alone.
// A host makes IMP1, exports its profiles, makes KEEPME; the state such an
// import leaves when it dies is laid on the disk (the user profile folder
// gone, or made again empty by a save with its graphics folder, the
// profiles under the backup name, the unpacked package under the staging
// name); a fresh host opens, begins its session, lists every profile it had
// and nothing of the dead import stays beside the folder; its next import
// keeps what its package says.  The library is loaded with dlopen from a
// private installation; each host runs in a process of its own (the
// platform services start once per process); every reply is read back by
// xmllint.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using hostroad::Status;

const char kModel[] = "simduplex";

// The user profile folder: where the profiles the host made are.
std::string UserFolder(const std::string& a_root) {
  return a_root + "/var/velmora/" + kModel + "/profiles";
}

bool Lists(const std::string& a_list, const char* a_szName) {
  return a_list.find(std::string("<value><![CDATA[") + a_szName + "]]></value>") != std::string::npos;
}

// A host of the installation laid out before, in this process.
class Host : public hostroad::Host {
 public:
  explicit Host(const std::string& a_root) : hostroad::Host(a_root, kModel) {}
  void Reopen() {
    setenv("VSQ_SHGETFOLDERPATH", Root().c_str(), 1);
    setenv("VSQ_OVERRIDEINI", (Root() + "/override.ini").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(Open());
  }
  std::string Expect(const std::string& a_task) {
    const std::string reply = Driver(a_task);
    EXPECT_EQ("success", Status(reply)) << a_task << "\n" << reply;
    return reply;
  }
  std::string List() { return Expect("<get><id>profilelist</id></get>"); }
};

TEST(HostProfileImport, AStartAfterAnImportKilledBetweenItsRenamesListsEveryProfile) {
  for (bool remade : {false, true}) {
    SCOPED_TRACE(remade ? "the user folder made again empty" : "no user folder");
    testsupport::TempDir dir;
    const std::string root = dir.path();
    const std::string package = root + "/imp1.pkg";
    hostroad::RunInChildAt(root, [&](const std::string&) {
      Host host(root);
      ASSERT_NO_FATAL_FAILURE(host.Start());
      host.Expect(hostroad::kSessionBegin);
      host.Expect("<create><id>profile</id><profileitem><text>IMP1</text></profileitem></create>");
      host.Expect("<export><id>profilelist</id><filename>" + package + "</filename></export>");
      host.Expect("<create><id>profile</id><profileitem><text>KEEPME</text></profileitem></create>");
      const std::string list = host.List();
      ASSERT_TRUE(Lists(list, "IMP1") && Lists(list, "KEEPME")) << list;
      host.CheckReplies();
    });
    // What the import left when it died after its first rename.
    const std::string user = UserFolder(root);
    ASSERT_TRUE(fs::is_directory(user));
    fs::rename(user, user + ".backup");
    fs::copy(user + ".backup", user + ".import", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(user + ".import"))
      if (testsupport::ReadFileText(entry.path().string()).find("KEEPME") != std::string::npos) fs::remove(entry);
    testsupport::WriteFileText(user + ".lock", "1");
    if (remade) fs::create_directories(user + "/graphics");
    hostroad::RunInChildAt(root, [&](const std::string&) {
      Host host(root);
      ASSERT_NO_FATAL_FAILURE(host.Reopen());
      host.Expect(hostroad::kSessionBegin);
      const std::string list = host.List();
      EXPECT_TRUE(Lists(list, "IMP1") && Lists(list, "KEEPME")) << list;
      for (const char* beside : {".backup", ".import"}) EXPECT_FALSE(fs::exists(user + beside)) << beside;
      const std::string again = root + "/again.pkg";
      host.Expect("<export><id>profilelist</id><filename>" + again + "</filename></export>");
      host.Expect("<import><id>profilelist</id><filename>" + again + "</filename></import>");
      const std::string imported = host.List();
      EXPECT_TRUE(Lists(imported, "IMP1") && Lists(imported, "KEEPME")) << imported;
      host.Expect("<import><id>profilelist</id><filename>" + package + "</filename></import>");
      const std::string original = host.List();
      EXPECT_TRUE(Lists(original, "IMP1") && !Lists(original, "KEEPME")) << original;
      host.CheckReplies();
    });
  }
}

}  // namespace
