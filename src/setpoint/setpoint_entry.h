// Choosing a new set value: knob, the entry beside it, fine-tune arrows,
// preset buttons.
#pragma once

int ChangeKnob(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The "SV entry" typed into: sets the set value by the knob's rules.
int ChangeSvEntry(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int UpArrowFineTune(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int DnArrowFineTune(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Presets(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
