// A session on a simulated model as a host holds it: the stand-in host
// loads the library from a private installation of the model (its device
// library and image-processing stand-in beside it) and sends DriverEntry
// tasks, all in one process of its own, between an open and a session
// begin and a session end and a close.
#ifndef TEST_DRV_HOSTSESSION_H
#define TEST_DRV_HOSTSESSION_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/drv/test_drv_support.h"
#include "tests/support/devicelib_install.h"
#include "tests/support/zibro_standin.h"

namespace drvtest {

class HostSessionTest : public ::testing::Test {
 protected:
  // The model's folder of the installation and the library in it.
  void Install(const std::string& a_model) {
    m_model = a_model;
    const std::string company = m_dir / "opt/velmora";
    mkdir((m_dir / "opt").c_str(), 0755);
    mkdir(company.c_str(), 0755);
    ASSERT_TRUE(testsupport::InstallDeviceLibrary(company, a_model, "device"));
    ASSERT_FALSE(testsupport::InstallZibro(company, a_model, false).empty());
    m_library = company + "/" + a_model + "/libdrv.so";
    ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, m_library.c_str()));
    testsupport::WriteFileText(m_dir / "override.ini",
                               "[main]\nroot=" + m_dir.path() + "\nwriteable=" + m_dir.path() + "\n");
    testsupport::WriteFileText(m_dir / "osxml.xml", "<arguments><uniquename>drv</uniquename><entity>driver</entity>"
                                                    "<loglevel>0</loglevel></arguments>");
  }

  // A session on the model around the bodies given, run by the host in one
  // process; the replies to the bodies, in order.
  std::vector<std::string> Session(const std::vector<std::string>& a_bodies) {
    std::string text = Task(1, "<interfaceopen><callername>scanapp</callername><simulate><simulation>on"
                               "</simulation><simmodel>" +
                                   m_model + "</simmodel></simulate></interfaceopen>") +
                       "\n----\n" + Task(2, "<sessionbegin><language>en_usa</language></sessionbegin>") + "\n----\n";
    long id = 10;
    for (const std::string& body : a_bodies) text += Task(++id, body) + "\n----\n";
    text += Task(id + 1, "<sessionend/>") + "\n----\n" + Task(id + 2, "<interfaceclose/>") + "\n----\n";
    const std::string file = m_dir / ("tasks" + std::to_string(++m_iSessions) + ".xml");
    testsupport::WriteFileText(file, text);
    std::string out;
    EXPECT_EQ(0, testsupport::RunProgram({DRV_HOST_PATH, m_library, "osxml", m_dir / "osxml.xml", "tasks",
                                          "DriverEntry", file},
                                         &out, {"VSQ_OVERRIDEINI=" + (m_dir / "override.ini")}));
    std::vector<std::string> replies;
    static const std::regex kHeader("DriverEntry reply:\n");
    std::sregex_token_iterator piece(out.begin(), out.end(), kHeader, -1), end;
    for (++piece; piece != end; ++piece) replies.push_back(*piece);
    EXPECT_EQ(a_bodies.size() + 4, replies.size());
    if (replies.size() != a_bodies.size() + 4) return {};
    EXPECT_EQ("success", Status(replies[0])) << replies[0];
    EXPECT_EQ("success", Status(replies[1])) << replies[1];
    EXPECT_EQ("success", Status(replies.back()));
    return std::vector<std::string>(replies.begin() + 2, replies.end() - 2);
  }

  testsupport::TempDir m_dir;
  std::string m_model;
  std::string m_library;
  int m_iSessions = 0;
};

}  // namespace drvtest

#endif
