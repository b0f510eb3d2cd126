// Reading what the panels show and what the operator was asked, as a test
// looks at it: control values, texts, labels and attributes from the panel
// model, the panels themselves, list labels, and the popups the headless
// front end put up. A read of a control that fails is a test failure of its
// own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/headless/headless.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"

namespace testing_support {

inline ui::ControlSnapshot Control(int panel, int control) {
  ui::ControlSnapshot c;
  EXPECT_TRUE(ui::CopyControl(panel, control, &c)) << "panel " << panel << " control " << control;
  return c;
}

inline double Value(int panel, int control) {
  double v = 0;
  EXPECT_EQ(GetCtrlVal(panel, control, &v), 0) << "panel " << panel << " control " << control;
  return v;
}

inline std::string Text(int panel, int control) {
  std::string v;
  EXPECT_EQ(GetCtrlVal(panel, control, &v), 0) << "panel " << panel << " control " << control;
  return v;
}

inline std::string Label(int panel, int control) {
  std::string v;
  EXPECT_EQ(GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, &v), 0)
      << "panel " << panel << " control " << control;
  return v;
}

inline int Attribute(int panel, int control, int attribute) {
  int v = -1;
  EXPECT_EQ(GetCtrlAttribute(panel, control, attribute, &v), 0)
      << "panel " << panel << " control " << control << " attribute " << attribute;
  return v;
}

inline bool Dimmed(int panel, int control) { return Attribute(panel, control, ATTR_DIMMED) != 0; }
inline bool Visible(int panel, int control) { return Attribute(panel, control, ATTR_VISIBLE) != 0; }

inline bool PanelExists(int panel) {
  ui::PanelSnapshot p;
  return ui::CopyPanel(panel, &p);
}

inline bool PanelVisible(int panel) {
  ui::PanelSnapshot p;
  return ui::CopyPanel(panel, &p) && p.visible;
}

// The one panel with this constant name, or 0.
inline int FindPanel(const std::string &constantName) {
  int found = 0;
  for (int handle : ui::ListPanels()) {
    ui::PanelSnapshot p;
    if (ui::CopyPanel(handle, &p) && p.constantName == constantName) {
      EXPECT_EQ(found, 0) << "two panels named " << constantName;
      found = handle;
    }
  }
  return found;
}

// The labels of a list box, first item first; none when there is no such list.
inline std::vector<std::string> ListLabels(int panel, int control) {
  std::vector<std::string> out;
  int n = 0;
  if (GetNumListItems(panel, control, &n) < 0) return out;
  for (int i = 0; i < n; ++i) {
    std::string label;
    GetLabelFromIndex(panel, control, i, &label);
    out.push_back(label);
  }
  return out;
}

// Every popup the headless front end was asked for, as "title/message".
inline std::vector<std::string> PopupLines() {
  std::vector<std::string> out;
  for (const auto &p : headless::Popups()) out.push_back(p.request.title + "/" + p.request.message);
  return out;
}

}  // namespace testing_support
