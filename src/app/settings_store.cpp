#include "app/settings_store.h"

// The persistent store arrives with its own change; until then every start
// uses the Settings panel's defaults and nothing is written at exit.
void LoadRegistrySettings() {}
void SaveRegistrySettings() {}
