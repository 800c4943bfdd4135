#pragma once

#include "Editor/Inspectors/ComponentEditor2.h"

#include <map>
#include <string>

// The editor's own component panels by component type name; the panel table starts with them.
const std::map<std::string, ComponentEditor2::Factory>& builtInComponentPanels();
