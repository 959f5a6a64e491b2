// The ID offset field: a whole decimal number within its bounds. It takes ASCII digits, "+"
// and "-" (full-width ones are turned into those as typed). What is typed is taken as it
// stands until the field is read: text that is no whole number counts as 0, and a number
// beyond a bound becomes that bound, however many digits it has.
#pragma once

#include <QSpinBox>

namespace larkspan::ui {

class TSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

 protected:
  QValidator::State validate(QString& input, int& position) const override;
  int valueFromText(const QString& text) const override;
};

}  // namespace larkspan::ui
