/*
 * Lays a tool button over the right end of a line edit and passes its clicks on as buttonClicked.
 */
#include "ButtonEdit.h"

#include <QToolButton>

namespace larkspan::ui {

TRzButtonEdit::TRzButtonEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setText(QStringLiteral("…"));
  button_->setCursor(Qt::ArrowCursor);
  button_->setFocusPolicy(Qt::NoFocus);
  setTextMargins(0, 0, kButtonWidth, 0);
  connect(button_, &QToolButton::clicked, this, &TRzButtonEdit::buttonClicked);
}

void TRzButtonEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // In a field of 525 by 22 the button starts at x = 509 and is 20 high.
  button_->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, height() - 2);
}

}  // namespace larkspan::ui
