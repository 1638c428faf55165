// The QQ client's install folder as a 32-bit program finds it: on Windows in
// the registry (the test writes the value first), elsewhere in the Wine
// prefix's system.reg.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/registry/SystemRegistry.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// "C:\Program Files\Tencent\QQ工作室\" in UTF-8.
const std::string kInstall = "C:\\Program Files\\Tencent\\QQ\xE5\xB7\xA5\xE4\xBD\x9C\xE5\xAE\xA4\\";

class SystemRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_prefix = fs::temp_directory_path() / ("morvane-registry-" + std::to_string(random()));
    fs::create_directories(m_prefix);
#ifdef _WIN32
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tencent\\QQ2009", 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = L"C:\\Program Files\\Tencent\\QQ\u5DE5\u4F5C\u5BA4\\";
    ASSERT_EQ(::RegSetValueExW(key, L"Install", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const DWORD number = 7;
    ASSERT_EQ(::RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
#else
    std::ofstream(m_prefix / "system.reg", std::ios::binary)
        << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
           "[Software\\\\Wow6432Node\\\\Tencent\\\\QQ2009] 1700000000\n"
           "\"Install\"=\"C:\\\\Program Files\\\\Tencent\\\\QQ\\x5de5\\x4f5c\\x5ba4\\\\\"\n"
           "\"Number\"=dword:00000007\n";
#endif
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_prefix, ec);
  }
  fs::path m_prefix;
};

TEST_F(SystemRegistry, ReadsTheInstallFolderAsA32BitProgram) {
  EXPECT_EQ(registry::queryLocalMachineString32("SOFTWARE\\Tencent\\QQ2009", "Install", m_prefix), kInstall);
  EXPECT_EQ(registry::queryLocalMachineString32("software\\tencent\\qq2009", "install", m_prefix), kInstall);
  EXPECT_EQ(registry::queryLocalMachineString32("SOFTWARE\\Tencent\\QQ2009", "Number", m_prefix), std::nullopt)
      << "not a string";
  EXPECT_EQ(registry::queryLocalMachineString32("SOFTWARE\\Tencent\\QQ2009", "Missing", m_prefix), std::nullopt);
  EXPECT_EQ(registry::queryLocalMachineString32("SOFTWARE\\Tencent\\NoSuchKey", "Install", m_prefix), std::nullopt);
}

}  // namespace
