// The five settings that survive restarts (COM port, stored flag, chart time
// base, history shown, start-up sound).
#pragma once

void LoadRegistrySettings();
void SaveRegistrySettings();
