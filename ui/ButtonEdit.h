// An edit field with a small browse button at its right end, which F4 or Alt+Down also
// presses. Its tooltip shows the whole text and those keys.
#pragma once

#include <QLineEdit>

class QToolButton;

namespace larkspan::ui {

class TRzButtonEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kButtonWidth = 15;

  explicit TRzButtonEdit(QWidget* parent = nullptr);
  QToolButton* button() const { return button_; }

 signals:
  void buttonClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateToolTip();

  QToolButton* button_;
};

}  // namespace larkspan::ui
