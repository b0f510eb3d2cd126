// The settings store in the shape of the Windows registry: a root key, a key
// path ("SOFTWARE\\Varnell\\TR5120 Programmer") and named 32-bit values.
// One implementation per platform behind these calls:
//   registry_posix.cpp  each key is a group of the user's settings.conf
//                       (config_files.h tells where it lies): the program's
//                       key is [Settings], its sub-key "...\\Recording" is
//                       [Recording]; the values are its entries, numbers in
//                       decimal and texts as they are;
//   registry_win32.cpp  the real registry, REG_DWORD and REG_SZ values. A
//                       standard user may write HKEY_CURRENT_USER only; a read
//                       of a key that HKEY_CURRENT_USER does not have yet is
//                       answered from HKEY_LOCAL_MACHINE's key, so the
//                       settings of an installation carry over to the user's
//                       first start. Other groups live under sub-keys of the
//                       key, which its value count does not see.
// Results are 0 on success and a negative code on failure; GetGeneralErrorString
// turns a code into a text.
#pragma once

#include <cstdint>
#include <string>

// Root keys. Their values are those Windows gives its predefined keys, so
// that the Windows implementation passes them on unchanged. (<windows.h>
// defines the same names with the same values.)
using RegRootKey = std::uintptr_t;
#ifndef HKEY_CURRENT_USER
#define HKEY_CURRENT_USER (static_cast<RegRootKey>(0x80000001u))
#endif
#ifndef HKEY_LOCAL_MACHINE
#define HKEY_LOCAL_MACHINE (static_cast<RegRootKey>(0x80000002u))
#endif

// Failure codes. A system error is its errno, negated (-EACCES for a refused
// write; Windows errors are turned into the nearest errno); the store's own
// codes lie far below every errno.
enum {
  REG_ERR_KEY_NOT_FOUND = -10001,       // no such key, or it holds no value
  REG_ERR_VALUE_NOT_FOUND = -10002,     // the key has no value of that name
  REG_ERR_WRONG_TYPE = -10003,          // the value is not a 32-bit number
  REG_ERR_DUPLICATE_VALUE = -10004,     // the value is given more than once
  REG_ERR_UNKNOWN_KEY = -10005,         // a key this platform does not keep
  REG_ERR_INVALID_NAME = -10006,        // a value name the store cannot hold
  REG_ERR_NO_CONFIG_FOLDER = -10007,    // neither XDG_CONFIG_HOME nor a home folder is known
  REG_ERR_VALUE_NOT_STORABLE = -10008,  // a text the store cannot keep as it is
};

// Opens the key for reading and tells how many sub-keys and values it holds
// (either pointer may be null). A key with no value counts as missing; the
// values of a sub-key are the sub-key's own, never counted with its parent's.
int RegQueryInfoOnKey(RegRootKey rootKey, const char *subkey, unsigned int *subkeyCount,
                      unsigned int *valueCount);

// Reads one 32-bit value. A value of another type (a text that is not a
// whole decimal number 0..4294967295) is a failure; on every failure *value
// stays as it was.
int RegReadULong(RegRootKey rootKey, const char *subkey, const char *valueName, unsigned int *value);

// Writes one 32-bit value, creating the key (and the store) when missing.
// The store is replaced in one step: a failure leaves it as it was.
int RegWriteULong(RegRootKey rootKey, const char *subkey, const char *valueName, unsigned int value);

// Reads one text value (UTF-8). Any stored value reads as its text; on every
// failure *value stays as it was.
int RegReadString(RegRootKey rootKey, const char *subkey, const char *valueName, std::string *value);

// Writes one text value, creating the key (and the store) when missing, as
// RegWriteULong does. A text the store cannot keep unchanged (a line break,
// blanks at either end, a blank before ';') is refused with REG_ERR_VALUE_NOT_STORABLE.
int RegWriteString(RegRootKey rootKey, const char *subkey, const char *valueName, const char *value);

// A text for a failure code of the toolbox, without a final full stop
// ("Permission denied"). The text stays valid until the next call on the
// same thread.
const char *GetGeneralErrorString(int errorCode);
