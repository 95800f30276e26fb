/*
 * Shows a short text in a frameless window that deletes itself when closed. Show closes the pop-up
 * before it, applies the colours, margins and font of the record, then sizes, places and focuses
 * the new one. The event handlers close it again, and a shared QPointer remembers which pop-up is
 * current.
 */
#include "help/help_popup.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace velmor::help {

namespace {

// HTML Help's own look when the record leaves it to the default: black on pale yellow.
const QColor kDefaultForeground(0, 0, 0);
const QColor kDefaultBackground(255, 255, 225);
constexpr int kDefaultMargin = 8;

// The QPointer turns null once the pop-up has been deleted, so Current and Show never meet a
// dangling pointer.
QPointer<HelpPopup>& Showing() {
  static QPointer<HelpPopup> popup;
  return popup;
}

// A COLORREF (0x00BBGGRR), or `fallback` for -1.
QColor ColourOf(std::int32_t value, const QColor& fallback) {
  if (value == -1) return fallback;
  const auto bits = static_cast<std::uint32_t>(value);
  // Red is the lowest byte: 0x00E1FFFF gives red 255, green 255, blue 225, which is the default
  // background.
  return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

// Any negative margin means the default, whereas a colour does so for -1 alone. A margin of 0 is
// kept.
int MarginOf(std::int32_t value) { return value < 0 ? kDefaultMargin : value; }

}  // namespace

HelpPopup::HelpPopup(QWidget* owner) : QLabel(owner, Qt::Popup | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("HelpPopup"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setWordWrap(true);
  // Plain text keeps Qt from reading a text with "<" in it as markup.
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::StrongFocus);
}

// The pop-up deletes itself on closing, so a caller that keeps the result should hold it in a
// QPointer.
HelpPopup* HelpPopup::Show(QWidget* owner, const QString& text, const HH_POPUP& record) {
  if (HelpPopup* last = Showing()) last->close();
  auto* popup = new HelpPopup(owner);
  popup->setText(text);
  QPalette palette = popup->palette();
  palette.setColor(QPalette::WindowText, ColourOf(record.clrForeground, kDefaultForeground));
  palette.setColor(QPalette::Window, ColourOf(record.clrBackground, kDefaultBackground));
  popup->setPalette(palette);
  popup->setAutoFillBackground(true);
  popup->setContentsMargins(MarginOf(record.rcMargins.left), MarginOf(record.rcMargins.top),
                            MarginOf(record.rcMargins.right), MarginOf(record.rcMargins.bottom));
  if (record.pszFont != nullptr) {
    // "family, points[, charset][, BOLD ITALIC UNDERLINE]": the family and the size are used.
    const QStringList parts = QString::fromUtf8(record.pszFont).split(QLatin1Char(','));
    QFont font = popup->font();
    // QStringList::value gives an empty string for a missing part, so "Arial" alone changes the
    // family and leaves the size. "Arial, 10, , BOLD" sets Arial at 10 points.
    if (!parts.value(0).trimmed().isEmpty()) font.setFamily(parts.value(0).trimmed());
    bool ok = false;
    const int points = parts.value(1).trimmed().toInt(&ok);
    if (ok && points > 0 && points < 200) font.setPointSize(points);
    popup->setFont(font);
  }
  // The limit must be set before adjustSize, which then wraps long texts at 400 pixels and grows
  // in height.
  popup->setMaximumWidth(400);
  popup->adjustSize();
  popup->move(record.pt.x, record.pt.y);
  popup->show();
  // Key presses and the loss of focus reach the handlers below only if the pop-up had the focus.
  popup->setFocus();
  Showing() = popup;
  return popup;
}

HelpPopup* HelpPopup::Current() { return Showing(); }

void HelpPopup::mousePressEvent(QMouseEvent*) { close(); }

void HelpPopup::keyPressEvent(QKeyEvent*) { close(); }

void HelpPopup::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  close();
}

}  // namespace velmor::help
