/*
 * Filters the characters in validate and settles the number in valueFromText.
 */
#include "SpinEdit.h"

#include <algorithm>

#include "conversion/OffsetText.h"

namespace larkspan::ui {

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  // Full-width digits from an input method become ASCII digits as they are typed.
  std::string ascii = conversion::AsciiFromFullWidthDigits(input.toStdString());
  if (!conversion::IsOffsetCharacters(ascii)) return QValidator::Invalid;
  input = QString::fromStdString(ascii);
  return QValidator::Acceptable;
}

int TSpinEdit::valueFromText(const QString& text) const {
  std::optional<std::int64_t> number = conversion::ParseDecimalOffset(text.toStdString());
  // The 0 is bounded too: with a minimum of 5 it becomes 5.
  if (!number) return qBound(minimum(), 0, maximum());
  // Clamped in 64 bits before the cast, because a number such as 5000000000 does not fit an int.
  return static_cast<int>(std::clamp<std::int64_t>(*number, minimum(), maximum()));
}

}  // namespace larkspan::ui
