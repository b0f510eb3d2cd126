// The configuration folder and the file calls on Windows, on real files in a
// temporary folder (under Wine on the build machine).
#include <windows.h>

#include "runtime/toolbox/config_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/config_home.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Runs the configuration-file calls on real Windows files and compares what they return, 0 or an
// errno value, with what the file system then shows. Every test gets a fresh fixture and with it a
// fresh temporary folder; the two folder tests work in a ConfigHome of their own instead. Paths
// are built as fs::path and go through Utf8 on their way into the tested calls, while the checks
// look at the file through the path itself.
class FilesWin32 : public ::testing::Test {
 protected:
  // UTF-8 as the program has it; the file system gets it as UTF-16.
  std::string Utf8(const fs::path &p) const {
    const std::wstring w = p.wstring();
    // This call only measures. With -1 as the length the count includes the closing null, so a
    // path "ab" gives 3.
    std::string out(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr,
                        nullptr);
    // Drops the null that the conversion wrote at the end; left in, it would make the string
    // unequal to the same path without it.
    out.pop_back();
    return out;
  }
  testing_support::TempDir dir_{"tr-files"};
};

TEST_F(FilesWin32, TheFolderIsInAppDataAndIsMadeWithItsParents) {
  testing_support::ConfigHome config;
  EXPECT_EQ(ConfigFolderPath(), Utf8(config.Folder()));
  EXPECT_EQ(ConfigFilePath("debug-password"), Utf8(config.Folder() / "debug-password"));
  // The folder must be absent here, or the 0 below would not show that the call creates it.
  ASSERT_FALSE(fs::exists(config.Folder()));
  EXPECT_EQ(MakeConfigFolder(), 0);
  EXPECT_TRUE(fs::is_directory(config.Folder()));
  EXPECT_EQ(MakeConfigFolder(), 0);  // again: nothing to do
}

// The state folder (profile journals) belongs to the machine: LOCALAPPDATA,
// not the roaming APPDATA.
TEST_F(FilesWin32, TheStateFolderIsInLocalAppData) {
  testing_support::ConfigHome config;
  EXPECT_EQ(StateFolderPath(), Utf8(config.StateFolder()));
  EXPECT_NE(StateFolderPath(), ConfigFolderPath());
  EXPECT_EQ(MakeStateFolder(), 0);
  EXPECT_TRUE(fs::is_directory(config.StateFolder()));
}

TEST_F(FilesWin32, AReplaceLeavesTheNewContentAndNoTemporaryFile) {
  // A name outside ASCII: the path must reach the system as UTF-16.
  const fs::path file = dir_.Path() / L"Verlauf \u00e4\u00f6\u00fc.dat";
  const std::string name = Utf8(file);
  EXPECT_EQ(ReplaceFileContent(name, "first\r\n", 0644), 0);
  // The second call meets an existing file, so replacing is tested and not just creating.
  EXPECT_EQ(ReplaceFileContent(name, "second\r\n", 0644), 0);
  EXPECT_EQ(ReadFile(file), "second\r\n");
  std::string text;
  EXPECT_EQ(ReadWholeFile(name, 100, &text), 0);
  EXPECT_EQ(text, "second\r\n");
  int entries = 0;
  // Adds 1 for a regular file and 0 for anything else; a temporary file left beside the target
  // would make it 2.
  for (const auto &e : fs::directory_iterator(dir_.Path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

TEST_F(FilesWin32, AReadOnlyFileIsNeitherReplacedNorCountedWritable) {
  const fs::path file = dir_.Path() / "hist.dat";
  WriteFile(file, "kept\r\n");
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  const FileState state = ProbeFile(Utf8(file));
  EXPECT_TRUE(state.exists);
  EXPECT_TRUE(state.regular);
  EXPECT_FALSE(state.writable);
  EXPECT_EQ(ReplaceFileContent(Utf8(file), "lost\r\n", 0644), EACCES);
  EXPECT_EQ(ReadFile(file), "kept\r\n");
  // With the attribute gone the same file counts as writable, so the attribute alone made the
  // difference.
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(ProbeFile(Utf8(file)).writable);
}

TEST_F(FilesWin32, ReadsRefuseWhatIsNoFileOrTooLarge) {
  WriteFile(dir_.Path() / "small", "12345");
  std::string text;
  // The limit is inclusive: 5 bytes pass a limit of 5, and a limit of 4 refuses them instead of
  // cutting them.
  EXPECT_EQ(ReadWholeFile(Utf8(dir_.Path() / "small"), 5, &text), 0);
  EXPECT_EQ(ReadWholeFile(Utf8(dir_.Path() / "small"), 4, &text), EFBIG);
  EXPECT_EQ(ReadWholeFile(Utf8(dir_.Path() / "missing"), 4, &text), ENOENT);
  EXPECT_EQ(ReadWholeFile(Utf8(dir_.Path()), 4, &text), EISDIR);
  // Three reads have failed since the first one, and its text must still be there.
  EXPECT_EQ(text, "12345");
  EXPECT_FALSE(ProbeFile(Utf8(dir_.Path() / "missing")).exists);
  EXPECT_FALSE(ProbeFile(Utf8(dir_.Path())).regular);
}

TEST_F(FilesWin32, NewFilesRemovalAndTheRewriteInPlaceKeepTheAttributes) {
  const fs::path file = dir_.Path() / "hist.dat";
  EXPECT_EQ(CreateNewFile(Utf8(file)), 0);
  EXPECT_EQ(CreateNewFile(Utf8(file)), EEXIST);
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(RewriteFileInPlace(Utf8(file), "a longer first text\r\n"), 0);
  // Shorter than the text before it: if the file were not cut at its new end, the tail of the
  // longer text would remain.
  EXPECT_EQ(RewriteFileInPlace(Utf8(file), "short\r\n"), 0);
  EXPECT_EQ(ReadFile(file), "short\r\n");
  EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(RemoveFile(Utf8(file)), 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(RemoveFile(Utf8(file)), ENOENT);
}

}  // namespace
