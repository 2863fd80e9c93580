// A profile's graphic through the exported entry points alone: a create or
// a rename without a graphic of its own takes no file that an earlier
// command named.  After a failed and a good export, an import, a create and
// a rename that named a graphic, and a get, a create of a new name answers
// success and the new profile has no graphic; a rename keeps the renamed
// profile's graphic; the graphics folder holds the graphics named and no
// package.  A rename that names an empty graphic takes the graphic away.  The library is loaded with dlopen from a private installation
// laid out as "make demo" lays it out; every reply is read back by xmllint.
// Each model runs in a child process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;

// A command sent before the create and before the rename, after a task
// that makes ready for it when one is given.  '@' stands for the test's
// folder, '#' for a number of its own at each sending.
struct Row {
  const char* szWhat;
  const char* szTask;
  const char* szAnswer;
  const char* szFirst = nullptr;
};

const Row kRows[] = {
    {"a failed export", "<export><id>profilelist</id><filename>/nonexistent/d/y.pkg</filename></export>", "fail"},
    {"a good export", "<export><id>profilelist</id><filename>@/out#.pkg</filename></export>", "success"},
    {"an import", "<import><id>profilelist</id><filename>@/saved.pkg</filename></import>", "success"},
    {"a create with a graphic",
     "<create><id>profile</id><profileitem><text>drawn#</text><graphicfilename>@/other.png</graphicfilename>"
     "</profileitem></create>",
     "success"},
    // Of a profile of its own, made current first.
    {"a rename with a graphic",
     "<rename><id>profile</id><profileitem><text>redrawn#</text><graphicfilename>@/other.png</graphicfilename>"
     "</profileitem></rename>",
     "success", "<create><id>profile</id><profileitem><text>spare#</text></profileitem></create>"},
};

// The graphics named in the table: the only files the graphics folder may
// hold.
const std::set<std::string> kGraphics = {"logo.png", "other.png"};

class Host : public hostroad::Host {
 public:
  using hostroad::Host::Host;

  // The row's task, after the one that makes ready for it.
  std::string Before(const Row& a_row) {
    if (a_row.szFirst) {
      const std::string first = Send(a_row.szFirst);
      EXPECT_EQ("success", Status(first)) << first;
    }
    return Send(a_row.szTask);
  }

  std::string Send(const char* a_szTask) {
    std::string task = a_szTask;
    for (size_t at; (at = task.find('@')) != std::string::npos;) task.replace(at, 1, Root());
    for (size_t at; (at = task.find('#')) != std::string::npos;) task.replace(at, 1, std::to_string(++m_iNumber));
    return Driver(task);
  }

  // The graphic of every profile of the list, by its name.
  std::map<std::string, std::string> Graphics() {
    const std::string list = Driver("<get><id>profilelist</id></get>");
    EXPECT_EQ("success", Status(list)) << list;
    static const std::regex kItem(
        "<profileitem>[\\s\\S]*?<value><!\\[CDATA\\[([\\s\\S]*?)\\]\\]></value>[\\s\\S]*?"
        "<graphicfilename><!\\[CDATA\\[([\\s\\S]*?)\\]\\]></graphicfilename>[\\s\\S]*?</profileitem>");
    std::map<std::string, std::string> graphics;
    for (std::sregex_iterator it(list.begin(), list.end(), kItem), end; it != end; ++it)
      graphics[(*it)[1].str()] = (*it)[2].str();
    EXPECT_FALSE(graphics.empty()) << list;
    return graphics;
  }

  // A new profile made from the current one, without a graphic of its own.
  void CreateWithoutGraphic() {
    const std::string name = "fresh" + std::to_string(++m_iNumber);
    const std::string create =
        Driver("<create><id>profile</id><profileitem><text>" + name + "</text></profileitem></create>");
    EXPECT_EQ("success", Status(create)) << create;
    const std::map<std::string, std::string> graphics = Graphics();
    ASSERT_EQ(1u, graphics.count(name)) << "the profile was not made";
    EXPECT_EQ("", graphics.at(name)) << "the new profile took a graphic";
  }

  // The profile "pictured" renamed without a graphic of its own, and back:
  // both times it keeps its graphic.
  void RenameWithoutGraphic() {
    const std::string chosen =
        Driver("<set><id>profile</id><profileitem><value>pictured</value></profileitem></set>");
    ASSERT_EQ("success", Status(chosen)) << chosen;
    const std::string graphic = Graphics()["pictured"];
    ASSERT_NE("", graphic) << "the profile has no graphic to keep";
    const std::string renamed = "pictured" + std::to_string(++m_iNumber);
    for (const std::string& name : {renamed, std::string("pictured")}) {
      const std::string rename =
          Driver("<rename><id>profile</id><profileitem><text>" + name + "</text></profileitem></rename>");
      EXPECT_EQ("success", Status(rename)) << rename;
      const std::map<std::string, std::string> graphics = Graphics();
      ASSERT_EQ(1u, graphics.count(name)) << "the profile was not renamed " << name;
      EXPECT_EQ(graphic, graphics.at(name)) << "the renamed profile's graphic changed";
    }
  }

 private:
  int m_iNumber = 0;
};

// The files of a folder, by name.
std::set<std::string> FilesOf(const std::string& a_folder) {
  std::set<std::string> files;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(a_folder, error), end; !error && entry != end; entry.increment(error))
    files.insert(entry->path().filename().string());
  return files;
}

class HostProfileGraphic : public ::testing::TestWithParam<const char*> {};

TEST_P(HostProfileGraphic, ACreateOrRenameWithoutAGraphicTakesNoFileAnEarlierCommandNamed) {
  hostroad::RunInChild([&](const std::string& a_root) {
    ASSERT_EQ(0, chdir(a_root.c_str()));
    Host host(a_root, GetParam());
    std::string open;
    ASSERT_NO_FATAL_FAILURE(host.Start(&open));
    const std::string callerFolder = Element(open, "profiledirectory");
    ASSERT_NE("", callerFolder) << open;
    const std::string graphicsFolder = std::filesystem::path(callerFolder).parent_path().string() + "/graphics";
    const std::string begin = host.Driver("<sessionbegin><language>en_usa</language></sessionbegin>");
    ASSERT_EQ("success", Status(begin)) << begin;
    // The session begins with the model's own profile: renamed without a
    // graphic it still becomes a user copy under the new name.
    const std::string everyday =
        host.Driver("<rename><id>profile</id><profileitem><text>everyday</text></profileitem></rename>");
    ASSERT_EQ("success", Status(everyday)) << everyday;
    ASSERT_EQ(1u, host.Graphics().count("everyday")) << "the model's profile was not renamed";
    for (const std::string& graphic : kGraphics) testsupport::WriteFileText(a_root + "/" + graphic, "picture " + graphic);
    // The profile whose graphic the renames must keep, and the package the
    // import reads.
    const std::string pictured = host.Send(
        "<create><id>profile</id><profileitem><text>pictured</text><graphicfilename>@/logo.png</graphicfilename>"
        "</profileitem></create>");
    ASSERT_EQ("success", Status(pictured)) << pictured;
    ASSERT_EQ(graphicsFolder + "/logo.png", host.Graphics()["pictured"]);
    const std::string saved = host.Send("<export><id>profilelist</id><filename>@/saved.pkg</filename></export>");
    ASSERT_EQ("success", Status(saved)) << saved;
    for (const Row& row : kRows) {
      SCOPED_TRACE(std::string("after ") + row.szWhat);
      std::string before = host.Before(row);
      ASSERT_EQ(row.szAnswer, Status(before)) << before;
      // A get in between hands nothing on either.
      ASSERT_EQ("success", Status(host.Driver("<get><id>contrast</id></get>")));
      EXPECT_NO_FATAL_FAILURE(host.CreateWithoutGraphic());
      before = host.Before(row);
      ASSERT_EQ(row.szAnswer, Status(before)) << before;
      EXPECT_NO_FATAL_FAILURE(host.RenameWithoutGraphic());
      for (const std::string& file : FilesOf(graphicsFolder))
        EXPECT_EQ(1u, kGraphics.count(file)) << "the graphics folder holds " << file;
    }
    // An empty graphic named is a graphic given: it takes the profile's away.
    ASSERT_EQ("success", Status(host.Driver("<set><id>profile</id><profileitem><value>pictured</value></profileitem>"
                                            "</set>")));
    const std::string cleared = host.Driver(
        "<rename><id>profile</id><profileitem><text>pictured</text><graphicfilename></graphicfilename></profileitem>"
        "</rename>");
    ASSERT_EQ("success", Status(cleared)) << cleared;
    EXPECT_EQ("", host.Graphics()["pictured"]);
    host.CheckReplies();
  });
}

INSTANTIATE_TEST_SUITE_P(Models, HostProfileGraphic, ::testing::Values("simduplex", "simsimplex"),
                         [](const ::testing::TestParamInfo<const char*>& a_info) { return std::string(a_info.param); });

}  // namespace
