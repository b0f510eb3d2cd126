// The chart's view: the operator pauses its scrolling to read what is on
// screen, and resumes to see the live end. Only the view stands still: the
// plot step, the polls and the recording go on while it is paused. There is
// something to hold still only while monitoring runs: Pause is dimmed
// otherwise, and STOP and GO both release it, so that a new run never
// starts "PAUSED".
#pragma once

// The Pause/Resume button beside the chart (Ctrl+P).
int ChartPauseCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Pauses (true) or resumes (false) the view; the button reads "Resume" while
// paused and "Pause" otherwise. User-interface thread.
void SetChartPaused(bool paused);
bool ChartPaused();
// A run starts (true) or ends (false): the view is released, and Pause is
// usable only while the run goes on.
void FollowMonitoringInChartView(bool monitoring);
