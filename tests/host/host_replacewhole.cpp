// The files DataEntry writes whole, as a utility drives it through the
// exported entry points alone (the library loaded with dlopen from a
// private installation, a data session opened): every road that writes a
// file whole, over every kind of thing that may stand at its name.  A
// regular file keeps its permission bits (never a setuid bit); a link or
// nothing gives a new file 0644 within the umask; a name of 250
// characters, which the folder takes, is taken; no temporary file is left
// in the folder.  A history command that answers nodata writes nothing, and
// a forceset whose file cannot be written answers fail.  Each road runs in
// a child process of its own (the platform services start once per
// process); every reply is read back by xmllint.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/replaced_file.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;
using testsupport::ReadFileText;
using testsupport::RunProgram;

const char kModel[] = "simduplex";
const char kOpen[] = "<interfaceopen><callername>tool</callername></interfaceopen>";
const char kAccumulate[] =
    "<setaccumulators><serialnumber>REAL1</serialnumber><accumulators><multifeedcount>7</multifeedcount>"
    "</accumulators></setaccumulators>";

class DataHost : public hostroad::Host {
 public:
  explicit DataHost(const std::string& a_root) : hostroad::Host(a_root, kModel, Options()) {}

  static hostroad::HostOptions Options() {
    hostroad::HostOptions options;
    options.blComponent = false;
    options.blDataEntry = true;
    return options;
  }

  // Installed, loaded, a data session open and the device REAL1 holding
  // its counts.
  void Begin() {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_EQ("success", Status(Data(kOpen)));
    const std::string real = Data(kAccumulate);
    ASSERT_EQ("success", Status(real)) << real;
  }
};

std::string ModelData(const std::string& a_root) { return a_root + "/var/velmora/" + kModel; }

// The error lines (error and programming error) of every log of the run.
int ErrorLines(const std::string& a_root) {
  return hostroad::LogLinesFound(a_root, {"-E", " T[0-9]+ S[0-9]+ V[EA] "});
}

// How many lines of the logs hold the text.
int LinesLogged(const std::string& a_root, const std::string& a_text) {
  return hostroad::LogLinesFound(a_root, {"-F", "--", a_text});
}

std::string WithPath(std::string a_task, const std::string& a_path) {
  return a_task.replace(a_task.find('@'), 1, a_path);
}

// ---------------------------------------------------------------------------
// Roads whose file the host names: each case in a folder of its own.

struct NamedRoad {
  const char* szLabel;
  const char* szTask;  // '@' stands for the file's path
  const char* szHolds;
};

const NamedRoad kNamedRoads[] = {
    {"devicelist", "<export><id>devicelist</id><filename>@</filename></export>", "<devicelist>"},
    {"profilelist", "<export><id>profilelist</id><filename>@</filename></export>", "<packagelist>"},
    {"rulog", "<export><id>rulog</id><modeldir>simduplex</modeldir><filename>@</filename></export>", "VSQPKG01"},
};

class HostReplaceWholeNamed : public ::testing::TestWithParam<NamedRoad> {};

TEST_P(HostReplaceWholeNamed, TheFileKeepsItsBitsAndEveryNameIsTaken) {
  const NamedRoad& road = GetParam();
  hostroad::RunInChild([&](const std::string& a_root) {
    DataHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Begin());
    for (const replacedfile::Case& c : replacedfile::kCases) {
      SCOPED_TRACE(std::string(road.szLabel) + " over " + c.szLabel);
      const std::string folder = a_root + "/out" + std::to_string((int)c.before);
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
      const std::string name = replacedfile::NameFor(c, "out.xml");
      ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(folder, name, c));
      const auto before = replacedfile::Entries(folder);
      const std::string reply = host.Data(WithPath(road.szTask, folder + "/" + name));
      EXPECT_EQ("success", Status(reply)) << reply;
      replacedfile::ExpectReplaced(folder, name, c, road.szHolds, before);
    }
    host.CheckReplies();
  });
}

INSTANTIATE_TEST_SUITE_P(Roads, HostReplaceWholeNamed, ::testing::ValuesIn(kNamedRoads),
                         [](const ::testing::TestParamInfo<NamedRoad>& a_info) {
                           return std::string(a_info.param.szLabel);
                         });

// ---------------------------------------------------------------------------
// Roads whose file has a fixed name in the layout: the device's counts and
// a component's const.ini.  The configuration layer rewrites the file a
// link leads to (a const.ini linked elsewhere is the one meant), so its
// road meets no link here.

struct FixedRoad {
  const char* szLabel;
  const char* szTask;
  const char* szFolder;  // below the model's data folder
  const char* szName;
  const char* szHolds;
  bool blLinks;
};

const FixedRoad kFixedRoads[] = {
    {"accumulators", kAccumulate, "/data/REAL1", "accumulators.xml", "<multifeedcount>", true},
    {"constini", "<forceset><dll>twain</dll><section>s</section><tag>t</tag><text>1</text></forceset>", "/twain",
     "const.ini", "t=1", false},
};

class HostReplaceWholeFixed : public ::testing::TestWithParam<FixedRoad> {};

TEST_P(HostReplaceWholeFixed, TheFileKeepsItsBits) {
  const FixedRoad& road = GetParam();
  hostroad::RunInChild([&](const std::string& a_root) {
    DataHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Begin());
    const std::string folder = ModelData(a_root) + road.szFolder;
    // The road written once, so that whatever it makes beside its file
    // (locks) stands there before the cases.
    ASSERT_EQ("success", Status(host.Data(road.szTask)));
    for (const replacedfile::Case& c : replacedfile::FixedNameCases()) {
      if (!road.blLinks && c.before == replacedfile::Before::Link) continue;
      SCOPED_TRACE(std::string(road.szLabel) + " over " + c.szLabel);
      ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(folder, road.szName, c));
      const auto before = replacedfile::Entries(folder);
      const std::string reply = host.Data(road.szTask);
      EXPECT_EQ("success", Status(reply)) << reply;
      replacedfile::ExpectReplaced(folder, road.szName, c, road.szHolds, before);
    }
    host.CheckReplies();
  });
}

INSTANTIATE_TEST_SUITE_P(Roads, HostReplaceWholeFixed, ::testing::ValuesIn(kFixedRoads),
                         [](const ::testing::TestParamInfo<FixedRoad>& a_info) {
                           return std::string(a_info.param.szLabel);
                         });

// ---------------------------------------------------------------------------
// The multifeed sound a host chooses from the installed sounds is copied
// into the user's sounds folder through DriverEntry, over whatever stands
// at its name there.  Each case names a sound of its own, so that each set
// is a change.  The setting holds at most 255 characters, so its path has
// no room for the 250-character name, which the copy's own test takes.

TEST(HostReplaceWholeSound, TheCopyOfAChosenSoundKeepsTheReplacedFilesBits) {
  hostroad::RunInChild([&](const std::string& a_root) {
    hostroad::Host host(a_root, kModel);
    ASSERT_NO_FATAL_FAILURE(host.Start());
    ASSERT_EQ("success", Status(host.Driver(hostroad::kSessionBegin)));
    for (const char* set : {"<set><id>multifeeduddssensitivity</id><valuecurrent>medium</valuecurrent></set>",
                            "<set><id>multifeedsoundenabled</id><valuecurrent>true</valuecurrent></set>"})
      ASSERT_EQ("success", Status(host.Driver(set))) << set;
    const std::string installed = a_root + "/opt/velmora/" + kModel + "/lib/profiles/sounds";
    const std::string user = ModelData(a_root) + "/profiles/sounds";
    ASSERT_EQ(0, RunProgram({"mkdir", "-p", installed, user}, nullptr));
    for (const replacedfile::Case& c : replacedfile::FixedNameCases()) {
      SCOPED_TRACE(c.szLabel);
      const std::string name = "ding" + std::to_string((int)c.before) + ".wav";
      const std::string wave = std::string("RIFF\x10\0\0\0WAVEfmt ", 16) + c.szLabel;
      testsupport::WriteFileText(installed + "/" + name, wave);
      ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(user, name, c));
      const auto before = replacedfile::Entries(user);
      const std::string reply =
          host.Driver("<set><id>multifeedsound</id><valuecurrent>" + installed + "/" + name + "</valuecurrent></set>");
      EXPECT_EQ("success", Status(reply)) << reply;
      EXPECT_EQ(user + "/" + name, Element(host.Driver("<get><id>multifeedsound</id></get>"), "valuecurrent"));
      replacedfile::ExpectReplaced(user, name, c, wave, before);
    }
    host.CheckReplies();
  });
}

// ---------------------------------------------------------------------------
// A device without history: manageget answers nodata and leaves whatever
// stands at the name as it was.

TEST(HostReplaceWholeNodata, AHistoryThatAnswersNodataWritesNothing) {
  hostroad::RunInChild([&](const std::string& a_root) {
    DataHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Begin());
    for (const replacedfile::Case& c : replacedfile::kCases) {
      SCOPED_TRACE(c.szLabel);
      const std::string folder = a_root + "/out" + std::to_string((int)c.before);
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
      const std::string name = replacedfile::NameFor(c, "h.xml");
      ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(folder, name, c));
      const auto before = replacedfile::Entries(folder);
      const std::string reply = host.Data(
          "<manageget><id>historyforserialnumber</id><serialnumber>REAL1</serialnumber><filename>" + folder + "/" +
          name + "</filename></manageget>");
      EXPECT_EQ("nodata", Status(reply)) << reply;
      replacedfile::ExpectUnchanged(folder, name, c, before);
    }
    host.CheckReplies();
  });
}

// ---------------------------------------------------------------------------
// forceset answers what its write gave.  A folder where its const.ini
// should be makes the write fail for certain.

const char kForceTwain[] = "<forceset><dll>twain</dll><section>s</section><tag>t</tag><text>1</text></forceset>";

TEST(HostForceset, AWriteThatFailsAnswersFailWithOneErrorLine) {
  hostroad::RunInChild([&](const std::string& a_root) {
    DataHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Begin());
    const std::string folder = ModelData(a_root) + "/twain";
    ASSERT_EQ(0, RunProgram({"mkdir", "-p", folder + "/const.ini"}, nullptr));
    const int errors = ErrorLines(a_root);
    const std::string reply = host.Data(kForceTwain);
    EXPECT_EQ("fail", Status(reply)) << reply;
    EXPECT_EQ(errors + 1, ErrorLines(a_root)) << "error lines of the failed forceset";
    EXPECT_EQ(1, LinesLogged(a_root, "cannot write const.ini...<")) << "its error line";
    // Once the way is clear the same task is written and answered success.
    ASSERT_EQ(0, rmdir((folder + "/const.ini").c_str()));
    EXPECT_EQ("success", Status(host.Data(kForceTwain)));
    EXPECT_NE(std::string::npos, ReadFileText(folder + "/const.ini").find("t=1"));
    host.CheckReplies();
  });
}

// A component the driver does not know is written nowhere, and answered
// fail.
TEST(HostForceset, AnUnknownComponentAnswersFail) {
  hostroad::RunInChild([&](const std::string& a_root) {
    DataHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Begin());
    const std::string reply =
        host.Data("<forceset><dll>nosuch</dll><section>s</section><tag>t</tag><text>1</text></forceset>");
    EXPECT_EQ("fail", Status(reply)) << reply;
    EXPECT_EQ(1, LinesLogged(a_root, "not a known component...<nosuch>"));
    struct stat st;
    EXPECT_NE(0, lstat((ModelData(a_root) + "/nosuch").c_str(), &st)) << "a folder was made for it";
    host.CheckReplies();
  });
}

// The force entries of an open are written in their order: the first that
// fails answers fail, and those before it stay written.
TEST(HostForceset, EntriesBeforeTheFailingOneStayWritten) {
  hostroad::RunInChild([&](const std::string& a_root) {
    DataHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Begin());
    ASSERT_EQ(0, RunProgram({"mkdir", "-p", ModelData(a_root) + "/wia/const.ini"}, nullptr));
    const std::string reply = host.Data(
        "<interfaceopen><callername>tool</callername><debug><logging>off</logging>"
        "<force><dll>twain</dll><section>s</section><tag>first</tag><text>1</text></force>"
        "<force><dll>wia</dll><section>s</section><tag>second</tag><text>2</text></force>"
        "</debug></interfaceopen>");
    EXPECT_EQ("fail", Status(reply)) << reply;
    EXPECT_NE(std::string::npos, ReadFileText(ModelData(a_root) + "/twain/const.ini").find("first=1"));
    host.CheckReplies();
  });
}

}  // namespace
