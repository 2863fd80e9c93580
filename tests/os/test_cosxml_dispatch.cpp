// The callback-template dispatcher, with real handler classes whose exported
// static members are found by their mangled names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/os_cosxml.h"
#include "tests/os/test_cosxml_support.h"

// A reader that records every call as Handler(name,depth[,content]).
class CXmlProbe {
 public:
  static OS_EXPORT EOSSTS CXmlProbe_A(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CXmlProbe_B(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CXmlProbe_C(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CXmlProbe_U(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CXmlProbe_O(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CXmlProbe_X(OsXmlCallback* a_posxmlcallback);

  EOSSTS Record(const char* a_szHandler, OsXmlCallback* a_p) {
    std::string call = std::string(a_szHandler) + "(" + a_p->szName + "," + std::to_string(a_p->lDepth);
    if (m_blContents) call += std::string(",") + a_p->szContent;
    calls.push_back(call + ")");
    nameArgs.push_back(a_p->pvNameArg);
    args.push_back(a_p->pvArg);
    // The cursor stands on the reported element: its attributes are ours.
    char value[32];
    if (a_p->posxml->NodeGetProperty("k", value, sizeof value) == OS_STS_SUCCESS) attributes.push_back(value);
    return ++m_iCount == m_iFailAt ? OS_STS_TIMEOUT : OS_STS_SUCCESS;
  }

  std::vector<std::string> calls;
  std::vector<void*> nameArgs;
  std::vector<void*> args;
  std::vector<std::string> attributes;
  bool m_blContents = false;
  int m_iFailAt = 0;
  int m_iCount = 0;
};

EOSSTS CXmlProbe::CXmlProbe_A(OsXmlCallback* p) { return static_cast<CXmlProbe*>(p->pvObject)->Record("A", p); }
EOSSTS CXmlProbe::CXmlProbe_B(OsXmlCallback* p) { return static_cast<CXmlProbe*>(p->pvObject)->Record("B", p); }
EOSSTS CXmlProbe::CXmlProbe_C(OsXmlCallback* p) { return static_cast<CXmlProbe*>(p->pvObject)->Record("C", p); }
EOSSTS CXmlProbe::CXmlProbe_U(OsXmlCallback* p) { return static_cast<CXmlProbe*>(p->pvObject)->Record("U", p); }
EOSSTS CXmlProbe::CXmlProbe_O(OsXmlCallback* p) { return static_cast<CXmlProbe*>(p->pvObject)->Record("O", p); }
EOSSTS CXmlProbe::CXmlProbe_X(OsXmlCallback* p) { return static_cast<CXmlProbe*>(p->pvObject)->Record("X", p); }

namespace ns {
class CFoo {
 public:
  static OS_EXPORT EOSSTS CFoo_Bar(OsXmlCallback* a_posxmlcallback);
  int calls = 0;
};
EOSSTS CFoo::CFoo_Bar(OsXmlCallback* p) {
  ++static_cast<CFoo*>(p->pvObject)->calls;
  return OS_STS_SUCCESS;
}
}  // namespace ns

namespace {

using Calls = std::vector<std::string>;

// Binds the template to a probe registered as "this" and dispatches one
// document; the calls made.
Calls Walk(const char* a_szTemplate, const char* a_szDocument, bool a_blContents = false) {
  CXmlProbe probe;
  probe.m_blContents = a_blContents;
  COsXml xml;
  EXPECT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &probe));
  EXPECT_EQ(OS_STS_SUCCESS, xml.DispatchLoad(a_szTemplate)) << a_szTemplate;
  EXPECT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch(a_szDocument, nullptr)) << a_szDocument;
  return probe.calls;
}

}  // namespace

TEST(XmlDispatch, CallsHandlersInDocumentOrder) {
  XmlTestServices services;
  const char* tpl = "<t enter='this.A' exit='this.B'><x enter='this.C'></x></t>";
  // Both x match the same template element.
  EXPECT_EQ(Calls({"A(t,0,<x>1</x><x>2</x>)", "C(x,1,1)", "C(x,1,2)", "B(t,0,<x>1</x><x>2</x>)"}),
            Walk(tpl, "<t><x>1</x><x>2</x></t>", true));
  // Deeper levels: exits close every parent on the way up.
  EXPECT_EQ(Calls({"A(t,0)", "C(x,1)", "U(y,2)", "X(x,1)", "C(x,1)", "X(x,1)", "B(t,0)"}),
            Walk("<t enter='this.A' exit='this.B' unknown='this.U'><x enter='this.C' exit='this.X'>"
                "<z enter='this.C'/></x></t>",
                "<t><x><y>1</y></x><x/></t>"));
}

// Handlers read a leaf's content joined from its sections, and the copy
// is left as it was for the handlers that follow.
TEST(XmlDispatch, HandlersReadALeafsSectionsJoined) {
  XmlTestServices services;
  const char* tpl = "<t enter='this.A'><x enter='this.C'></x></t>";
  EXPECT_EQ(Calls({"A(t,0,<x><![CDATA[a]]]]><![CDATA[>b]]></x><x>R&amp;D</x>)", "C(x,1,a]]>b)", "C(x,1,R&amp;D)"}),
            Walk(tpl, "<t><x><![CDATA[a]]]]><![CDATA[>b]]></x><x>R&amp;D</x></t>", true));
}

TEST(XmlDispatch, ReportsUndescribedAndUnorderedElements) {
  XmlTestServices services;
  // An element the template does not describe goes to the parent's unknown
  // handler; its own subtree is not visited.
  EXPECT_EQ(Calls({"U(y,1)", "C(x,1)"}),
            Walk("<t unknown='this.U'><x enter='this.C'/></t>", "<t><y><x>1</x></y><x>1</x></t>"));
  // unknown is inherited by the levels below.
  EXPECT_EQ(Calls({"U(z,2)", "C(y,2)"}),
            Walk("<t unknown='this.U'><x><y enter='this.C'/></x></t>", "<t><x><z/><y/></x></t>"));
  // Out of the template's order: the unordered handler first; after b the
  // search wraps back to a, which then counts as in order.
  EXPECT_EQ(Calls({"O(b,1)", "B(b,1)", "A(a,1)"}),
            Walk("<t unordered='this.O'><a enter='this.A'/><b enter='this.B'/></t>", "<t><b/><a/></t>"));
  // A template element without children reports each child once, one level
  // down, then its exit; grandchildren are never reported.
  EXPECT_EQ(Calls({"C(x,1)", "U(c1,2)", "U(c2,2)", "X(x,1)"}),
            Walk("<t><x enter='this.C' exit='this.X' unknown='this.U'/></t>",
                "<t><x><c1><g/></c1><c2/></x></t>"));
  // A top-level element that does not match goes to the root's unknown.
  EXPECT_EQ(Calls({"U(other,0)"}), Walk("<t unknown='this.U' enter='this.A'/>  ", "<other><t/></other>"));
}

TEST(XmlDispatch, HandlerStatusEndsTheWalk) {
  XmlTestServices services;
  CXmlProbe probe;
  probe.m_iFailAt = 2;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &probe));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchLoad("<t enter='this.A' exit='this.B'><x enter='this.C'/></t>"));
  EXPECT_EQ(OS_STS_TIMEOUT, xml.DocumentLoadAndDispatch("<t><x>1</x><x>2</x></t>", nullptr));
  EXPECT_EQ(Calls({"A(t,0)", "C(x,1)"}), probe.calls);
  // The object serves the next document with the same template.
  probe.calls.clear();
  probe.m_iFailAt = 0;
  EXPECT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch("<t><x>3</x></t>", nullptr));
  EXPECT_EQ(Calls({"A(t,0)", "C(x,1)", "B(t,0)"}), probe.calls);
}

// The walk tells which child of the element it started at holds the
// handler that stopped it (counted from 1, every child element counted,
// described or not), 0 for that element's own handlers, -1 when it ran
// through: a caller that runs a list of commands learns which ran.
TEST(XmlDispatch, TellsWhichChildAHandlerStoppedTheWalkIn) {
  XmlTestServices services;
  CXmlProbe probe;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &probe));
  ASSERT_EQ(OS_STS_SUCCESS,
            xml.DispatchLoad("<t enter='this.A' exit='this.B'><x enter='this.C' exit='this.X'><y enter='this.C'/></x></t>"));
  const char doc[] = "<t id='7'><x k='1'>1</x><z/><x><y/></x><x>4</x></t>";
  // The calls in order: A(t) C(x) X(x) C(x) C(y) X(x) C(x) X(x) B(t).
  const int kBranchOfCall[] = {-1, 0, 1, 1, 3, 3, 3, 4, 4, 0};
  for (int failAt = 0; failAt <= 9; ++failAt) {
    probe.calls.clear();
    probe.m_iCount = 0;
    probe.m_iFailAt = failAt;
    EXPECT_EQ(failAt ? OS_STS_TIMEOUT : OS_STS_SUCCESS, xml.DocumentLoadAndDispatch(doc, nullptr)) << failAt;
    EXPECT_EQ(failAt ? (size_t)failAt : 9u, probe.calls.size()) << failAt;
    EXPECT_EQ(kBranchOfCall[failAt], xml.DispatchStopBranch()) << "the walk stopped at call " << failAt;
  }
  // A walk that cannot begin ran nothing through.
  COsXml unbound;
  ASSERT_EQ(OS_STS_SUCCESS, unbound.DocumentLoad(doc));
  EXPECT_NE(OS_STS_SUCCESS, unbound.Dispatch(nullptr));
  EXPECT_EQ(-1, unbound.DispatchStopBranch());
}

TEST(XmlDispatch, HandsRecordFieldsAndKeepsTheDocument) {
  XmlTestServices services;
  CXmlProbe probe;
  COsXml xml;
  int argument = 0;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &probe));
  ASSERT_EQ(OS_STS_SUCCESS,
            xml.DispatchLoad("<t enter='this.A' user='0x64'><x enter='this.C' exit='this.X' user='CXmlProbe_B'/></t>"));
  const char doc[] = "<t k='top'><x k='first'><![CDATA[a<b]]></x><x k='second'/></t>";
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch(doc, &argument));
  EXPECT_EQ(Calls({"A(t,0)", "C(x,1)", "X(x,1)", "C(x,1)", "X(x,1)"}), probe.calls);
  EXPECT_EQ(std::vector<std::string>({"top", "first", "first", "second", "second"}), probe.attributes);
  ASSERT_EQ(5u, probe.nameArgs.size());
  EXPECT_EQ(reinterpret_cast<void*>(100), probe.nameArgs[0]);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(reinterpret_cast<void*>(&CXmlProbe::CXmlProbe_B), probe.nameArgs[i]);
  for (void* arg : probe.args) EXPECT_EQ(&argument, arg);
  // Names and contents were terminated in place only during the calls.
  char content[128];
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetContent(content, sizeof content));
  EXPECT_STREQ("<x k='first'><![CDATA[a<b]]></x><x k='second'/>", content);
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetContent(content, sizeof content));
  EXPECT_STREQ("a<b", content);
}

TEST(XmlDispatch, WalksFromTheCurrentElement) {
  XmlTestServices services;
  CXmlProbe probe;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &probe));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchLoad("<x enter='this.A'><y enter='this.C'/></x>"));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<r><x><y/></x><x/></r><x/>"));
  ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild());
  ASSERT_EQ(OS_STS_SUCCESS, xml.Dispatch(nullptr));
  // Levels count from the start; the start's siblings are not visited and
  // the cursor is back where it was.
  EXPECT_EQ(Calls({"A(x,0)", "C(y,1)"}), probe.calls);
  EXPECT_EQ(1, xml.NodeGetDepth());
  EXPECT_EQ(OS_STS_SUCCESS, xml.NodeSibling());
}

TEST(XmlDispatch, FindsObjectsByNamePrefixAndHandlersByMangledName) {
  XmlTestServices services;
  CXmlProbe probe, other;
  ns::CFoo foo;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &probe));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &other));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("foo", "ns::CFoo", &foo));
  // "th" begins "this"; the second "this" is never found.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchLoad("<t enter='th.A'><x enter='foo.Bar'/></t>"));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch("<t><x/><x/></t>", nullptr));
  EXPECT_EQ(Calls({"A(t,0)"}), probe.calls);
  EXPECT_TRUE(other.calls.empty());
  EXPECT_EQ(2, foo.calls);
  // The name built for a namespace class is the compiler's own.
  EXPECT_NE(nullptr, dlsym(RTLD_DEFAULT, "_ZN2ns4CFoo8CFoo_BarEP13OsXmlCallback"));
  EXPECT_NE(nullptr, dlsym(RTLD_DEFAULT, "_ZN9CXmlProbe11CXmlProbe_AEP13OsXmlCallback"));

  // "thisx" begins no registered name.
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchLoad("<t enter='thisx.A'/>  "));
  EXPECT_TRUE(services.Logged("could not find <thisx> in object list. Declare objects in DispatchAddObject() "
                              "before calling DispatchLoad()"));
}

TEST(XmlDispatch, LooksHandlersUpInTheGivenModule) {
  XmlTestServices services;
  CXmlProbe probe;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CDbLookupImpl", &probe));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("that", "ns::CFoo", &probe));
  // A module without the handlers: the symbols looked for are in the log.
  void* libm = dlopen("libm.so.6", RTLD_LAZY);
  ASSERT_NE(nullptr, libm);
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchLoad("<t enter='this.EnterSetLexicon'/>", libm));
  EXPECT_TRUE(services.Logged("dlsym failed...<_ZN13CDbLookupImpl29CDbLookupImpl_EnterSetLexiconEP13OsXmlCallback>"));
  EXPECT_TRUE(services.Logged("callback function <CDbLookupImpl_EnterSetLexicon> evaluates to NULL"));
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchLoad("<t enter='that.Bar'/>   ", libm));
  EXPECT_TRUE(services.Logged("dlsym failed...<_ZN2ns4CFoo8CFoo_BarEP13OsXmlCallback>"));
  dlclose(libm);
}

TEST(XmlDispatch, BindsHexadecimalObjectsAndFunctions) {
  XmlTestServices services;
  CXmlProbe probe;
  COsXml xml;
  char tpl[256];
  snprintf(tpl, sizeof tpl, "<t enter='0X%llx.0x%llx'/>", (unsigned long long)(uintptr_t)&probe,
           (unsigned long long)(uintptr_t)&CXmlProbe::CXmlProbe_C);
  // No object map is needed for literals.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchLoad(tpl));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch("<t>1</t>", nullptr));
  EXPECT_EQ(Calls({"C(t,0)"}), probe.calls);
  // With a literal object the function name has no class.
  snprintf(tpl, sizeof tpl, "<t enter='0x%llx.CXmlProbe_A'/>", (unsigned long long)(uintptr_t)&probe);
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchLoad(tpl));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch("<t>1</t>", nullptr));
  EXPECT_EQ(Calls({"C(t,0)", "A(t,0)"}), probe.calls);
}

TEST(XmlDispatch, RefusesBadRegistrationsAndBindings) {
  XmlTestServices services;
  CXmlProbe probe;
  COsXml xml;
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchLoad("<t enter='this.A'/>"));
  EXPECT_TRUE(services.Logged("Must call DispatchAddObject first (null list)..."));
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchAddObject("", "CXmlProbe", &probe));
  EXPECT_TRUE(services.Logged("a_szObjectName is null or empty..."));
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchAddObject("this", nullptr, &probe));
  EXPECT_TRUE(services.Logged("a_szClassName is null or empty..."));
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchAddObject("this", "CXmlProbe", nullptr));
  EXPECT_TRUE(services.Logged("a_pvDispatchObj is null..."));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &probe));

  struct Case {
    const char* tpl;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"<t enter='thisA'/>", "callback property must be 'object.function'..."},
      {"<t enter='0x0.A'/>", "object <0x0> evaluates to NULL "},
      {"<t exit='this.Missing'/>", "dlsym failed...<_ZN9CXmlProbe17CXmlProbe_MissingEP13OsXmlCallback>"},
      {"<t><x unknown='this.0x0'/></t>", "callback function <> evaluates to NULL"},
      {"<t enter='this.A'", "DocumentLoad failed..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OS_STS_FAIL, xml.DispatchLoad(c.tpl)) << c.tpl;
    EXPECT_TRUE(services.Logged(c.message)) << c.message;
  }
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchLoad(nullptr));
  EXPECT_TRUE(services.Logged("a_szTemplate is null..."));
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchLoad(nullptr, 10, nullptr));
  EXPECT_TRUE(services.Logged("a_szTemplate is NULL..."));

  // A template that did not load leaves nothing to walk with.
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad("<t>1</t>"));
  EXPECT_EQ(OS_STS_FAIL, xml.Dispatch(nullptr));
  EXPECT_TRUE(services.Logged("Must call DispatchLoad first..."));
}

TEST(XmlDispatch, RefusesDocumentsItCannotWalk) {
  XmlTestServices services(1);
  CXmlProbe probe;
  COsXml xml;
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("this", "CXmlProbe", &probe));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchLoad("<task enter='this.A'><x enter='this.C'/></task>"));

  // Not parsable: 18 and no handler.
  EXPECT_EQ(OS_STS_PARSE, xml.DocumentLoadAndDispatch("<task><x>1</x>", nullptr));
  EXPECT_EQ(OS_STS_PARSE, xml.DocumentLoadAndDispatch(nullptr, nullptr));
  EXPECT_TRUE(probe.calls.empty());

  // A task whose bytes field is wrong is logged and walked all the same.
  std::string task =
      "<task bytes='00000000000000000999' id='00000000000000000001' reply='00000000000000000000'><x>1</x></task>";
  EXPECT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch(task.c_str(), nullptr));
  EXPECT_TRUE(services.Logged("***INVALID XML TASK - 'bytes' does not match length " + std::to_string(task.size())));
  EXPECT_EQ(Calls({"A(task,0)", "C(x,1)"}), probe.calls);
  char bytes[21];
  snprintf(bytes, sizeof bytes, "%020zu", task.size());
  task.replace(13, 20, bytes);
  const std::string before = services.LogText();
  EXPECT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch(task.c_str(), nullptr));
  EXPECT_EQ(before, services.LogText());

  // A document marked to be skipped is not walked.
  xml.DocumentSetStateSkip();
  EXPECT_EQ(OS_STS_FAIL, xml.Dispatch(nullptr));
  EXPECT_TRUE(services.Logged("Must call DispatchLoad first..."));

  // Forgetting the template forgets the objects too.
  EXPECT_EQ(OS_STS_SUCCESS, xml.DispatchFree());
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(task.c_str()));
  EXPECT_EQ(OS_STS_FAIL, xml.Dispatch(nullptr));
  EXPECT_EQ(OS_STS_FAIL, xml.DispatchLoad("<task enter='this.A'/>"));
  EXPECT_TRUE(services.Logged("Must call DispatchAddObject first (null list)..."));
}

TEST(XmlDispatch, ObjectMapGrowsPastItsFirstBlock) {
  XmlTestServices services(1);
  static const char* const names[] = {"n0", "n1", "n2", "n3"};
  std::vector<CXmlProbe> probes(300);
  COsXml xml;
  for (size_t i = 0; i < probes.size(); ++i)
    ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject(i < 4 ? names[i] : "filler", "CXmlProbe", &probes[i]));
  EXPECT_TRUE(services.Logged("xml>>> growing the dispatch object map...256 -> 512"));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchAddObject("last", "CXmlProbe", &probes[0]));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DispatchLoad("<t enter='last.A' exit='n3.B'/>"));
  ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoadAndDispatch("<t>1</t>", nullptr));
  EXPECT_EQ(Calls({"A(t,0)"}), probes[0].calls);
  EXPECT_EQ(Calls({"B(t,0)"}), probes[3].calls);
}
