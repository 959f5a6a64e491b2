/*
 * Extends a line edit with a browse button over its right end, and shortens a text too long for
 * the field while it lacks the focus. A click on the button and the browse keys both end in
 * buttonClicked. Shortening affects painting only; text() stays whole.
 */
#include "window/qt/ButtonEdit.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include "window/form/FormLayout.h"

namespace larkspan::ui {

TRzButtonEdit::TRzButtonEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setText(QStringLiteral("…"));
  button_->setCursor(Qt::ArrowCursor);
  // Clicking the button leaves the focus where it is, and Tab does not stop on it.
  button_->setFocusPolicy(Qt::NoFocus);
  // Keeps text from running under the button; TextArea subtracts the same margins.
  setTextMargins(0, 0, kButtonWidth, 0);
  connect(button_, &QToolButton::clicked, this, &TRzButtonEdit::buttonClicked);
  connect(this, &QLineEdit::textChanged, this, &TRzButtonEdit::UpdateToolTip);
  UpdateToolTip();
}

void TRzButtonEdit::UpdateToolTip() {
  const QString hint = QString::fromUtf8(form::kBrowseKeyHint.data(),
                                         static_cast<qsizetype>(form::kBrowseKeyHint.size()));
  // The tooltip carries the whole text, which the field may show shortened.
  setToolTip(text().isEmpty() ? hint : text() + QStringLiteral("\n") + hint);
  button_->setToolTip(hint);
}

void TRzButtonEdit::keyPressEvent(QKeyEvent* event) {
  const bool browseKey =
      event->key() == Qt::Key_F4 ||
      (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier));
  if (browseKey) {
    if (button_->isEnabled()) emit buttonClicked();
    // Accepted even with the button disabled, so the key is not passed on.
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

QRect TRzButtonEdit::TextArea() const {
  // The line edit keeps this much room on either side of its text.
  constexpr int kTextSideMargin = 2;
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
      .marginsRemoved(textMargins())
      .adjusted(kTextSideMargin, 0, -kTextSideMargin, 0);
}

QString TRzButtonEdit::ShownText() const {
  // With the focus the whole text shows, to be edited where the cursor is.
  if (hasFocus()) return text();
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextArea().width());
}

void TRzButtonEdit::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  // A text that fits, or is being edited, takes the normal painting with cursor and selection.
  if (shown == text()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  // The base painting is skipped here, so the frame and background must be drawn first.
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  painter.drawText(TextArea(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void TRzButtonEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // Leaves one pixel for the frame: at height 22 the button is 20 high.
  button_->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, height() - 2);
}

}  // namespace larkspan::ui
