// The resource tool over a copy of the built library: what it lists and
// reads agrees with an independent reader of the format, the copy still
// loads with its resources, and deleting them all restores the bytes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/resource_reader.h"
#include "tests/support/support.h"

using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

std::string Tool() {
  const std::string library = DRV_LIBRARY_PATH;
  return library.substr(0, library.rfind('/')) + "/tools/osresource";
}

}  // namespace

TEST(ResourceTool, AgreesWithAnIndependentReaderAndRestoresTheLibrary) {
  TempDir dir;
  const std::string copy = dir / "libcopy.so";
  ASSERT_EQ(0, RunProgram({"cp", DRV_LIBRARY_PATH, copy}, nullptr));
  std::string listed, python;
  ASSERT_EQ(0, RunProgram({Tool(), "list", copy}, &listed));
  RunProgram({"mkdir", dir / "py"}, nullptr);
  ASSERT_EQ(0, RunProgram({"python3", "-c", testsupport::kPythonResourceReader, copy, dir / "py"}, &python));
  EXPECT_EQ(python, listed);
  EXPECT_EQ(0u, listed.find("LOOKUP "));
  for (const char* name : {"LOOKUP", "DATABASE", "LABELS", "DBCONFIG", "VERSION"}) {
    ASSERT_EQ(0, RunProgram({Tool(), "get", copy, name, dir / name}, nullptr)) << name;
    EXPECT_EQ(ReadFileText(dir / (std::string("py/") + name)), ReadFileText(dir / name)) << name;
  }
  EXPECT_EQ("01000000", ReadFileText(dir / "VERSION"));

  // A resource added by the tool is read back, and the copy still loads.
  WriteFileText(dir / "brand.xml", "<brand/>");
  ASSERT_EQ(0, RunProgram({Tool(), "add", copy, "BRAND", dir / "brand.xml"}, nullptr));
  std::string brand;
  ASSERT_EQ(0, RunProgram({Tool(), "get", copy, "brand"}, &brand));
  EXPECT_EQ("<brand/>", brand);
  void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  EXPECT_NE(nullptr, dlsym(handle, "DbcEntry"));
  dlclose(handle);

  // Deleting every resource leaves the linked image alone, byte for byte.
  for (const char* name : {"BRAND", "LOOKUP", "DATABASE", "LABELS", "DBCONFIG", "VERSION"})
    ASSERT_EQ(0, RunProgram({Tool(), "delete", copy, name}, nullptr)) << name;
  std::string empty;
  EXPECT_EQ(0, RunProgram({Tool(), "list", copy}, &empty));
  EXPECT_EQ("", empty);
  const std::string image = ReadFileText(DRV_LIBRARY_PATH);
  EXPECT_EQ(image.substr(0, ReadFileText(copy).size()), ReadFileText(copy));
  EXPECT_NE(0, RunProgram({Tool(), "get", copy, "LOOKUP"}, nullptr));
  EXPECT_EQ(2, RunProgram({Tool(), "bogus"}, nullptr));
}
