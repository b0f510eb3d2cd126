// The console front end: the event loop of a run on a terminal or in a
// script, with no window and no display. Time is the real steady clock;
// timers and idle events fire when due. Nobody is there to answer a popup:
// each goes to the popup sink (by default one line on standard error) and is
// answered at once as its Escape button would be (a message's OK, a
// question's "No"), so nothing ever waits for an operator. Nothing is drawn
// and nothing printed; the bell is silent.
#pragma once

#include <functional>
#include <string>

#include "runtime/panels/frontend.h"

namespace console {

// Receives every popup, on the user-interface thread (a popup asked for by
// another thread is handed over to it first).
using PopupSink = std::function<void(const ui::PopupRequest &request)>;

// Installs the console front end; the calling thread becomes the
// user-interface thread. A null sink writes each popup with PopupLine to
// standard error.
void Install(PopupSink sink = nullptr);
void Uninstall();

// A popup as one line, without its line end: "TITLE: text", the text's own
// line breaks turned into spaces.
std::string PopupLine(const ui::PopupRequest &request);

}  // namespace console
