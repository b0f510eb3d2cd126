// The configuration folder rule and the one-step replace every file of the
// program goes through, on real files in a temporary folder.
#include "runtime/toolbox/config_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/config_home.h"

namespace fs = std::filesystem;
using testing_support::ConfigHome;
using testing_support::ScopedEnv;

namespace {

// Gives "" for a file that cannot be opened as well as for an empty one, so a check for "" alone
// does not show that the file exists.
std::string Read(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path &p, const std::string &text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Follows links, as stat does. The mask drops the file type bits and keeps the permissions with
// the set-id and sticky bits. When stat fails, the check reports it and the zeroed struct gives 0.
mode_t ModeOf(const fs::path &p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Every name in the folder: a replace leaves no temporary file behind.
std::vector<std::string> Names(const fs::path &folder) {
  std::vector<std::string> out;
  for (const auto &e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

class ReplaceTest : public ::testing::Test {
 protected:
  ConfigHome home_;  // a temporary folder of our own
  // Built from home_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  fs::path dir_ = home_.Root() / "files";
  void SetUp() override { fs::create_directories(dir_); }
};

TEST(ConfigFolder, FollowsXdgConfigHomeOrTheHomeFolder) {
  ConfigHome home;
  struct Case {
    const char *xdg;
    std::string folder;
  };
  const std::string h = (home.Root() / "home").string();
  const Case cases[] = {
      {"/somewhere/config", "/somewhere/config/tr5120-programmer"},
      {nullptr, h + "/.config/tr5120-programmer"},
      {"relative/config", h + "/.config/tr5120-programmer"},  // the rules ignore a relative one
      {"", h + "/.config/tr5120-programmer"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(ConfigFolderPath(), c.folder);
    EXPECT_EQ(ConfigFilePath("settings.conf"), c.folder + "/settings.conf");
  }
}

TEST(StateFolder, FollowsXdgStateHomeOrTheHomeFolderAndIsCreatedPrivate) {
  ConfigHome home;
  const std::string h = (home.Root() / "home").string();
  const struct {
    const char *xdg;
    std::string folder;
  } cases[] = {
      {"/somewhere/state", "/somewhere/state/tr5120-programmer"},
      {nullptr, h + "/.local/state/tr5120-programmer"},
      {"relative/state", h + "/.local/state/tr5120-programmer"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
    EXPECT_EQ(StateFolderPath(), c.folder);
  }
  // Unset again, so that the folder is really made below the test's own home and not below
  // /somewhere.
  ScopedEnv xdg("XDG_STATE_HOME", nullptr);
  ASSERT_EQ(MakeStateFolder(), 0);
  EXPECT_EQ(ModeOf(fs::path(h) / ".local" / "state" / "tr5120-programmer"), 0700u);
}

TEST(ConfigFolder, IsCreatedPrivateWithItsParents) {
  ConfigHome home;
  // Neither a nor b is there yet, so one call has to make three folders, each of them 0700.
  ScopedEnv xdg("XDG_CONFIG_HOME", (home.Root() / "a" / "b").c_str());
  ASSERT_EQ(MakeConfigFolder(), 0);
  for (const fs::path &p :
       {home.Root() / "a", home.Root() / "a" / "b", home.Root() / "a" / "b" / "tr5120-programmer"})
    EXPECT_EQ(ModeOf(p), 0700u) << p;
  EXPECT_EQ(MakeConfigFolder(), 0);  // there already
  // A file where the folder should be is reported, not replaced.
  fs::remove(home.Root() / "a" / "b" / "tr5120-programmer");
  Write(home.Root() / "a" / "b" / "tr5120-programmer", "x");
  EXPECT_EQ(MakeConfigFolder(), ENOTDIR);
}

TEST(DocumentsFolder, FollowsTheDesktopsUserDirsElseHomeDocuments) {
  ConfigHome home;
  const std::string h = (home.Root() / "home").string();
  // The desktop keeps this file in the configuration folder, which the expected results take to be
  // config below the test's root.
  const fs::path dirs = home.Root() / "config" / "user-dirs.dirs";
  struct Case {
    const char *name;
    const char *file;  // nullptr: no user-dirs.dirs
    std::string folder;
  };
  // $HOME at the start of a value is expanded, an escaped quote becomes a plain one and a trailing
  // slash goes, so "$HOME/" gives the home folder itself. A value that is relative or lacks its
  // closing quote falls back to Documents, as a missing entry does.
  const Case cases[] = {
      {"no file", nullptr, h + "/Documents"},
      {"below home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       h + "/Dokumente"},
      {"absolute, escaped quote, trailing slash",
       "# comment\n  XDG_DOCUMENTS_DIR=\"/data/my \\\"docs\\\"/\"\n", "/data/my \"docs\""},
      {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", h},
      {"relative is not a folder", "XDG_DOCUMENTS_DIR=\"docs\"\n", h + "/Documents"},
      {"unclosed quote", "XDG_DOCUMENTS_DIR=\"$HOME/x\n", h + "/Documents"},
      {"other entries only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", h + "/Documents"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(dirs.parent_path());
    fs::remove(dirs);
    if (c.file) Write(dirs, c.file);
    EXPECT_EQ(DocumentsFolderPath(), c.folder);
  }
}

TEST(DocumentsFolder, MakeFolderPathMakesEveryPartOnceAndRefusesAFileInTheWay) {
  ConfigHome home;
  const fs::path deep = home.Root() / "d1" / "d2" / "TR5120 Programmer";
  ASSERT_EQ(MakeFolderPath(deep.string()), 0);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(MakeFolderPath(deep.string()), 0);
  Write(home.Root() / "file", "x");
  // A file stops it both as a parent and as the last part; the empty path names nothing and gives
  // ENOENT.
  EXPECT_EQ(MakeFolderPath((home.Root() / "file" / "sub").string()), ENOTDIR);
  EXPECT_EQ(MakeFolderPath((home.Root() / "file").string()), ENOTDIR);
  EXPECT_EQ(MakeFolderPath(""), ENOENT);
}

TEST_F(ReplaceTest, NewAndExistingFilesGetTheirContentModeAndNoLeftovers) {
  const fs::path f = dir_ / "settings.conf";
  ASSERT_EQ(ReplaceFileContent(f, "first\n", 0640), 0);
  EXPECT_EQ(Read(f), "first\n");
  EXPECT_EQ(ModeOf(f), 0640u);
  // An existing file keeps the mode its owner gave it, unless told otherwise.
  chmod(f.c_str(), 0664);
  // 0664 is neither the 0600 passed here nor what the usual umask of 022 would leave of it (0644),
  // so the check below shows that the old file's mode was carried over.
  ASSERT_EQ(ReplaceFileContent(f, "second\n", 0600), 0);
  EXPECT_EQ(Read(f), "second\n");
  EXPECT_EQ(ModeOf(f), 0664u);
  ASSERT_EQ(ReplaceFileContent(f, "third\n", 0600, /*alwaysMode=*/true), 0);
  EXPECT_EQ(ModeOf(f), 0600u);
  ASSERT_EQ(ReplaceFileContent(f, "", 0600), 0);
  EXPECT_EQ(Read(f), "");
  // Also shows that the empty content left an empty file and not a missing one, which Read cannot
  // tell apart.
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"settings.conf"});
}

// A link keeps being a link: the file it leads to gets the new content, in
// that file's folder, however the link is written.
TEST_F(ReplaceTest, ALinkKeepsItsLinkAndItsTargetGetsTheContent) {
  // The links sit in another folder than the file, so "../real/hist.dat" must be taken from the
  // link's folder: from links it leads to real/hist.dat below dir_, from dir_ itself it would lead
  // outside.
  fs::create_directories(dir_ / "real");
  fs::create_directories(dir_ / "links");
  struct Case {
    const char *name;
    std::string linkText;
  };
  const Case cases[] = {
      {"relative", "../real/hist.dat"},
      {"absolute", (dir_ / "real" / "hist.dat").string()},
      {"chain", "hop"},  // hop -> ../real/hist.dat
  };
  fs::create_symlink("../real/hist.dat", dir_ / "links" / "hop");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir_ / "real" / "hist.dat", "old\n");
    // Unlike the 0644 passed below, so the mode check shows that the target's own mode is kept.
    chmod((dir_ / "real" / "hist.dat").c_str(), 0604);
    const fs::path link = dir_ / "links" / c.name;
    fs::create_symlink(c.linkText, link);
    ASSERT_EQ(ReplaceFileContent(link, std::string("new ") + c.name, 0644), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), c.linkText);
    EXPECT_EQ(Read(dir_ / "real" / "hist.dat"), std::string("new ") + c.name);
    EXPECT_EQ(ModeOf(dir_ / "real" / "hist.dat"), 0604u);
    EXPECT_EQ(Names(dir_ / "real"), std::vector<std::string>{"hist.dat"});
  }
  // A link to a file not there yet makes that file; a loop is refused.
  fs::create_symlink("../real/later.dat", dir_ / "links" / "later");
  ASSERT_EQ(ReplaceFileContent(dir_ / "links" / "later", "made", 0644), 0);
  EXPECT_EQ(Read(dir_ / "real" / "later.dat"), "made");
  fs::create_symlink("loop2", dir_ / "links" / "loop1");
  fs::create_symlink("loop1", dir_ / "links" / "loop2");
  // loop1 leads to loop2 and back, so following it has no end; the answer is an error, not a hang.
  EXPECT_EQ(ReplaceFileContent(dir_ / "links" / "loop1", "x", 0644), ELOOP);
}

TEST_F(ReplaceTest, TheOwnerIsKeptWherePermitted) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const fs::path f = dir_ / "hist.dat";
  Write(f, "old");
  // A file newly made by root belongs to user 0, so 65534 afterwards means the owner and group
  // were carried over, here also through a link.
  ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
  const fs::path link = dir_ / "link";
  fs::create_symlink("hist.dat", link);
  ASSERT_EQ(ReplaceFileContent(link, "new", 0644), 0);
  struct stat st {};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(Read(f), "new");
}

TEST_F(ReplaceTest, AFailureLeavesTheOldFileWhole) {
  const fs::path f = dir_ / "settings.conf";
  Write(f, "old content\n");
  // Something that is not a regular file is never replaced.
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(ReplaceFileContent(dir_ / "folder", "x", 0644), EISDIR);
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  // A write that fails half-way (the file size limit of a child process).
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing
    // 4 bytes is less than the 26 of the new content, so the write cannot finish.
    struct rlimit limit {
      4, 4
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit leaves without running destructors or the test framework's own ending, so the child
    // cleans up nothing that the parent still checks; the result travels as the exit code.
    _exit(ReplaceFileContent(f, "a much longer new content\n", 0644) == EFBIG ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(f), "old content\n");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"folder", "settings.conf"}));
}

TEST_F(ReplaceTest, ReadWholeFileRefusesWhatIsNoFileOrTooLarge) {
  std::string text = "kept";
  Write(dir_ / "small", "12345");
  // The limit is inclusive: 5 bytes pass a limit of 5 and fail one of 4 with EFBIG.
  EXPECT_EQ(ReadWholeFile(dir_ / "small", 5, &text), 0);
  EXPECT_EQ(text, "12345");
  EXPECT_EQ(ReadWholeFile(dir_ / "small", 4, &text), EFBIG);
  EXPECT_EQ(ReadWholeFile(dir_ / "missing", 4, &text), ENOENT);
  EXPECT_EQ(ReadWholeFile(dir_, 4, &text), EISDIR);
  // A plain open of a pipe for reading waits for a writer, and there is none here.
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(ReadWholeFile(dir_ / "pipe", 4, &text), EINVAL);  // and it does not hang
  // Still the first result: the four refused reads leave the caller's text alone.
  EXPECT_EQ(text, "12345");
}

}  // namespace
