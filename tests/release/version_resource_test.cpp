// A built program's version resource, read back through the Win32 version API, the way
// Explorer's Properties reads it.
//
//   version_resource_test PROGRAM VERSION PRODUCT DESCRIPTION [GoogleTest options]
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/windows_api.hpp"
#include "support/test_platform.hpp"

// windows_api.hpp leaves the version API out with the rest of the rarely used parts.
#include <winver.h>

namespace morvastel::testing {
namespace {

// Checks the version resource and the manifest built into a program against what the build says
// they should hold. main fills the shared `expected` from the command line before any test runs,
// since each test reads it. The fixture loads the whole version block into a buffer for each test,
// and its two query methods look things up inside that buffer. The manifest test does not use the
// fixture: it maps the program as data and searches the manifest's text.
struct expected_resource {
  std::string program;  // a path of the build machine
  std::string version;  // MAJOR.MINOR.PATCH[.TWEAK]
  std::string product;
  std::string description;
};

// What the build says the program must carry; set from the command line.
expected_resource expected;

class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = native_path_of(expected.program);
    DWORD ignored = 0;
    // A size of 0 means failure. The fatal assertion then keeps the test body from running on an
    // empty buffer.
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << path << " has no version resource (error " << GetLastError() << ")";
    info_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info_.data())) << GetLastError();
  }

  // The string table that the resource's first translation names, as Explorer picks it.
  std::optional<std::string> string_value(const std::string& name) {
    void* translations = nullptr;
    UINT length = 0;
    // The value is an array of WORD pairs, language then code page, so anything under four bytes
    // holds no complete pair.
    if (!VerQueryValueA(info_.data(), "\\VarFileInfo\\Translation", &translations, &length) ||
        length < 2 * sizeof(WORD)) {
      return std::nullopt;
    }
    const auto* first = static_cast<const WORD*>(translations);
    char table[16];
    // The table's name is both numbers as four hex digits each: 0x0409 and 0x04b0 give "040904b0",
    // eight characters and the terminator.
    std::snprintf(table, sizeof table, "%04x%04x", first[0], first[1]);
    const std::string key = std::string("\\StringFileInfo\\") + table + "\\" + name;
    void* value = nullptr;
    if (!VerQueryValueA(info_.data(), key.c_str(), &value, &length) || value == nullptr) {
      return std::nullopt;
    }
    // Copied up to the terminating null, so the result does not depend on the buffer that `value`
    // points into.
    return std::string(static_cast<const char*>(value));
  }

  const VS_FIXEDFILEINFO* fixed_info() {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info_.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
      return nullptr;
    }
    // Points into info_, so it is good only while the fixture lives.
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

 private:
  std::vector<char> info_;
};

std::string file_name_of(const std::string& path) {
  // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
  // returned.
  return path.substr(path.find_last_of("/\\") + 1);
}

// "1.2.3" as the four 16-bit numbers of the fixed part, missing ones 0.
std::vector<DWORD> version_numbers(const std::string& version) {
  std::vector<DWORD> numbers;
  std::istringstream in(version);
  for (std::string part; std::getline(in, part, '.');) {
    numbers.push_back(static_cast<DWORD>(std::stoul(part)));
  }
  // "1.2.3" becomes 1, 2, 3, 0, and a fifth number would be cut off.
  numbers.resize(4, 0);
  return numbers;
}

TEST_F(VersionResource, StringsNameTheProgramAndTheProjectVersion) {
  const std::string file_name = file_name_of(expected.program);
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"FileVersion", expected.version},
      {"ProductVersion", expected.version},
      {"OriginalFilename", file_name},
      {"InternalName", file_name.substr(0, file_name.rfind('.'))},
      {"ProductName", expected.product},
      {"FileDescription", expected.description},
  };
  for (const auto& c : cases) {
    // A missing string comes back as nullopt, which equals no string, so it fails here as a wrong
    // value does.
    EXPECT_EQ(string_value(c.name), c.value) << c.name;
  }
}

TEST_F(VersionResource, FixedPartHoldsTheSameVersionForAnApplication) {
  const VS_FIXEDFILEINFO* fixed = fixed_info();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const std::vector<DWORD> n = version_numbers(expected.version);
  // Each DWORD packs two numbers, the first in the high half: 1.2.3 gives 0x00010002 here and
  // 0x00030000 below.
  EXPECT_EQ(fixed->dwFileVersionMS, (n[0] << 16) | n[1]);
  EXPECT_EQ(fixed->dwFileVersionLS, (n[2] << 16) | n[3]);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// The application manifest, read back from the built file as the loader reads it: resource 1
// of type RT_MANIFEST.
std::optional<std::string> manifest_of(const std::string& path) {
  // Loaded as data only: none of the program's code runs and its imports are not resolved.
  const HMODULE module = ::LoadLibraryExA(
      path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (const HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
    const HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded == nullptr ? nullptr : ::LockResource(loaded);
    if (data != nullptr) {
      // Resource data has no terminating null, so the length comes from SizeofResource. The copy
      // must be made before FreeLibrary unmaps the data.
      text.emplace(static_cast<const char*>(data), ::SizeofResource(module, found));
    }
  }
  ::FreeLibrary(module);
  return text;
}

TEST(Manifest, MakesUtf8TheCodePageAndNamesTheSupportedWindows) {
  const std::optional<std::string> manifest = manifest_of(native_path_of(expected.program));
  ASSERT_TRUE(manifest.has_value()) << expected.program << " has no manifest";
  const std::string file_name = file_name_of(expected.program);
  std::string version;
  for (const DWORD n : version_numbers(expected.version)) {
    version += (version.empty() ? "" : ".") + std::to_string(n);
  }
  for (const std::string& part : {
           std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"),
           "<assemblyIdentity type=\"win32\" name=\"" + expected.product + "." +
               file_name.substr(0, file_name.rfind('.')) + "\"",
           "version=\"" + version + "\" processorArchitecture=\"x86\"/>",
           std::string("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/"
                       "WindowsSettings\">UTF-8</activeCodePage>"),
           std::string("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
           // Vista, 7, 8, 8.1, 10 and 11.
           std::string("<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>"),
           std::string("<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"),
           std::string("<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>"),
           std::string("<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"),
           std::string("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
       }) {
    // Each part is matched character for character, so a change of spacing or attribute order in
    // the manifest fails too.
    EXPECT_NE(manifest->find(part), std::string::npos) << part << "\n" << *manifest;
  }
  EXPECT_EQ(manifest->find("<longPathAware"), std::string::npos);
  EXPECT_EQ(manifest->find("@"), std::string::npos) << "a placeholder left unfilled";
}

}  // namespace
}  // namespace morvastel::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already taken its own options out of argv, leaving the program's name and
  // the four arguments. The 2 returned below differs from the 1 that failed tests give.
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PROGRAM VERSION PRODUCT DESCRIPTION\n", argv[0]);
    return 2;
  }
  morvastel::testing::expected = {argv[1], argv[2], argv[3], argv[4]};
  return RUN_ALL_TESTS();
}
