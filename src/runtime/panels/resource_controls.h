// Controls of a resource file, for the resource loader: one adapter per kind
// reads the fields that kind takes.
#pragma once

#include <memory>
#include <string>

#include "runtime/panels/model_store.h"
#include "runtime/panels/resource_fields.h"

namespace ui::detail {

// The control an entry of a panel's "controls" describes; throws LoadError.
// panelWhere names the panel for messages ("panel MAINPANEL").
std::unique_ptr<Control> BuildControl(const json &j, const std::string &panelWhere);

}  // namespace ui::detail
