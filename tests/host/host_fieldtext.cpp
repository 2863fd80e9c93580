// A host's element text too long for the field a command keeps it in,
// through the exported entry points alone: one table over every command
// that copies an element's text into a fixed field, each element with a
// text of its field's size less one (answered as before), of its field's
// size and of 1 MB.  A text that does not fit is refused with the
// command's own word and one error line naming the element, and nothing
// changes: not the settings, not the profile list nor its current profile,
// not a file of the profile folder.  It is never read as an absent element
// (a reset of every setting, the current profile deleted or saved over)
// nor as the element an earlier command gave.  The library is loaded with
// dlopen from a private installation laid out as "make demo" lays it out;
// every reply is read back by xmllint.  The platform services start once
// per process, so each model's table runs in a child process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;

// One element of one command.  The task holds '@' where the element's text
// goes; a task before it brings the driver into the command's state and a
// task after it (whatever it answers) leads back to the session.
struct Row {
  const char* szElement;   // the element's name, as the error line gives it
  const char* szBefore;    // a task sent first, or null
  const char* szTask;      // the task around the text
  unsigned long u32Field;  // the field's size, its terminator included
  const char* szFitting;   // the answer to a text of the field's size less one
  const char* szRefusal;   // the answer to a text that does not fit
  const char* szAfter;     // a task sent afterwards, or null
  // A refused setmany puts back every value it remembered, and the device
  // gets those of its values again; no other refusal reaches the device.
  bool blRestores = false;
};

// The host's session begin, and the one that comes back to the profile of
// the known state after a session end.
const char kSessionBegin[] = "<sessionbegin><language>en_usa</language></sessionbegin>";
const char kSessionBack[] =
    "<sessionbegin><language>en_usa</language><profileitem><value>keepme</value></profileitem></sessionbegin>";

const Row kRows[] = {
    // create: an id naming neither a window nor a profile, and the fields
    // create keeps without using them, are refused whatever their length.
    {"id", nullptr, "<create><id>@</id></create>", 255, "badvalue", "badvalue", nullptr},
    {"windowtag", nullptr, "<create><id>none</id><windowtag>@</windowtag></create>", 255, "badvalue", "badvalue",
     nullptr},
    {"cameratype", nullptr, "<create><id>window</id><cameratype>@</cameratype><imageformat>bw</imageformat></create>",
     64, "badvalue", "badvalue", nullptr},
    {"imageformat", nullptr,
     "<create><id>window</id><cameratype>side</cameratype><imageformat>@</imageformat></create>", 64, "badvalue",
     "badvalue", nullptr},
    {"link", nullptr, "<create><id>none</id><link>@</link></create>", 255, "badvalue", "badvalue", nullptr},
    {"override", nullptr, "<create><id>none</id><override>@</override></create>", 64, "badvalue", "badvalue", nullptr},
    {"text", nullptr, "<create><id>profile</id><profileitem><text>@</text></profileitem></create>", 1024, "badvalue",
     "badvalue", nullptr},
    {"graphicfilename", nullptr,
     "<create><id>profile</id><profileitem><text>keepme</text><graphicfilename>@</graphicfilename></profileitem>"
     "</create>",
     1024, "badvalue", "badvalue", nullptr},
    // destroy.
    {"id", nullptr, "<destroy><id>@</id></destroy>", 255, "badvalue", "badvalue", nullptr},
    {"windowtag", nullptr,
     "<destroy><id>window</id><windowtag>@</windowtag><windowtag>frontbitonal_00</windowtag></destroy>", 255,
     "badvalue", "badvalue", nullptr},
    {"windowtag", nullptr,
     "<destroy><id>window</id><windowtag>frontbitonal_00</windowtag><windowtag>@</windowtag></destroy>", 255,
     "badvalue", "badvalue", nullptr},
    {"text", nullptr, "<destroy><id>profile</id><text>@</text></destroy>", 1024, "badvalue", "badvalue", nullptr},
    // rename.
    {"id", nullptr, "<rename><id>@</id><profileitem><text>renamed</text></profileitem></rename>", 1024, "fail",
     "badvalue", nullptr},
    {"text", nullptr, "<rename><id>profile</id><profileitem><text>@</text></profileitem></rename>", 1024, "badvalue",
     "badvalue", nullptr},
    {"graphicfilename", nullptr,
     "<rename><id>profile</id><profileitem><text>keepme</text><graphicfilename>@</graphicfilename></profileitem>"
     "</rename>",
     1024, "badvalue", "badvalue", nullptr},
    // reset, get, set and setmany.
    {"id", nullptr, "<reset><id>@</id></reset>", 1024, "fail", "fail", nullptr},
    {"id", nullptr, "<get><id>@</id></get>", 1024, "fail", "fail", nullptr},
    {"id", nullptr, "<set><id>@</id><valuecurrent>5</valuecurrent></set>", 1024, "fail", "fail", nullptr},
    {"filename", nullptr,
     "<set><id>customoverride</id><datafile><filename>@</filename><datasize>10</datasize><dataoffset>0</dataoffset>"
     "</datafile></set>",
     1024, "fail", "fail", nullptr},
    {"id", nullptr, "<setmany><set><id>@</id><valuecurrent>5</valuecurrent></set></setmany>", 1024, "badvalue",
     "badvalue", nullptr, true},
    // diagnostics and firmware download.
    {"diagnostictype", "<diagnosticbegin/>", "<diagnosticrun><diagnostictype>@</diagnostictype></diagnosticrun>", 1024,
     "success", "fail", "<diagnosticend/>"},
    {"diagnosticvalue", "<diagnosticbegin/>",
     "<diagnosticrun><diagnostictype>none</diagnostictype><diagnosticvalue>@</diagnosticvalue></diagnosticrun>", 1024,
     "success", "fail", "<diagnosticend/>"},
    {"filename", nullptr,
     "<downloadbegin><datafile><filename>@</filename><datasize>10</datasize><dataoffset>0</dataoffset></datafile>"
     "</downloadbegin>",
     1024, "success", "fail", "<downloadend/>"},
    // The session begin: the lists of supported values and the profile,
    // which the last name given chooses.
    {"id", "<sessionend/>",
     "<sessionbegin><language>en_usa</language><profileitem><value>keepme</value></profileitem><setsupport><enum>"
     "<id>nosuchsetting</id><value>5</value></enum><enum><id>@</id><value>7</value></enum></setsupport></sessionbegin>",
     1013, "success", "fail", kSessionBack},
    {"value", "<sessionend/>",
     "<sessionbegin><language>en_usa</language><profileitem><value>@</value></profileitem><profileitem><value>keepme"
     "</value></profileitem></sessionbegin>",
     1024, "success", "fail", kSessionBack},
    // import and export.
    {"id", nullptr, "<import><id>@</id><filename>nosuchfile</filename></import>", 1024, "fail", "fail", nullptr},
    {"filename", nullptr, "<import><id>profilelist</id><filename>@</filename></import>", 1024, "badvalue", "fail",
     nullptr},
    {"id", nullptr, "<export><id>@</id></export>", 1024, "fail", "fail", nullptr},
    {"action", nullptr, "<export><id>none</id><action>@</action></export>", 128, "fail", "fail", nullptr},
    {"filename", nullptr, "<export><id>profilelist</id><filename>@</filename></export>", 1024, "fail", "fail", nullptr},
    {"text", nullptr, "<export><id>none</id><text>@</text></export>", 1024, "fail", "fail", nullptr},
    {"modeldir", nullptr, "<export><id>none</id><modeldir>@</modeldir></export>", 128, "fail", "fail", nullptr},
};

const size_t kMegabyte = 1 << 20;

// What the host can read of the settings and the profiles: the data file of
// every current setting, the profile list with its current profile, and
// every file of the profile folder by name with its content.
struct Snapshot {
  std::string strSettings;
  std::string strProfiles;
  std::map<std::string, std::string> files;
};

// The first line where two texts differ, "" when they are the same.
std::string FirstDifference(const std::string& a_before, const std::string& a_after) {
  if (a_before == a_after) return "";
  std::istringstream before(a_before), after(a_after);
  std::string lineBefore, lineAfter;
  for (int line = 1;; line++) {
    const bool more = (bool)std::getline(before, lineBefore);
    const bool moreAfter = (bool)std::getline(after, lineAfter);
    if (!more && !moreAfter) return "differ in their line ends";
    if (!more || !moreAfter || lineBefore != lineAfter)
      return "line " + std::to_string(line) + ": <" + (more ? lineBefore : "(end)") + "> became <" +
             (moreAfter ? lineAfter : "(end)") + ">";
  }
}

// The files of one snapshot that differ from another's, "" when none.
std::string FileDifferences(const std::map<std::string, std::string>& a_before,
                            const std::map<std::string, std::string>& a_after) {
  std::string differences;
  for (const auto& file : a_after) {
    auto before = a_before.find(file.first);
    if (before == a_before.end())
      differences += file.first + ": new\n";
    else if (before->second != file.second)
      differences += file.first + ": " + FirstDifference(before->second, file.second) + "\n";
  }
  for (const auto& file : a_before)
    if (!a_after.count(file.first)) differences += file.first + ": gone\n";
  return differences;
}

class Host : public hostroad::Host {
 public:
  using hostroad::Host::Host;

  // The session in the state every row starts from: contrast 10, and the
  // profile "keepme" created from it and current.
  void KnownState(const std::string& a_profileFolder) {
    m_profileFolder = a_profileFolder;
    const std::string begin = Driver(kSessionBegin);
    ASSERT_EQ("success", Status(begin)) << begin;
    ASSERT_EQ("success", Status(Driver("<set><id>contrast</id><valuecurrent>10</valuecurrent></set>")));
    const std::string create =
        Driver("<create><id>profile</id><profileitem><text>keepme</text></profileitem></create>");
    ASSERT_EQ("success", Status(create)) << create;
  }

  // The tasks the device received from the one numbered a_iFrom on, but
  // the lock and unlock of its resource around every task of the host.
  std::string DeviceWorkSince(int a_iFrom) {
    std::string work;
    for (int i = a_iFrom; i < Device().pfnTaskCount(); i++) {
      const std::string task = Device().pfnTask(i) ? Device().pfnTask(i) : "";
      if (task.find("<resourcelock>") == std::string::npos && task.find("<resourceunlock>") == std::string::npos)
        work += task;
    }
    return work;
  }

  // Also the host's following get: each reading is one, answered success.
  Snapshot Take() {
    Snapshot snapshot;
    const std::string settings = Driver("<get><id>profileall</id></get>");
    EXPECT_EQ("success", Status(settings)) << settings;
    const std::string file = Element(settings, "filename");
    EXPECT_NE("", file) << settings;
    // The file's header names the file itself, by the time it was written.
    const std::string text = file.empty() ? "" : testsupport::ReadFileText(file);
    const size_t body = text.find("</header>");
    EXPECT_NE(std::string::npos, body) << file << "\n" << text;
    if (body != std::string::npos) snapshot.strSettings = text.substr(body);
    const std::string list = Driver("<get><id>profilelist</id></get>");
    EXPECT_EQ("success", Status(list)) << list;
    snapshot.strProfiles = Element(list, "reportprofilelist");
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(m_profileFolder, error), end; !error && entry != end;
         entry.increment(error))
      if (entry->is_regular_file()) snapshot.files[entry->path().string()] = testsupport::ReadFileText(entry->path());
    EXPECT_FALSE(error) << m_profileFolder << ": " << error.message();
    return snapshot;
  }

 private:
  std::string m_profileFolder;
};

// The error lines of every log the run wrote that refuse an element text.
std::map<std::string, int> RefusalLines(const std::string& a_root) {
  std::string found;
  testsupport::RunProgram({"grep", "-rhoE", "[a-z]+ refused, its text of [0-9]+ bytes", a_root + "/var"}, &found);
  std::map<std::string, int> lines;
  std::istringstream text(found);
  for (std::string line; std::getline(text, line);) lines[line]++;
  return lines;
}

class HostFieldText : public ::testing::TestWithParam<const char*> {};

// Each row from the same known state, with three lengths of its text: the
// field's size less one is answered as before, the field's size and 1 MB
// are refused by the command's word; whatever the answer, nothing the host
// can read has changed, the device got no task of a refused one, and the
// host's next get answers success.
TEST_P(HostFieldText, ATextTooLongForItsFieldIsRefusedAndChangesNothing) {
  hostroad::RunInChild([&](const std::string& a_root) {
    // A file a command might name relative to the working folder lands in
    // the private one.
    ASSERT_EQ(0, chdir(a_root.c_str()));
    Host host(a_root, GetParam());
    std::string open;
    ASSERT_NO_FATAL_FAILURE(host.Start(&open));
    // The open names the caller's folder inside the profile folder, where
    // the user's profiles are written.
    const std::string callerFolder = Element(open, "profiledirectory");
    ASSERT_NE("", callerFolder) << open;
    ASSERT_NO_FATAL_FAILURE(host.KnownState(std::filesystem::path(callerFolder).parent_path().string()));
    const Snapshot known = host.Take();
    ASSERT_NE("", known.strSettings);
    ASSERT_NE(std::string::npos, known.strProfiles.find("keepme")) << known.strProfiles;
    ASSERT_FALSE(known.files.empty()) << "the profile keepme has no file";
    std::map<std::string, int> refusals;
    for (const Row& row : kRows) {
      for (const size_t length : {row.u32Field - 1, row.u32Field, kMegabyte}) {
        const bool fits = length < row.u32Field;
        std::string task = row.szTask;
        task.replace(task.find('@'), 1, std::string(length, 'q'));
        SCOPED_TRACE(std::string(row.szTask) + " with " + std::to_string(length) + " characters");
        if (row.szBefore) host.Driver(row.szBefore);
        const int tasks = host.Device().pfnTaskCount();
        const std::string reply = host.Driver(task);
        EXPECT_EQ(fits ? row.szFitting : row.szRefusal, Status(reply)) << reply;
        if (!fits) {
          if (!row.blRestores) {
            EXPECT_EQ("", host.DeviceWorkSince(tasks)) << "a refused task reached the device";
          }
          refusals[std::string(row.szElement) + " refused, its text of " + std::to_string(length) + " bytes"]++;
        }
        if (row.szAfter) host.Driver(row.szAfter);
        const Snapshot now = host.Take();
        EXPECT_EQ("", FirstDifference(known.strSettings, now.strSettings)) << "the settings changed";
        EXPECT_EQ(known.strProfiles, now.strProfiles) << "the profile list changed";
        EXPECT_EQ("", FileDifferences(known.files, now.files)) << "the profile folder changed";
      }
    }
    EXPECT_EQ(refusals, RefusalLines(a_root)) << "not one error line for each text refused";
    host.CheckReplies();
  });
}

INSTANTIATE_TEST_SUITE_P(Models, HostFieldText, ::testing::Values("simduplex", "simsimplex"),
                         [](const ::testing::TestParamInfo<const char*>& a_info) { return std::string(a_info.param); });

}  // namespace
