// The ID offset field: a whole number within its bounds. What is typed is taken as it
// stands until the field is read: text that is no whole number counts as 0, and a number
// beyond a bound becomes that bound.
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
