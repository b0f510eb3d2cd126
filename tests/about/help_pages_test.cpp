// The help pages the help viewer shows for "tr5120_prgmr.hlp": the context
// map names existing pages, every local link and anchor resolves, every page
// is reachable from the contents, and each is UTF-8 with the shared style.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/build_paths.h"

namespace {

namespace fs = std::filesystem;

// Pages are judged as they lie in the source tree, so a broken link shows without a fresh copy
// step. Pages() lists them, LocalLinks() pulls the targets out of each, and only the last test
// also reads the copy beside the program.
const fs::path kHelpDir = fs::path(TR_SOURCE_DIR) / "resources" / "help";

using testing_support::ReadFile;

// Walks from lead byte to lead byte: the high bits of the lead give the number of continuation
// bytes, and each of those must look like 10xxxxxx. Empty text is valid.
bool ValidUtf8(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;  // continuation bytes that follow
    if (c >= 0x80) {
      if ((c & 0xE0) == 0xC0)
        n = 1;
      else if ((c & 0xF0) == 0xE0)
        n = 2;
      else if ((c & 0xF8) == 0xF0)
        n = 3;
      else
        return false;
    }
    // Must come before the loop that reads s[i + k]. Text ending in a lone 0xC3 has n = 1 at the
    // last index, so i + n equals the size and the sequence is cut short.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

std::vector<std::string> Pages() {
  std::vector<std::string> pages;
  // Subfolders are not entered and the order is unspecified, so callers must not rely on it.
  for (const auto &entry : fs::directory_iterator(kHelpDir))
    if (entry.path().extension() == ".html") pages.push_back(entry.path().filename().string());
  return pages;
}

// Local link targets of a page: (file, anchor); file empty for "#anchor".
std::vector<std::pair<std::string, std::string>> LocalLinks(const std::string &html) {
  std::vector<std::pair<std::string, std::string>> links;
  // The delimiter "re" is needed because the pattern itself contains )" which would end a plain
  // raw string. The match also takes in the link to the style sheet.
  static const std::regex href(R"re(href="([^"]*)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[1];
    if (target.rfind("http:", 0) == 0 || target.rfind("https:", 0) == 0 || target.rfind("mailto:", 0) == 0)
      continue;
    const size_t hash = target.find('#');
    // "a.html#b" gives ("a.html", "b"). Without a hash, substr(0, npos) keeps the whole target and
    // the anchor is empty.
    links.emplace_back(target.substr(0, hash), hash == std::string::npos ? "" : target.substr(hash + 1));
  }
  return links;
}

TEST(HelpPages, ContextMapNamesExistingPagesAndTheSettingsTopic) {
  const nlohmann::json map = nlohmann::json::parse(ReadFile(kHelpDir / "contexts.json"));
  ASSERT_TRUE(map.is_object());
  // Has to stop the test on failure, since the lookup below needs the key to exist.
  ASSERT_TRUE(map.contains("5"));
  EXPECT_EQ(map["5"], "settings.html");
  for (const auto &[context, page] : map.items()) {
    // The keys are JSON strings, and std::stoul throws on one that does not start with a number.
    EXPECT_NO_THROW(static_cast<void>(std::stoul(context))) << context;
    ASSERT_TRUE(page.is_string()) << context;
    EXPECT_TRUE(fs::exists(kHelpDir / page.get<std::string>())) << context;
  }
  EXPECT_TRUE(fs::exists(kHelpDir / "index.html"));
}

TEST(HelpPages, EveryLinkResolvesAndEveryPageIsReachableFromTheContents) {
  std::map<std::string, std::string> html;
  for (const std::string &page : Pages()) html[page] = ReadFile(kHelpDir / page);
  // The walk below starts here; without this page html[page] would insert an empty one.
  ASSERT_TRUE(html.count("index.html"));

  for (const auto &[page, text] : html) {
    SCOPED_TRACE(page);
    EXPECT_TRUE(ValidUtf8(text));
    EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(text.find("href=\"help.css\""), std::string::npos);
    EXPECT_NE(text.find("<title>"), std::string::npos);
    for (const auto &[file, anchor] : LocalLinks(text)) {
      // A bare "#top" points into the page that holds it.
      const std::string target = file.empty() ? page : file;
      ASSERT_TRUE(fs::exists(kHelpDir / target)) << "link to " << target;
      // Targets that are not pages, such as help.css, only have to exist; their text was never
      // loaded.
      if (!anchor.empty() && html.count(target)) {
        const std::string &t = html[target];
        EXPECT_TRUE(t.find("id=\"" + anchor + "\"") != std::string::npos ||
                    t.find("name=\"" + anchor + "\"") != std::string::npos)
            << target << "#" << anchor;
      }
    }
  }

  std::set<std::string> reached{"index.html"};
  std::vector<std::string> todo{"index.html"};
  // insert().second is true only the first time a page is met, so pages that link to each other
  // are queued once and the walk ends. Links with an empty file or to something other than a page
  // drop out at html.count.
  while (!todo.empty()) {
    const std::string page = todo.back();
    todo.pop_back();
    for (const auto &[file, anchor] : LocalLinks(html[page]))
      if (html.count(file) && reached.insert(file).second) todo.push_back(file);
  }
  for (const auto &[page, text] : html) EXPECT_TRUE(reached.count(page)) << page << " unreachable";
}

// The build copies the pages beside the program, where the help viewer
// looks for the folder "help".
TEST(HelpPages, PagesLieBesideTheProgram) {
  for (const std::string &page : Pages())
    EXPECT_EQ(ReadFile(fs::path(testing_support::RuntimeDir()) / "help" / page), ReadFile(kHelpDir / page)) << page;
  // Pages() returns only .html files, so the style sheet needs a check of its own.
  EXPECT_TRUE(fs::exists(fs::path(testing_support::RuntimeDir()) / "help" / "help.css"));
}

}  // namespace
