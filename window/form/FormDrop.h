// What a folder or file dropped onto the window fills in: decided here, once for every view.
#pragma once

#include <filesystem>
#include <optional>

#include "core/files/FileCalls.h"
#include "window/form/FormView.h"

namespace larkspan::form {

struct DropPlacement {
  FormEdit edit;
  std::filesystem::path path;
};

// The path field at the point, in pixels of the layout table; none elsewhere.
std::optional<FormEdit> PathFieldAt(int x, int y);

// A folder goes to the Envir field, or its Envir subfolder when it holds one and is no Envir
// directory itself; a .txt file to the plug-in field whose default file name it has (letters
// of any case), otherwise to the plug-in field under the pointer. Anything else, or a .txt
// dropped elsewhere, fills in nothing.
std::optional<DropPlacement> PlaceDropped(core::FileCalls& files,
                                          const std::filesystem::path& dropped,
                                          std::optional<FormEdit> underPointer);

}  // namespace larkspan::form
