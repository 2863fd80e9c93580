// A sorter whose scanner reported barcode sorting, and the pieces of the
// sort-manager commands that edit it.
#ifndef TEST_CDBSORTBARCODE_SUPPORT_H
#define TEST_CDBSORTBARCODE_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/db/test_cdbsorter_support.h"

namespace sortertest {

class SortBarcodeTest : public SorterTest {
 protected:
  void SetUp() override {
    SorterTest::SetUp();
    Remake(kBarcodeInquiry);
  }
  void Remake(const std::string& a_inquiry) {
    if (m_sorter) {
      SorterTest::TearDown();
      SorterTest::SetUp();
    }
    m_sorter = Make(a_inquiry);
    ASSERT_TRUE(m_sorter->FeatureExists(DB_SORTER_FEATURE_BARCODE));
  }
  // The inquiry with one of its texts replaced.
  static std::string Inquiry(const std::string& a_from, const std::string& a_to) {
    std::string inquiry = kBarcodeInquiry;
    inquiry.replace(inquiry.find(a_from), a_from.size(), a_to);
    return inquiry;
  }
  std::string Send(const std::string& a_command) { return Take(m_sorter->ProcessSortmgrSend(a_command.c_str())); }
  std::string Device() { return Take(m_sorter->ReconstructXML(DB_SORTER_FEATURE_BARCODE, false)); }
  // The report form as a sortmgrget gives it, whatever the last command was.
  std::string Report() { return Send("<sortmgrget>" + Config("") + "</sortmgrget>"); }
  static std::string Config(const std::string& a_inner) {
    return "<sortbarcodeconfig>" + a_inner + "</sortbarcodeconfig>";
  }
  static std::string Enable(const char* a_szValue) {
    return std::string("<sortbarcodeenable>") + a_szValue + "</sortbarcodeenable>";
  }
  static std::string Group(const std::string& a_inner = "") {
    return "<sortbarcoderulegroup>" + a_inner + "</sortbarcoderulegroup>";
  }
  static std::string Rule(const std::string& a_inner = "") { return "<sortbarcoderule>" + a_inner + "</sortbarcoderule>"; }
  static std::string Id(const std::string& a_id) { return "<sortmgrid>" + a_id + "</sortmgrid>"; }
  static std::string El(const std::string& a_name, const std::string& a_value) {
    return "<" + a_name + ">" + a_value + "</" + a_name + ">";
  }
  std::string Set(const std::string& a_inner) { return Send("<sortmgrset>" + Config(a_inner) + "</sortmgrset>"); }
  // Switched on, with groups of the given numbers of rules.
  std::string SetGroups(std::initializer_list<int> a_rules) {
    std::string groups;
    for (int rules : a_rules) {
      std::string inner;
      for (int rule = 0; rule < rules; rule++) inner += Rule();
      groups += Group(inner);
    }
    return Set(Enable("true") + groups);
  }
  std::string Command(const std::string& a_name, const std::string& a_inner, const char* a_szCancel = nullptr) {
    std::string cancel = a_szCancel ? std::string("<cancel>") + a_szCancel + "</cancel>" : "";
    return Send("<" + a_name + ">" + Config(a_inner) + cancel + "</" + a_name + ">");
  }
  // A value change of the item being edited: the reply, or "(null)".
  std::string Change(const std::string& a_inner) {
    m_sorter->SetDrvSts(DRV_STS_SUCCESS);
    return Command("sortmgrsettingchanged", a_inner);
  }
  static size_t Groups(const std::string& a_text) { return testsupport::CountOf(a_text, "<sortbarcoderulegroup>"); }
  static size_t Rules(const std::string& a_text) { return testsupport::CountOf(a_text, "<sortbarcoderule>"); }
  // The contents of every element of the name in the text, in order.
  static std::vector<std::string> All(const std::string& a_text, const std::string& a_name) {
    std::vector<std::string> values;
    const std::string open = "<" + a_name + ">";
    for (size_t at = a_text.find(open); at != std::string::npos; at = a_text.find(open, at + 1))
      values.push_back(a_text.substr(at + open.size(), a_text.find("</" + a_name + ">", at) - at - open.size()));
    return values;
  }
  // The report element of one value in a report text.
  static std::string ReportOf(const std::string& a_text, const std::string& a_id) {
    const size_t at = a_text.find("<id>" + a_id + "</id>");
    if (at == std::string::npos) return "";
    const size_t begin = a_text.rfind("<report", at);
    return a_text.substr(begin, a_text.find("</report", at) - begin);
  }
  CDbSorter* m_sorter = nullptr;
};

}  // namespace sortertest

#endif
