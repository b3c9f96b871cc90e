#include "ui/cached_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <cmath>

namespace zedade::ui {
namespace {

// How far past the label's right edge the shown part reaches: glyphs near the cut may kern or
// shape with their neighbours, so the cut lies well beyond anything that can show.
int cutMargin(const QFont& font) { return 4 * std::max(font.pixelSize(), QFontInfo(font).pixelSize()) + 16; }

// Graphemes kept after the cut position, for the same reason.
constexpr int kGraphemesPastCut = 8;

struct LineMetrics {
  qreal ascent = 0;
  qreal descent = 0;
  qreal leading = 0;
  qreal height = 0;
  bool operator==(const LineMetrics&) const = default;
};

// One line of the whole text laid out without a width limit, as QPainter::drawText lays out an
// unwrapped label.
struct SingleLine {
  explicit SingleLine(const QString& text, const QFont& font) : layout(text, font) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e9);  // wide enough for any text the label gets
    layout.endLayout();
  }
  LineMetrics metrics() const {
    if (!line.isValid()) return {};
    return {line.ascent(), line.descent(), line.leading(), line.height()};
  }
  QTextLayout layout;
  QTextLine line;
};

}  // namespace

bool CanCutText(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t code = text[i].unicode();
    if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    switch (QChar::direction(code)) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirRLI:
      case QChar::DirFSI:
      case QChar::DirB:  // line and paragraph breaks
        return false;
      default: break;
    }
    if (code == QChar::LineSeparator) return false;
  }
  return true;
}

QString CachedLabel::shownText() const {
  refreshShownText();
  return m_shown;
}

bool CachedLabel::refreshShownText() const {
  const QString current = text();
  const bool sameText = current.constData() == m_text.constData() && current.size() == m_text.size();
  const QFont currentFont = font();
  const int width = contentsRect().width();
  if (m_shownValid && sameText && currentFont == m_font && width == m_width && layoutDirection() == m_direction &&
      alignment() == m_alignment) {
    return false;
  }
  m_text = current;
  m_font = currentFont;
  m_width = width;
  m_direction = layoutDirection();
  m_alignment = alignment();
  m_shownValid = true;
  m_shown = current;
  m_cut = false;

  // Only a left-aligned single line of plain text keeps its look when its end is cut off.
  const Qt::Alignment placement = QStyle::visualAlignment(m_direction, m_alignment);
  const bool leftAligned =
      (placement & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) == Qt::AlignLeft;
  if (!leftAligned || !drawsPlainText() || m_direction != Qt::LeftToRight || !CanCutText(current)) return true;

  // A long text is laid out whole once here, when it changes, and not at each repaint.
  const int margin = cutMargin(m_font);
  SingleLine whole(current, m_font);
  if (!whole.line.isValid() || whole.line.naturalTextWidth() <= width + margin) return true;
  int cut = whole.line.xToCursor(width + margin, QTextLine::CursorOnCharacter);
  for (int i = 0; i < kGraphemesPastCut && cut < current.size(); ++i) cut = whole.layout.nextCursorPosition(cut);
  if (cut >= current.size()) return true;

  // The leading part must sit exactly where it sits in the whole line, at the same height.
  const QString part = current.left(cut);
  SingleLine leading(part, m_font);
  if (!leading.line.isValid() || !(leading.metrics() == whole.metrics())) return true;
  const int edge = whole.line.xToCursor(width + margin, QTextLine::CursorOnCharacter);
  if (leading.line.cursorToX(edge) != whole.line.cursorToX(edge)) return true;
  m_shown = part;
  m_cut = true;
  return true;
}

bool CachedLabel::drawsPlainText() const {
  return pixmap().isNull() && picture().isNull() && movie() == nullptr && textFormat() == Qt::PlainText &&
         !wordWrap() && buddy() == nullptr &&
         !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

void CachedLabel::paintEvent(QPaintEvent* event) {
  if (!drawsPlainText()) {
    QLabel::paintEvent(event);
    return;
  }
  if (refreshShownText()) m_cacheValid = false;
  const qreal ratio = devicePixelRatioF();
  if (!m_cacheValid || m_cache.devicePixelRatio() != ratio || m_cache.size() != size() * ratio) renderCache();
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_cache);
}

// What QLabel draws for plain text, on the background a styled widget gets, into the pixmap.
void CachedLabel::renderCache() {
  const qreal ratio = devicePixelRatioF();
  m_cache = QPixmap(size() * ratio);
  m_cache.setDevicePixelRatio(ratio);
  m_cache.fill(Qt::transparent);
  QPainter painter(&m_cache);
  // What a painter begun on the widget itself starts with.
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  painter.setBrush(palette().brush(backgroundRole()));
  painter.setLayoutDirection(layoutDirection());
  QStyleOption option;
  option.initFrom(this);
  if (testAttribute(Qt::WA_StyledBackground)) style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  drawFrame(&painter);

  const Qt::LayoutDirection direction = m_shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  const int align = QStyle::visualAlignment(direction, alignment());
  QRect area = contentsRect();
  area.adjust(margin(), margin(), -margin(), -margin());
  int shift = indent();
  if (shift < 0 && frameWidth()) shift = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
  if (shift > 0) {
    if (align & Qt::AlignLeft) area.setLeft(area.left() + shift);
    if (align & Qt::AlignRight) area.setRight(area.right() - shift);
    if (align & Qt::AlignTop) area.setTop(area.top() + shift);
    if (align & Qt::AlignBottom) area.setBottom(area.bottom() - shift);
  }
  const int flags = align | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
  style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), m_shown, foregroundRole());
  m_cacheValid = true;
}

void CachedLabel::changeEvent(QEvent* event) {
  m_cacheValid = false;  // colours, font, style or state: draw again at the next paint
  QLabel::changeEvent(event);
}

void CachedLabel::resizeEvent(QResizeEvent* event) {
  m_cacheValid = false;
  QLabel::resizeEvent(event);
}

}  // namespace zedade::ui
