// Every writer of the profile files killed at every step its work reaches:
// a profile created, saved (with the shared values), renamed, destroyed,
// made with a graphic, a stamp graphic added, a package imported (folders
// exchanged, or renamed one after the other where they cannot be, or into
// no folder yet), a legacy INI profile converted in place (its old text
// linked beside it, or copied where links are refused), a package
// exported, and the data files a host reads.  The writer runs in a forked
// child killed by SIGKILL at the step; then a fresh child, the next start,
// loads the list by the library's own reading and checks that every file
// holds its old or its new content (an import's folder as a whole), that
// every profile file there is listed, that nothing the dead writer left
// beside them remains (a staging folder, a backup, a temporary, a data
// file), but in the host's own folder, and that the next write works.
// The steps are read from each work itself (killedwriter::StepsOf).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db/db_cdbnotify.h"
#include "db/db_dbstampfile.h"
#include "os/os_cosfile.h"
#include "tests/db/test_dbprofile_support.h"
#include "tests/support/checks_in_child.h"
#include "tests/support/killed_writer.h"

namespace {
namespace fs = std::filesystem;
using dbprofiletest::ProfileListTest;
using dbprofiletest::ProfileText;
using dbprofiletest::TableCell;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// What the areas the writers write hold: each file by its path below the
// test's folder with its bytes, each folder by its path and a '/'.
using Tree = std::map<std::string, std::string>;

// The areas: the user's profiles and what lies beside them, the log
// folder, and the host's own folder (packages, graphics it names).
const char* const kAreas[] = {"user", "logs", "host"};

const char kLegacyIni[] = "[Header]\nl_en_usa=Legacy\nid=7\ngroup=0\nreadonly=0\n";

// A profile a create names after the time: the time made one word, so
// that two runs of one create compare.
const std::regex kStampedName("[0-9]{17}\\.profile");

// One writer: what stands on the disk before it (made once), what its
// process did before on the list it loaded (in this process, so that each
// kill costs no more than the write itself), and its work, in a child;
// whether its folder changes as a whole; a step the file system refuses.
using ListWork = std::function<void(CDbProfileListImpl*)>;
struct Writer {
  const char* szName;
  std::function<void()> setUp;
  ListWork prepare;  // or null
  ListWork work;     // given no list when the work is a start of its own
  bool blStarts;
  bool blWhole;
  const char* szRefuse;
};

class KilledProfileWriters : public ProfileListTest {
 protected:
  void SetUp() override {
    ProfileListTest::SetUp();
    mkdir((m_dir / "host").c_str(), 0755);
    WithDictionary();
  }

  std::string Host(const std::string& a_name) { return m_dir / ("host/" + a_name); }
  std::string Package() { return Host("profiles.pkg"); }

  // The list a start makes: loaded over the folders, its choice made.
  std::unique_ptr<CDbProfileListImpl> Start() {
    auto list = std::make_unique<CDbProfileListImpl>(m_database.get(), 64);
    EXPECT_EQ(DB_STS_SUCCESS, list->Load(false));
    EXPECT_EQ(DB_STS_SUCCESS, list->SetCurrent(nullptr));
    return list;
  }

  void Change(EDBID a_edbid, int a_iValue) {
    CDbDatum* datum = TableCell(0, a_edbid, DB_BIN_MACHINE);
    DbProfileTakeLong(datum, a_iValue);
    m_database->NotifySet(DB_NOTIFY_PROFILES, datum);
  }

  // Two user profiles, one of them to change.
  void Profiles() {
    WriteFileText(m_user + "/keep.profile", ProfileText("Keep", "keep", ""));
    WriteFileText(m_user + "/mine.profile", ProfileText("Mine", "mine", ""));
  }

  // A package of IMP1, and KEEPME made after it was exported.
  void Exported() {
    WriteFileText(m_user + "/imp1.profile", ProfileText("IMP1", "imp1", ""));
    {
      CDbProfileListImpl list(m_database.get(), 64);
      ASSERT_EQ(DB_STS_SUCCESS, list.Load(false));
      ASSERT_EQ(DB_STS_SUCCESS, list.Export(Package().c_str(), nullptr, 0));
    }
    WriteFileText(m_user + "/keepme.profile", ProfileText("KEEPME", "keepme", ""));
  }

  void ChooseMine(CDbProfileListImpl* a_plist) { ASSERT_EQ(DB_STS_SUCCESS, a_plist->SetCurrent("Mine")); }

  std::vector<Writer> Writers() {
    const std::string graphic = Host("logo.png");
    const std::string stamp = Host("stamp.png");
    const std::string iniData = Host("legacy.ini");
    auto profiles = [&] { Profiles(); };
    auto exported = [&] { Exported(); };
    auto mine = [&](CDbProfileListImpl* a_plist) { ChooseMine(a_plist); };
    auto import = [&](CDbProfileListImpl* a_plist) {
      EXPECT_EQ(DB_STS_SUCCESS, a_plist->Import(Package().c_str(), false, nullptr));
    };
    return {
        {"create", profiles, nullptr,
         [](CDbProfileListImpl* a_plist) {
           EXPECT_EQ(DB_STS_SUCCESS, a_plist->Create("Fresh", nullptr, nullptr, false, false, true));
         },
         false, false, ""},
        {"save", profiles,
         [&](CDbProfileListImpl* a_plist) {
           ChooseMine(a_plist);
           Change(DB_ID_MULTIFEEDRESPONSE, DB_ID_MULTIFEEDRESPONSE_ENUM_ENDOFJOB);
         },
         [](CDbProfileListImpl* a_plist) { EXPECT_EQ(DB_STS_SUCCESS, a_plist->Save()); }, false, false, ""},
        {"shared values", profiles,
         [&](CDbProfileListImpl* a_plist) {
           ChooseMine(a_plist);
           CDbDatum* timeout = TableCell(0, DB_ID_TRANSPORTTIMEOUT, DB_BIN_MACHINE);
           Change(DB_ID_TRANSPORTTIMEOUT, m_database->RangeGetCurrentMin(timeout) + 1);
         },
         [](CDbProfileListImpl* a_plist) { EXPECT_EQ(DB_STS_SUCCESS, a_plist->Save()); }, false, false, ""},
        {"rename", profiles, mine,
         [](CDbProfileListImpl* a_plist) { EXPECT_EQ(DB_STS_SUCCESS, a_plist->Rename("Renamed", nullptr)); }, false,
         false, ""},
        {"destroy", profiles, mine,
         [](CDbProfileListImpl* a_plist) { EXPECT_EQ(DB_STS_SUCCESS, a_plist->Delete(nullptr)); }, false, false, ""},
        {"graphic",
         [=] {
           Profiles();
           WriteFileText(graphic, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'p'));
         },
         nullptr,
         [=](CDbProfileListImpl* a_plist) {
           EXPECT_EQ(DB_STS_SUCCESS, a_plist->Create("Pictured", graphic.c_str(), nullptr, false, false, true));
         },
         false, false, ""},
        {"stamp",
         [=] {
           Profiles();
           WriteFileText(stamp, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, 's'));
         },
         nullptr,
         [=](CDbProfileListImpl*) {
           char destination[DB_STAMP_PATH_SIZE];
           EXPECT_EQ(DB_STS_SUCCESS, DbStampFileCopy((m_user + "/stamps").c_str(), stamp.c_str(), destination));
         },
         false, false, ""},
        {"import", exported, nullptr, import, false, true, ""},
        {"import by two renames", exported, nullptr, import, false, true, "import: exchange"},
        {"first import",
         [&] {
           Exported();
           ASSERT_EQ(0, testsupport::RunProgram({"rm", "-rf", m_user}, nullptr));
         },
         nullptr,
         [&](CDbProfileListImpl* a_plist) {
           EXPECT_EQ(DB_STS_SUCCESS, a_plist->Import(Package().c_str(), true, nullptr));
         },
         false, true, ""},
        // The start converts it.
        {"legacy INI in place", [&] { WriteFileText(m_user + "/legacy.profile", kLegacyIni); }, nullptr,
         [&](CDbProfileListImpl*) { Start(); }, true, false, ""},
        // Where links are refused, the INI is copied whole beside it.
        {"legacy INI in place, links refused", [&] { WriteFileText(m_user + "/legacy.profile", kLegacyIni); },
         nullptr, [&](CDbProfileListImpl*) { Start(); }, true, false, "ini: link"},
        {"export",
         [&] {
           Profiles();
           WriteFileText(Package(), "an older package");
         },
         nullptr,
         [&](CDbProfileListImpl* a_plist) {
           EXPECT_EQ(DB_STS_SUCCESS, a_plist->Export(Package().c_str(), nullptr, 0));
         },
         false, false, ""},
        {"report data file", profiles, nullptr,
         [](CDbProfileListImpl* a_plist) { EXPECT_NE(nullptr, a_plist->ReportDataFile("profileall")); }, false, false,
         ""},
        {"group data file", profiles, nullptr,
         [](CDbProfileListImpl* a_plist) {
           char name[DB_PROFILE_PATH_SIZE] = "given";
           unsigned int bytes = 0;
           EXPECT_EQ(DB_STS_SUCCESS, a_plist->Save("profileall", name, sizeof name, &bytes));
         },
         false, false, ""},
        {"host's legacy INI data",
         [=] {
           Profiles();
           WriteFileText(iniData, kLegacyIni);
         },
         nullptr,
         [=](CDbProfileListImpl* a_plist) {
           a_plist->SetCurrent("profileall", iniData.c_str(), (unsigned int)sizeof kLegacyIni - 1);
         },
         false, false, ""},
    };
  }

  // The areas as they stand, a create's time-named profile under one word.
  Tree Read() {
    Tree tree;
    for (const char* area : kAreas) {
      std::error_code error;
      for (fs::recursive_directory_iterator it(m_dir / area, error), end; !error && it != end; it.increment(error)) {
        std::string path = it->path().string().substr(m_dir.path().size() + 1);
        if (it->is_directory()) {
          tree[path + "/"] = "";
          continue;
        }
        std::string text = ReadFileText(it->path().string());
        const std::string name = it->path().filename().string();
        if (std::regex_match(name, kStampedName)) {
          const std::string stem = name.substr(0, 17);
          for (size_t at; (at = text.find(stem)) != std::string::npos;) text.replace(at, stem.size(), "@TIME@");
          path.replace(path.size() - name.size(), 17, "@TIME@");
        }
        tree[path] = text;
      }
    }
    return tree;
  }

  // Empty areas, the user folder made.
  void Clean() {
    for (const char* area : kAreas) {
      std::error_code error;
      fs::remove_all(m_dir / area, error);
      fs::create_directories(m_dir / area, error);
    }
    mkdir(m_user.c_str(), 0755);
  }

  // The areas as they were made, kept aside and back in place.
  void Keep() {
    for (const char* area : kAreas) {
      std::error_code error;
      fs::remove_all(m_dir / ("kept/" + std::string(area)), error);
      fs::create_directories(m_dir / "kept", error);
      if (fs::exists(m_dir / area))
        fs::copy(m_dir / area, m_dir / ("kept/" + std::string(area)), fs::copy_options::recursive, error);
      ASSERT_FALSE(error) << error.message();
    }
  }
  void Restore() {
    for (const char* area : kAreas) {
      std::error_code error;
      fs::remove_all(m_dir / area, error);
      if (fs::exists(m_dir / ("kept/" + std::string(area))))
        fs::copy(m_dir / ("kept/" + std::string(area)), m_dir / area, fs::copy_options::recursive, error);
      ASSERT_FALSE(error) << error.message();
    }
  }

  // Runs the checks in a child, as a next start runs; false when one of
  // them failed there (its lines are printed there).
  bool InChild(const std::function<void()>& a_checks) { return testsupport::RunChecksInChild(a_checks) == 0; }

  // What the next start leaves, after the state that stands now.
  Tree Settled() {
    EXPECT_TRUE(InChild([&] { Start(); }));
    return Read();
  }

  // The host's own folder keeps what a killed export left there (at most
  // its one temporary): not ours to sweep.
  static void TakeHostTemporaries(Tree* a_ptree) {
    static const std::regex kTemporary("host/\\.tmp......");
    int found = 0;
    for (auto it = a_ptree->begin(); it != a_ptree->end();) {
      if (std::regex_match(it->first, kTemporary)) {
        found++;
        it = a_ptree->erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_LE(found, 1) << "temporaries in the host's folder";
  }

  static Tree Below(const Tree& a_tree, const std::string& a_prefix) {
    Tree below;
    for (const auto& entry : a_tree)
      if (entry.first.compare(0, a_prefix.size(), a_prefix) == 0) below.insert(entry);
    return below;
  }

  static std::string Shown(const Tree& a_tree, const std::string& a_name) {
    auto found = a_tree.find(a_name);
    if (found == a_tree.end()) return "(none)";
    return std::to_string(found->second.size()) + " bytes <" + found->second.substr(0, 60) + ">";
  }

  // Every entry holds its old or its new content, none being one; a
  // writer of a whole folder leaves the old folder or the new one.
  static void ExpectOldOrNew(Tree a_seen, const Tree& a_old, const Tree& a_new, bool a_blWhole) {
    TakeHostTemporaries(&a_seen);
    std::set<std::string> names;
    for (const Tree* tree : {static_cast<const Tree*>(&a_seen), &a_old, &a_new})
      for (const auto& entry : *tree) names.insert(entry.first);
    for (const std::string& name : names) {
      auto value = [&](const Tree& a_tree) {
        auto found = a_tree.find(name);
        return found == a_tree.end() ? std::string("\x01(none)") : found->second;
      };
      EXPECT_TRUE(value(a_seen) == value(a_old) || value(a_seen) == value(a_new))
          << name << ": " << Shown(a_seen, name) << ", old " << Shown(a_old, name) << ", new " << Shown(a_new, name);
    }
    if (a_blWhole) {
      const Tree folder = Below(a_seen, "user/profiles/");
      EXPECT_TRUE(folder == Below(a_old, "user/profiles/") || folder == Below(a_new, "user/profiles/"))
          << "the user folder is neither the old one nor the new one";
    }
  }

  // The steps that tell each road of the import and of the conversion was
  // the one taken.  A file system that cannot exchange two folders takes
  // the renames for the plain import too, which is said, not failed.
  static void ExpectReaches(const Writer& a_writer, const std::vector<std::string>& a_steps) {
    auto reached = [&](const char* a_szStep) {
      for (const std::string& step : a_steps)
        if (step == a_szStep) return true;
      return false;
    };
    const std::string name = a_writer.szName;
    if (name == "import" && !reached("import: exchanged")) {
      EXPECT_TRUE(reached("import: user folder to backup"));
      printf("this file system cannot exchange two folders: the import took its two renames\n");
    }
    if (name == "import by two renames") {
      EXPECT_TRUE(reached("import: user folder to backup"));
    }
    if (name.compare(0, 19, "legacy INI in place") == 0) {
      EXPECT_TRUE(reached("ini: kept beside"));
    }
    if (name == "legacy INI in place, links refused") {
      // The copy beside it, then the XML over the name: both replaced whole.
      EXPECT_EQ(2, std::count(a_steps.begin(), a_steps.end(), std::string("replace: renamed")));
    }
  }

  // The next start: the list loads, every profile file of the user folder
  // is in it, every entry is old or new, and the next write works.
  void NextStart(const Writer& a_writer, const Tree& a_old, const Tree& a_new) {
    const bool passed = InChild([&] {
      std::unique_ptr<CDbProfileListImpl> list = Start();
      ExpectOldOrNew(Read(), a_old, a_new, a_writer.blWhole);
      const std::string report = list->ReportProfileList();
      std::error_code error;
      for (fs::directory_iterator it(m_user, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".profile") continue;
        const std::string text = ReadFileText(it->path().string());
        std::smatch name;
        ASSERT_TRUE(std::regex_search(text, name, std::regex("<id><!\\[CDATA\\[([^\\]]*)\\]\\]></id>")))
            << it->path();
        EXPECT_NE(std::string::npos, report.find("<![CDATA[" + name[1].str() + "]]></value>"))
            << name[1] << " is not listed";
      }
      ASSERT_EQ(DB_STS_SUCCESS, list->Create("Next", nullptr, nullptr, false, false, true));
      EXPECT_NE(std::string::npos,
                ReadFileText(list->GetCurrentProfile()->GetFilename()).find("<id><![CDATA[Next]]></id>"));
    });
    EXPECT_TRUE(passed) << "the next start after " << a_writer.szName << " failed: see its lines above";
  }
};

TEST_F(KilledProfileWriters, EachWriterKilledAtEachStepLeavesOldOrNewAndTheNextStartPutsItRight) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.szName);
    Clean();
    ASSERT_NO_FATAL_FAILURE(writer.setUp());
    ASSERT_NO_FATAL_FAILURE(Keep());
    const Tree old = Settled();
    Restore();
    std::unique_ptr<CDbProfileListImpl> list;
    if (!writer.blStarts) list = Start();
    if (writer.prepare) {
      ASSERT_NO_FATAL_FAILURE(writer.prepare(list.get()));
    }
    auto work = [&] { writer.work(list.get()); };
    const std::vector<std::string> steps = killedwriter::StepsOf(work, writer.szRefuse);
    ASSERT_FALSE(steps.empty()) << "the work reached no step";
    ExpectReaches(writer, steps);
    const Tree fresh = Settled();
    for (const auto& arrival : killedwriter::Arrivals(steps)) {
      SCOPED_TRACE(arrival.first + " #" + std::to_string(arrival.second));
      Restore();
      ASSERT_EQ(killedwriter::Outcome::kKilledAtStep,
                killedwriter::RunKilledAt(arrival.first, arrival.second, work, writer.szRefuse));
      NextStart(writer, old, fresh);
    }
  }
}

// The data files a host reads stay held while the process that wrote them
// lives (the newest 16 of them): another process's start takes none of
// them but the oldest of 17, and all of them once that process has died.
TEST_F(KilledProfileWriters, AStartNeverTakesTheDataFilesOfALiveProcess) {
  Profiles();
  killedwriter::LiveHolder writer;
  ASSERT_TRUE(writer.Start([&] {
    std::unique_ptr<CDbProfileListImpl> list = Start();
    std::string written;
    for (int i = 0; i < 17; i++) {
      const char* report = list->ReportDataFile("profileall");
      std::smatch name;
      const std::string text = report ? report : "";
      if (!std::regex_search(text, name, std::regex("<filename>([^<]*)</filename>"))) _exit(1);
      written += name[1].str() + "\n";
    }
    killedwriter::LiveHolder::HoldOn(written);
  }));
  std::vector<std::string> files;
  {
    std::istringstream lines(writer.Said());
    for (std::string line; std::getline(lines, line);) files.push_back(line);
  }
  ASSERT_EQ(17u, files.size()) << "the writer made no data files";
  Settled();
  EXPECT_FALSE(FileExists(files[0])) << "the oldest, let go, stayed";
  for (size_t i = 1; i < files.size(); i++) EXPECT_TRUE(FileExists(files[i])) << "a live process's data file went";
  EXPECT_EQ(0, writer.Release());
  Settled();
  for (const std::string& file : files) EXPECT_FALSE(FileExists(file)) << "a dead process's data file stayed";
}

}  // namespace
