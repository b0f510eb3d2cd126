// Temporary folders and files for tests: a fresh folder removed with all it
// holds (write permission a test took away is given back first), the current
// folder changed for a while (the program keeps hist.dat in the folder it
// starts from), and whole files read and written as bytes.
//
//   testing_support::TempDir dir("tr-history");
//   testing_support::WorkIn here(dir.Path());       // until `here` goes
//   testing_support::WriteFile("hist.dat", "...");
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testing_support {

class TempDir {
 public:
  // A new folder of its own in the system's temporary folder (create_directory
  // makes it only where nothing has that name yet, as mkdtemp does).
  explicit TempDir(const std::string &prefix = "tr-test") {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random() % 1000000000));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no temporary folder");
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The current folder is `dir` for the life of the object.
class WorkIn {
 public:
  explicit WorkIn(const std::filesystem::path &dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkIn() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  WorkIn(const WorkIn &) = delete;
  WorkIn &operator=(const WorkIn &) = delete;

 private:
  std::filesystem::path old_;
};

// The whole file as bytes; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces the file's content with `bytes`.
inline void WriteFile(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testing_support
