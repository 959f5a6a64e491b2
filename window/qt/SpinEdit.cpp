#include "window/qt/SpinEdit.h"

#include <algorithm>

#include "core/steps/OffsetText.h"
#include "window/form/FormBehaviour.h"

namespace larkspan::ui {

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  // Full-width digits from an input method become ASCII digits as they are typed.
  std::string ascii = core::AsciiFromFullWidthDigits(input.toStdString());
  if (!core::IsOffsetCharacters(ascii)) return QValidator::Invalid;
  input = QString::fromStdString(ascii);
  return QValidator::Acceptable;
}

// What the form's behaviour reads from the text, so that the field shows what a run uses:
// text that is no number (an emptied field) keeps the value shown before.
int TSpinEdit::valueFromText(const QString& text) const {
  return form::FormBehaviour::OffsetInField(core::Utf8String(text.toStdString())).value_or(value());
}

}  // namespace larkspan::ui
