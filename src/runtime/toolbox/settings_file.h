// The text of settings.conf: INI groups of name=value entries, read with
// Debian's libinih and changed line by line, so that comments, blank lines,
// groups and entries the program does not know survive every save.
//
//   # what the operator wrote stays
//   [Settings]
//   COM=3
//   [Ports]
//   5=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX2-if00-port0
//
// Group and entry names compare without regard to case. Comment lines start
// with '#' or ';'; a ';' after a blank ends an entry's value (an inline
// comment). A value cannot go on over several lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The file's name in the configuration folder (config_files.h).
#define SETTINGS_FILE_NAME "settings.conf"

// Files larger than this are not settings files; the store refuses them
// (EFBIG) rather than read or rewrite them.
constexpr size_t SETTINGS_FILE_MAX_SIZE = 1 << 20;

// The text of settings.conf; a file that does not exist yet reads as empty.
// 0, or an errno (ENOENT when no configuration folder is known).
int ReadSettingsFile(std::string *text);
// Replaces settings.conf with `text` in one step (config_files.h), creating
// the configuration folder when missing. 0, or an errno.
int WriteSettingsFile(const std::string &text);

class SettingsText {
 public:
  struct Entry {
    std::string name;   // as written, without surrounding blanks
    std::string value;  // without surrounding blanks and inline comment
    size_t line = 0;    // index of its line in the text
  };

  // Text of at most SETTINGS_FILE_MAX_SIZE bytes (the parser's longest line).
  explicit SettingsText(std::string text = "");

  // The entries of a group, in the order of the text (every group of that
  // name counts, and a name may come more than once).
  std::vector<Entry> Entries(std::string_view group) const;

  // Gives `name` the value `value` in `group`: the first entry of that name
  // is changed in place (its spacing and inline comment stay) and any later
  // one is removed; a new entry goes after the group's last entry, or into a
  // new group at the end. false, and nothing changes, when the value cannot
  // be written so that it reads back the same (a line break, surrounding
  // blanks, a blank followed by ';') or the name is no valid entry name.
  bool Set(std::string_view group, std::string_view name, std::string_view value);

  const std::string &Text() const { return text_; }

  // True when `value` survives a write and a read unchanged.
  static bool Writable(std::string_view value);

 private:
  void Parse();
  void Rebuild(const std::vector<std::string> &lines);

  std::string text_;
  std::vector<std::string> lines_;  // the text cut after each '\n'
  struct Record {
    std::string group;
    Entry entry;
  };
  std::vector<Record> records_;
};

// A whole decimal number 0..4294967295, as the store writes its values
// ("007" reads as 7; signs, blanks, other bases and fractions do not read).
bool ParseStoredNumber(std::string_view text, unsigned int *value);
std::string StoredNumberText(unsigned int value);
