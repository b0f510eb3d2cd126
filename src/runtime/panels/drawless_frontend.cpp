#include "runtime/panels/drawless_frontend.h"

#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "runtime/system/text.h"

namespace ui {

int DrawlessFrontEnd::saveControlImage(int, int, const std::string &, std::string *errorText) {
  if (errorText) *errorText = GetUILErrorString(UIE_NO_PICTURES);
  return UIE_NO_PICTURES;
}

void DrawlessFrontEnd::flushRedraws() { TakeDirty(); }

void DrawlessFrontEnd::measureText(const std::string &text, const std::string &, int *height, int *width) {
  EstimateTextSize(text, height, width);
}

}  // namespace ui
