// The GO/STOP button, the start-up query and the polling worker.
#pragma once

int GoCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void InitialControllerQuery();
void DimAllControls();
void ShowStopButton();
void ShowGoButton();
int MonitorWorker(void *functionData);
void MonitorWorkerEnded(int poolHandle, int functionID, unsigned event, int value,
                        void *callbackData);

// True from the scheduling of a worker until its end notice has run on the
// user-interface thread; a GO press meanwhile is ignored.
bool MonitorWorkerActive();
