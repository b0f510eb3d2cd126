// Data files that grow a line at a time, on real files: new files only, and
// whole lines only, also when the file-size limit cuts a write short.
#include "runtime/toolbox/data_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

using testing_support::ReadFile;

TEST(DataFile, LinesAreAppendedToANewFileOnly) {
  testing_support::TempDir dir("tr-data-file");
  const std::string path = (dir.Path() / "run.csv").string();
  DataFileHandle file = INVALID_DATA_FILE;
  ASSERT_EQ(DataFileCreate(path, &file), 0);
  EXPECT_EQ(DataFileAppend(file, "a,b\n"), 0);
  EXPECT_EQ(DataFileAppend(file, "1,2\n"), 0);
  // Readable at once, before the file is closed: a crash later loses nothing.
  EXPECT_EQ(ReadFile(path), "a,b\n1,2\n");
  EXPECT_EQ(DataFileClose(file), 0);

  DataFileHandle again = INVALID_DATA_FILE;
  EXPECT_EQ(DataFileCreate(path, &again), EEXIST);
  EXPECT_EQ(again, INVALID_DATA_FILE);
  EXPECT_EQ(ReadFile(path), "a,b\n1,2\n");
  EXPECT_EQ(DataFileCreate((dir.Path() / "no" / "x.csv").string(), &again), ENOENT);
}

TEST(DataFile, ALineThatDoesNotFitWholeIsTakenBack) {
  testing_support::TempDir dir("tr-data-file");
  const std::string path = (dir.Path() / "run.csv").string();
  DataFileHandle file = INVALID_DATA_FILE;
  ASSERT_EQ(DataFileCreate(path, &file), 0);
  const std::string line(40, 'x');
  int error = 0;
  {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 100;  // two lines and half of a third
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(DataFileAppend(file, line + "\n"), 0);
    EXPECT_EQ(DataFileAppend(file, line + "\n"), 0);
    error = DataFileAppend(file, line + "\n");
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(error, EFBIG);
  EXPECT_TRUE(DataFileIsFull(error));
  EXPECT_FALSE(DataFileIsFull(EIO));
  EXPECT_EQ(ReadFile(path), line + "\n" + line + "\n");
  EXPECT_EQ(DataFileClose(file), 0);
}

}  // namespace
