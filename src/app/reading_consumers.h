// Who receives the desktop's readings, in order: the status line, the
// panel's displays, the chart, the recorder, the alarms. Later subsystems
// (profiles, the publisher) are added here, after these, and need nothing of
// the flow itself.
#pragma once

// Adds the desktop's consumers to the reading flow; calling it again
// replaces them (never twice in the flow).
void WireReadingConsumers();
