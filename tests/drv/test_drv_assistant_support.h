// What the driver assistant's tests share: the assistpanel stand-in with
// its script and transcript in the test's folder, records of offered
// entries, and the texts the stand-in received.
#ifndef TEST_DRV_ASSISTANT_SUPPORT_H
#define TEST_DRV_ASSISTANT_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "drv/drv_cdrvassistant.h"
#include "tests/drv/test_drv_gui_support.h"

namespace assisttest {

// The stand-in's script and transcript, named to it through its variables,
// and the stand-in named as the assistant program.
class Assistant {
 public:
  explicit Assistant(const testsupport::TempDir& a_dir, const std::string& a_program = DRV_ASSISTPANEL_PATH)
      : m_transcript(a_dir / "assistant.txt"),
        m_script(a_dir / "assistant-script.txt"),
        m_envScript("ASSISTPANEL_SCRIPT", m_script.c_str()),
        m_envTranscript("ASSISTPANEL_TRANSCRIPT", m_transcript.c_str()),
        m_envProgram("VSQ_FORCEASSISTPANEL", a_program.c_str()) {
    Script({});
  }
  void Script(const std::vector<std::string>& a_lines) const {
    std::string text;
    for (const std::string& line : a_lines) text += line + "\n";
    testsupport::WriteFileText(m_script, text);
  }
  std::vector<std::string> Received() const { return guitest::Received(m_transcript); }
  std::vector<std::string> Sent() const {
    std::vector<std::string> texts;
    for (const guitest::Block& block : guitest::ReadTranscript(m_transcript))
      if (block.kind == "SENT") texts.push_back(block.text);
    return texts;
  }
  // The received texts holding the element.
  std::vector<std::string> ReceivedWith(const std::string& a_element) const {
    std::vector<std::string> texts;
    for (const std::string& text : Received())
      if (text.find("<" + a_element + ">") != std::string::npos) texts.push_back(text);
    return texts;
  }
  // Waits until the stand-in has received the element count times.
  bool Got(const std::string& a_element, size_t a_u64Count = 1, int a_iTimeoutMs = 60000) const {
    return guitest::WaitUntil([&] { return ReceivedWith(a_element).size() >= a_u64Count; }, a_iTimeoutMs);
  }
  bool Sends(const std::string& a_text, int a_iTimeoutMs = 60000) const {
    return guitest::WaitUntil(
        [&] {
          for (const std::string& text : Sent())
            if (text.find(a_text) != std::string::npos) return true;
          return false;
        },
        a_iTimeoutMs);
  }
  const std::string& Transcript() const { return m_transcript; }

 private:
  std::string m_transcript, m_script;
  testsupport::ScopedEnv m_envScript, m_envTranscript, m_envProgram;
};

// An offered entry: a device status with its report and second text.
inline int Offer(CDrvAssistant* a_passistant, EDEVSTS a_edevsts, const char* a_szReport,
                 const char* a_szSecond = nullptr) {
  CDrvAssistantActionUserAction record(a_edevsts, a_szReport, a_szSecond);
  return a_passistant->Action(DRV_ASSISTANTACTION_USERACTION, &record);
}

// A processed image report and the scanner's request, as a scan offers them.
inline std::string ImageReport(const std::string& a_file) {
  return "\t<reportimage>\n\t\t<imagefilename>" + a_file +
         "</imagefilename>\n\t\t<imageformat>bw</imageformat>\n\t</reportimage>\n";
}
inline std::string Request(const std::string& a_action) {
  return "\t<reportstatus>\n\t\t<useraction>" + a_action + "</useraction>\n\t</reportstatus>\n";
}

}  // namespace assisttest

#endif
