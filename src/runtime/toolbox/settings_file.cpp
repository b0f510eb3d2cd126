// settings.conf as text: libinih reads it; our own line edits write it.
#include "runtime/toolbox/settings_file.h"

#include <errno.h>
#include <ini.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>

#include "runtime/toolbox/config_files.h"

namespace {

// Debian's libinih takes its options at run time. Values over several lines
// are off: a line that starts with a blank is an entry of its own, so every
// entry is exactly one line and the line edits below can never leave a stray
// continuation behind. Lines may be as long as the whole file: the line
// buffer grows instead of cutting a long line into two.
void ConfigureParser() {
  static std::once_flag once;
  std::call_once(once, [] {
    ini_allow_multiline = false;
    ini_use_stack = false;
    ini_allow_realloc = true;
    ini_max_line = static_cast<int>(SETTINGS_FILE_MAX_SIZE) + 8;
  });
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Hands the parser one line of ours at a time, so that every entry it
// reports belongs to exactly one of our lines.
struct LineFeed {
  const std::vector<std::string> *lines;
  size_t next = 0;     // line to hand out
  size_t offset = 0;   // how much of it is handed out already
  size_t current = 0;  // line the parser works on
};

char *FeedLine(char *out, int size, void *stream) {
  auto *feed = static_cast<LineFeed *>(stream);
  if (size <= 1 || feed->next >= feed->lines->size()) return nullptr;
  const std::string &line = (*feed->lines)[feed->next];
  feed->current = feed->next;
  const size_t n = std::min(static_cast<size_t>(size - 1), line.size() - feed->offset);
  std::memcpy(out, line.data() + feed->offset, n);
  out[n] = '\0';
  // The parser sees a line only up to a NUL byte and then asks for the next
  // one: the rest of this line is dropped, as the parser drops it.
  const bool nul = std::memchr(out, '\0', n) != nullptr;
  feed->offset += n;
  if (nul || feed->offset >= line.size()) {
    ++feed->next;
    feed->offset = 0;
  }
  return out;
}

struct Collector {
  LineFeed *feed;
  std::vector<std::pair<std::string, SettingsText::Entry>> *out;
};

int CollectEntry(void *user, const char *section, const char *name, const char *value) {
  auto *c = static_cast<Collector *>(user);
  SettingsText::Entry e;
  e.name = name ? name : "";
  e.value = value ? value : "";
  e.line = c->feed->current;
  c->out->emplace_back(section ? section : "", std::move(e));
  return 1;
}

// The line's text as the parser sees it: without its line end and without
// anything after a NUL byte.
std::string_view Content(const std::string &line) {
  std::string_view s(line);
  if (size_t nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

std::string_view LineEnd(const std::string &line) {
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return "\r\n";
  if (!line.empty() && line.back() == '\n') return "\n";
  return "";
}

// An entry's line with a new value: what stands before the value, the
// blanks around it and an inline comment stay as they were.
std::string WithValue(const std::string &line, std::string_view value) {
  const std::string_view content = Content(line);
  const size_t delimiter = content.find_first_of("=:");
  const std::string_view head = content.substr(0, delimiter + 1);
  std::string_view rest = content.substr(delimiter + 1);
  // The parser's rule: ';' after a blank starts the comment.
  size_t comment = rest.size();
  bool wasBlank = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (wasBlank && rest[i] == ';') {
      comment = i;
      break;
    }
    wasBlank = IsBlank(rest[i]);
  }
  const std::string_view region = rest.substr(0, comment), tail = rest.substr(comment);
  size_t lead = 0;
  while (lead < region.size() && IsBlank(region[lead])) ++lead;
  size_t end = region.size();
  while (end > lead && IsBlank(region[end - 1])) --end;
  std::string_view before = region.substr(0, lead), after = region.substr(end);
  if (lead == region.size()) {
    // No value yet: the blanks stay in front of the comment they open.
    before = "";
    after = region;
  }
  std::string out;
  out.append(head).append(before).append(value).append(after).append(tail);
  out.append(LineEnd(line).empty() ? "\n" : LineEnd(line));
  return out;
}

// The group a line opens, as the parser reads a "[name]" line; false for
// any other line.
bool GroupHeader(const std::string &line, bool first, std::string *group) {
  std::string_view s = Content(line);
  if (first && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  if (s.empty() || s.front() != '[') return false;
  bool wasBlank = false;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == ']') {
      *group = std::string(s.substr(1, i - 1));
      return true;
    }
    if (wasBlank && s[i] == ';') return false;
    wasBlank = IsBlank(s[i]);
  }
  return false;
}

// The last line that opens `group`, or lines.size().
size_t LastHeaderOf(const std::vector<std::string> &lines, std::string_view group) {
  std::string header;
  for (size_t i = lines.size(); i-- > 0;)
    if (GroupHeader(lines[i], i == 0, &header) && SameName(header, group)) return i;
  return lines.size();
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += l;
  return text;
}

// Puts `entry` on the line after `index`, ending that line first if it has
// no line end (the last line of a file may not).
void InsertAfter(std::vector<std::string> *lines, size_t index, const std::string &entry,
                 const std::string &eol) {
  if (LineEnd((*lines)[index]).empty()) (*lines)[index] += eol;
  lines->insert(lines->begin() + static_cast<long>(index) + 1, entry);
}

bool HasEntry(const SettingsText &t, std::string_view group, std::string_view name, std::string_view value) {
  for (const auto &e : t.Entries(group))
    if (SameName(e.name, name) && e.value == value) return true;
  return false;
}

bool WritableName(std::string_view name) {
  if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
  if (std::strchr(";#[", name.front())) return false;
  if (name.find_first_of("=:\r\n") != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  for (size_t i = 1; i < name.size(); ++i)
    if (name[i] == ';' && IsBlank(name[i - 1])) return false;
  return true;
}

}  // namespace

SettingsText::SettingsText(std::string text) : text_(std::move(text)) { Parse(); }

void SettingsText::Parse() {
  lines_.clear();
  records_.clear();
  for (size_t from = 0; from < text_.size();) {
    size_t nl = text_.find('\n', from);
    const size_t end = nl == std::string::npos ? text_.size() : nl + 1;
    lines_.push_back(text_.substr(from, end - from));
    from = end;
  }
  ConfigureParser();
  LineFeed feed{&lines_};
  std::vector<std::pair<std::string, Entry>> found;
  Collector collector{&feed, &found};
  // A line the parser cannot read is no entry; the others still count.
  ini_parse_stream(FeedLine, &feed, CollectEntry, &collector);
  for (auto &[group, entry] : found) records_.push_back(Record{group, std::move(entry)});
}

void SettingsText::Rebuild(const std::vector<std::string> &lines) {
  text_ = Joined(lines);
  Parse();
}

std::vector<SettingsText::Entry> SettingsText::Entries(std::string_view group) const {
  std::vector<Entry> out;
  for (const Record &r : records_)
    if (SameName(r.group, group)) out.push_back(r.entry);
  return out;
}

bool SettingsText::Writable(std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  if (value.find('\0') != std::string_view::npos) return false;
  if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) return false;
  for (size_t i = 1; i < value.size(); ++i)
    if (value[i] == ';' && IsBlank(value[i - 1])) return false;
  return true;
}

bool SettingsText::Set(std::string_view group, std::string_view name, std::string_view value) {
  if (!WritableName(name) || !Writable(value) || group.empty() ||
      group.find_first_of("]\r\n") != std::string_view::npos || group.find('\0') != std::string_view::npos)
    return false;
  std::vector<std::string> lines = lines_;
  std::vector<size_t> same;
  size_t lastOfGroup = lines.size();
  for (const Record &r : records_) {
    if (!SameName(r.group, group)) continue;
    lastOfGroup = r.entry.line;
    if (SameName(r.entry.name, name)) same.push_back(r.entry.line);
  }
  if (!same.empty()) {
    lines[same[0]] = WithValue(lines[same[0]], value);
    for (size_t i = same.size(); i-- > 1;) lines.erase(lines.begin() + static_cast<long>(same[i]));
    Rebuild(lines);
    return true;
  }
  const std::string eol = !lines.empty() && LineEnd(lines[0]) == "\r\n" ? "\r\n" : "\n";
  const std::string entry = std::string(name) + "=" + std::string(value) + eol;
  if (lastOfGroup < lines.size()) {
    InsertAfter(&lines, lastOfGroup, entry, eol);
    Rebuild(lines);
    return true;
  }
  // Under an empty group of that name, when the parser agrees it is one.
  if (const size_t header = LastHeaderOf(lines, group); header < lines.size()) {
    std::vector<std::string> tried = lines;
    InsertAfter(&tried, header, entry, eol);
    if (HasEntry(SettingsText(Joined(tried)), group, name, value)) {
      Rebuild(tried);
      return true;
    }
  }
  // Else a group of its own at the end, after a blank line.
  if (!lines.empty() && LineEnd(lines.back()).empty()) lines.back() += eol;
  if (!lines.empty() && !Content(lines.back()).empty()) lines.push_back(eol);
  lines.push_back("[" + std::string(group) + "]" + eol);
  lines.push_back(entry);
  Rebuild(lines);
  return true;
}

bool ParseStoredNumber(std::string_view text, unsigned int *value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  unsigned int v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *value = v;
  return true;
}

std::string StoredNumberText(unsigned int value) {
  char buffer[16];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

int ReadSettingsFile(std::string *text) {
  const std::string path = ConfigFilePath(SETTINGS_FILE_NAME);
  if (path.empty()) return ENOENT;
  const int err = ReadWholeFile(path, SETTINGS_FILE_MAX_SIZE, text);
  if (err == ENOENT) {
    text->clear();
    return 0;
  }
  return err;
}

int WriteSettingsFile(const std::string &text) {
  if (int err = MakeConfigFolder()) return err;
  // A new file is private, like the folder it is in.
  return ReplaceFileContent(ConfigFilePath(SETTINGS_FILE_NAME), text, 0600);
}
