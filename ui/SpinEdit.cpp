#include "SpinEdit.h"

#include <QLocale>
#include <algorithm>

namespace larkspan::ui {

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  const QString decimalPoint = locale().decimalPoint();
  for (QChar c : input) {
    if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') &&
        !decimalPoint.contains(c)) {
      return QValidator::Invalid;
    }
  }
  return QValidator::Acceptable;
}

int TSpinEdit::valueFromText(const QString& text) const {
  bool whole = false;
  qlonglong number = text.toLongLong(&whole);
  if (!whole) return qBound(minimum(), 0, maximum());
  return static_cast<int>(std::clamp<qlonglong>(number, minimum(), maximum()));
}

}  // namespace larkspan::ui
