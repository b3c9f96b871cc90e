#include "ui/main_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

#include <algorithm>

#include "platform/html_viewer.h"
#include "platform/timer.h"
#include "ui/layouts.h"
#include "ui/list_view.h"
#include "ui/main_window_names.h"
#include "ui/tree_box.h"

namespace zedade::ui {
namespace {

constexpr const char* kSiteItems[] = {
    "优酷视频", "土豆视频", "乐视视频",     "腾讯视频",    "爱奇艺",      "迅雷看看",    "PPTV聚力", "芒果TV",
    "风行网",   "暴风影音", "电视直播导航", "LOL斗鱼直播", "LOL雅虎直播", "LOL战旗直播", "风云直播", "搜狐视频"};

// The columns' names for a screen reader: two of the (hidden) headers read "地址" alike.
constexpr const char* kResultColumnNames[] = {"空白列", "视频地址", "选集标题"};

// The selection shows only while the control has the focus.
void hideSelectionWithoutFocus(QAbstractItemView* view) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(255, 255, 0));
  view->setPalette(palette);
}

}  // namespace

MainWindow::MainWindow() : MainWindow(MainWindowLayout()) {}

MainWindow::MainWindow(const WindowSpec& layout) : Form(layout) {
  setUpResultList();
  setUpSiteTree();
  // What a screen reader says for the controls that show no caption of their own.
  searchBox()->setAccessibleName(QStringLiteral("搜索地址"));
  resultList()->setAccessibleName(QStringLiteral("搜索结果"));
  siteTree()->setAccessibleName(QStringLiteral("视频网站导航"));
  if (HtmlViewer* viewer = browser()) viewer->setAccessibleName(QStringLiteral("播放器"));
}

MainWindow* MainWindow::Load(const std::function<void(MainWindow&)>& createdHandler) {
  auto* window = new MainWindow();
  if (createdHandler) createdHandler(*window);
  // A window whose destruction is already queued is not shown only to vanish.
  if (!window->destroyRequested()) {
    window->centreOnScreen();
    window->show();
  }
  return window;
}

void MainWindow::requestDestroy() {
  if (m_destroyRequested) return;
  m_destroyRequested = true;
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

namespace names = main_window_names;

HtmlViewer* MainWindow::browser() const { return control<HtmlViewer>(names::kBrowser); }
ListView* MainWindow::resultList() const { return control<ListView>(names::kResultList); }
TreeBox* MainWindow::siteTree() const { return control<TreeBox>(names::kSiteTree); }
QPushButton* MainWindow::universalPlayButton() const { return control<QPushButton>(names::kUniversalPlayButton); }
QLineEdit* MainWindow::universalAddressBox() const { return control<QLineEdit>(names::kUniversalAddressBox); }
QPushButton* MainWindow::backupPlayButton() const { return control<QPushButton>(names::kBackupPlayButton); }
QLineEdit* MainWindow::backupAddressBox() const { return control<QLineEdit>(names::kBackupAddressBox); }
QPushButton* MainWindow::sparePlayButton() const { return control<QPushButton>(names::kSparePlayButton); }
QLineEdit* MainWindow::spareAddressBox() const { return control<QLineEdit>(names::kSpareAddressBox); }
QPushButton* MainWindow::fullParseButton() const { return control<QPushButton>(names::kFullParseButton); }
QPushButton* MainWindow::contactButton() const { return control<QPushButton>(names::kContactButton); }
QPushButton* MainWindow::helpButton() const { return control<QPushButton>(names::kHelpButton); }
QLineEdit* MainWindow::searchBox() const { return control<QLineEdit>(names::kSearchBox); }
QPushButton* MainWindow::searchButton() const { return control<QPushButton>(names::kSearchButton); }
QLabel* MainWindow::notice() const { return control<QLabel>(names::kNotice); }
QLabel* MainWindow::clockLabel() const { return control<QLabel>(names::kClock); }
QLabel* MainWindow::banner() const { return control<QLabel>(names::kBanner); }
Timer* MainWindow::marqueeTimer() const { return timer(names::kMarqueeTimer); }
Timer* MainWindow::clockTimer() const { return timer(names::kClockTimer); }

void MainWindow::startDecorations(const QString& noticeText) {
  qsizetype length = std::min(noticeText.size(), kMaxNoticeCharacters);
  if (length < noticeText.size() && length > 0 && noticeText[length - 1].isHighSurrogate()) --length;
  QString shown = noticeText.left(length);
  // The notice is one line: a line break shows as a space.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : shown) {
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator) {
      c = u' ';
    }
  }
  notice()->setText(shown);
  marqueeTimer()->setPeriod(5);
  clockTimer()->setPeriod(500);
}

void MainWindow::setUpResultList() {
  ListView* list = resultList();
  list->setColumnCount(3);
  list->setHeaderLabels({QStringLiteral("地址"), QStringLiteral("地址"), QStringLiteral("选集")});
  const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignCenter};
  const int widths[] = {1, 266, 88};
  list->header()->setMinimumSectionSize(1);
  for (int column = 0; column < 3; ++column) {
    list->headerItem()->setTextAlignment(column, alignments[column]);
    list->headerItem()->setData(column, Qt::AccessibleTextRole, QString::fromUtf8(kResultColumnNames[column]));
    list->setColumnWidth(column, widths[column]);
  }
  list->header()->setSectionResizeMode(QHeaderView::Fixed);
  list->setFrameShape(QFrame::StyledPanel);
  list->setFrameShadow(QFrame::Sunken);
  QFont font = list->font();
  font.setUnderline(true);  // hot and cold rows alike
  list->setFont(font);
  hideSelectionWithoutFocus(list);
}

void MainWindow::setUpSiteTree() {
  TreeBox* tree = siteTree();
  tree->setRootIsDecorated(false);
  tree->setFrameShape(QFrame::NoFrame);
  auto* root = new QTreeWidgetItem(tree, {QStringLiteral("外部视频导航")});
  for (const char* site : kSiteItems) new QTreeWidgetItem(root, {QString::fromUtf8(site)});
  root->setExpanded(true);
  tree->setCurrentItem(root);
  hideSelectionWithoutFocus(tree);
}

}  // namespace zedade::ui
