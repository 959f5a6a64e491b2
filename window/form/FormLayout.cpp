/*
 * Looks up a control's row in the constant layout table by exact name; a miss throws
 * std::logic_error.
 */
#include "window/form/FormLayout.h"

#include <stdexcept>
#include <string>

namespace larkspan::form {

const ControlRow& ControlNamed(std::string_view name) {
  for (const ControlRow& control : kControls) {
    if (control.name == name) return control;
  }
  throw std::logic_error("the layout has no control named " + std::string(name));
}

}  // namespace larkspan::form
