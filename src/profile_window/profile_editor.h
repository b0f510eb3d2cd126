// The profile editor (PROFPANEL): the profile's fields, its segments one row
// each with the fault of a row beside it, the selected row's cells, a preview
// of the planned curve with the set-value range, the total time and the
// finish time if started now; Save, Save As, Revert, Close (asking when there
// are unsaved changes). The profile file module reads, writes and checks the
// profile; the plan module plans the preview.
#pragma once

#include <string>
#include <vector>

#include "profiles/profile.h"

// Opens the editor with a copy of `profile` (nullptr: a new profile) saved
// at `path` ("" for one never saved). One editor at a time: a second
// opening brings the first to the front.
void OpenProfileEditor(const Profile *profile, const std::string &path);
// The editor's panel, 0 when closed.
int ProfileEditorPanel();
// As at process start.
void ResetProfileEditor();

// The check of one segment's cells as the operator typed them (texts in the
// profile's unit): "" or the reason ("target: must be from 25.0 to 450.0 °C").
struct SegmentCells {
  ProfileSegmentType type = SEGMENT_RAMP_RATE;
  std::string target, rate, duration, note;
};
std::string CheckSegmentCells(const SegmentCells &cells, bool celsius, ProfileSegment *segment);
// A number typed with a point or a comma as its decimal separator.
bool ParseTypedNumber(const std::string &text, double *value);

int ProfileFieldCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileSegmentsCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileCellCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileRowCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileSaveCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileSaveAsCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileRevertCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ProfileCloseCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
