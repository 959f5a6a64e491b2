// An edit field with a small browse button at its right end, which F4 or Alt+Down also
// presses. Its tooltip shows the whole text and those keys. Without the focus, a text too long
// for the field shows its start and its end with the middle left out.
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
  // The text as the field shows it now.
  QString ShownText() const;

 signals:
  void buttonClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateToolTip();
  // Where the text is drawn: inside the frame, the margins and the button.
  QRect TextArea() const;

  QToolButton* button_;
};

}  // namespace larkspan::ui
