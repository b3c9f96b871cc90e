#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>

namespace zedade::ui {

// A plain-text label on an opaque background that keeps its painted look in a pixmap. The notice
// label moves by one pixel every 5 ms; each move repaints it, and a repaint then copies the pixmap
// instead of laying out the text again. Of a long text only the part that can show is laid out
// (when cutting it cannot change what shows), so a repaint costs the same however long the text
// a server sent. What it draws is what a QLabel with the same text and settings draws; the pixmap
// is drawn again on every change event, so a style that differs on hover would not be followed.
class CachedLabel final : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // The text that is laid out: the whole text, or the leading part of it that covers the label.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool refreshShownText() const;  // true when the shown text was chosen again
  bool drawsPlainText() const;    // otherwise QLabel draws, uncached
  void renderCache();

  // What the shown part was chosen for. m_text keeps the text's buffer alive, so the same buffer
  // address means the same text without comparing it character by character.
  mutable QString m_text;
  mutable QFont m_font;
  mutable int m_width = -1;
  mutable Qt::LayoutDirection m_direction = Qt::LeftToRight;
  mutable Qt::Alignment m_alignment;
  mutable bool m_cut = false;  // the shown text is a leading part
  mutable QString m_shown;
  mutable bool m_shownValid = false;

  QPixmap m_cache;
  bool m_cacheValid = false;
};

// Whether a text may be cut without changing the positions of what shows before the cut: one line,
// no right-to-left or bidirectional controls (whose order depends on the text after them).
bool CanCutText(QStringView text);

}  // namespace zedade::ui
