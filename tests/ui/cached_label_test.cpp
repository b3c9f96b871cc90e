// The cached label draws exactly what a plain QLabel draws, wherever it sits and whatever changes,
// while laying out only the part of a long text that can show.
#include <gtest/gtest.h>

#include <QLabel>

#include <memory>

#include "ui/cached_label.h"
#include "ui/form.h"

namespace zedade::ui {
namespace {

QString repeat(const char* utf8, int times) { return QString::fromUtf8(utf8).repeated(times); }

// The notice's setting in the main window: a 1024 x 32 label of 29-pixel Kai text, yellow on black,
// inside a black panel 992 pixels wide.
class LabelPair {
 public:
  LabelPair() : panel(std::make_unique<QWidget>()) {
    panel->setObjectName(QStringLiteral("panel"));
    panel->setStyleSheet(QStringLiteral("QWidget#panel { background-color: rgb(0, 0, 0); }"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->resize(992, 48);
    plain = new QLabel(panel.get());
    cached = new CachedLabel(panel.get());
    for (QLabel* label : labels()) {
      label->setObjectName(label == plain ? QStringLiteral("plain") : QStringLiteral("cached"));
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      label->setWordWrap(false);
      label->setTextFormat(Qt::PlainText);
      label->setFont(MakeFont(FontSpec{"华文楷体", -29, 400}));
      label->setGeometry(544, 16, 1024, 32);
    }
    setColour(255, 255, 0);
  }

  std::vector<QLabel*> labels() const { return {plain, cached}; }
  void setText(const QString& text) {
    plain->setText(text);
    cached->setText(text);
  }
  void setColour(int red, int green, int blue) {
    for (QLabel* label : labels()) {
      label->setStyleSheet(QStringLiteral("QLabel#%1 { color: rgb(%2, %3, %4); background-color: rgb(0, 0, 0); }")
                               .arg(label->objectName())
                               .arg(red)
                               .arg(green)
                               .arg(blue));
    }
  }
  void move(int x) {
    plain->move(x, plain->y());
    cached->move(x, cached->y());
  }
  template <typename Change>
  void apply(Change change) {
    change(plain);
    change(cached);
  }

  // The panel as drawn with only one of the two labels in it.
  QImage drawnWith(QLabel* shown) {
    plain->setVisible(shown == plain);
    cached->setVisible(shown == cached);
    return panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  bool sameAtEveryPlace(const std::vector<int>& places) {
    for (int x : places) {
      move(x);
      const QImage expected = drawnWith(plain);
      if (drawnWith(cached) != expected) {
        ADD_FAILURE() << "differs at left " << x;
        return false;
      }
    }
    return true;
  }

  std::unique_ptr<QWidget> panel;
  QLabel* plain = nullptr;
  CachedLabel* cached = nullptr;
};

const std::vector<int> kPlaces{544, 543, 0, -1, -500, -991, 991, 992};

struct TextCase {
  const char* name;
  QString text;
  bool cut;  // whether only a leading part is laid out
};

std::vector<TextCase> textCases() {
  return {
      {"empty", QString(), false},
      {"ten characters", QStringLiteral("欢迎使用万能解析播放"), false},
      {"exactly fills the label", repeat("欢", 35), false},
      {"long Chinese", repeat("欢迎使用 Zedade：复制视频地址，点击万能解析即可播放。", 300), true},
      {"long Latin with kerning pairs", repeat("AV To Wa Ty LT fi ffl ", 500), true},
      // Beyond the cut, a character from a taller font raises the whole line's height and so
      // moves the visible text down: cutting it off would draw the text too high.
      {"taller font far beyond the cut", repeat("欢迎使用", 200) + QString::fromUtf8("ᄀ😀") + repeat("x", 50), false},
      // A right-to-left character reorders the text around it, whatever lies after the cut.
      {"right-to-left beyond the cut", repeat("abc ", 400) + QString::fromUtf8("אבג") + repeat("def ", 400), false},
      {"right-to-left first", QString::fromUtf8("שלום ") + repeat("abc ", 500), false},
      {"line breaks", repeat("第一行\n第二行 ", 300), false},
      {"surrogate pairs", repeat("😀a😁 ", 2000), true},
      {"combining marks", repeat("e\u0301a\u0308 ", 2000), true},
  };
}

TEST(CachedLabel, DrawsWhatAPlainLabelDrawsAtEveryPlace) {
  LabelPair pair;
  for (const TextCase& c : textCases()) {
    SCOPED_TRACE(c.name);
    pair.setText(c.text);
    EXPECT_TRUE(pair.sameAtEveryPlace(kPlaces));
    EXPECT_EQ(pair.cached->shownText().size() < c.text.size(), c.cut);
    if (!c.cut) {
      EXPECT_EQ(pair.cached->shownText(), c.text);
    }
  }
}

TEST(CachedLabel, FollowsEveryChangeOfTextColourFontAndSize) {
  LabelPair pair;
  const QString longText = repeat("欢迎使用 Zedade：复制视频地址，点击万能解析即可播放。", 300);
  pair.setText(longText);
  ASSERT_TRUE(pair.sameAtEveryPlace({100}));  // the pixmap now holds this text

  pair.setColour(232, 0, 0);  // the clock's recolouring, twice a second
  EXPECT_TRUE(pair.sameAtEveryPlace({99, -3}));

  QString edited = longText;
  edited[2] = QChar(u'X');  // the same size, one character that shows changed
  pair.setText(edited);
  EXPECT_TRUE(pair.sameAtEveryPlace({98}));
  pair.setText(QStringLiteral("新公告"));  // a shorter text: the cut part must not linger
  EXPECT_TRUE(pair.sameAtEveryPlace({97}));
  pair.setText(edited);
  EXPECT_TRUE(pair.sameAtEveryPlace({97}));

  pair.apply([](QLabel* label) { label->setFont(MakeFont(FontSpec{"华文楷体", -16, 700})); });
  EXPECT_TRUE(pair.sameAtEveryPlace({96}));
  pair.apply([](QLabel* label) { label->resize(300, 24); });
  EXPECT_TRUE(pair.sameAtEveryPlace({95, 0}));
  pair.apply([](QLabel* label) { label->setAlignment(Qt::AlignRight | Qt::AlignVCenter); });
  EXPECT_TRUE(pair.sameAtEveryPlace({94}));
  EXPECT_EQ(pair.cached->shownText(), edited);  // right-aligned, the end of the text shows
  pair.apply([](QLabel* label) { label->setEnabled(false); });
  EXPECT_TRUE(pair.sameAtEveryPlace({93}));
}

TEST(CachedLabel, TheLaidOutPartDoesNotGrowWithTheText) {
  CachedLabel label;
  label.setFont(MakeFont(FontSpec{"华文楷体", -29, 400}));
  label.resize(1024, 32);
  label.setTextFormat(Qt::PlainText);
  label.setText(repeat("公告", 5000));
  const qsizetype shownOfTenThousand = label.shownText().size();
  label.setText(repeat("公告", 500000));
  EXPECT_EQ(label.shownText().size(), shownOfTenThousand);
  EXPECT_LT(shownOfTenThousand, 200);
}

TEST(CachedLabel, WhatMayBeCut) {
  const struct {
    const char* text;
    bool canCut;
  } cases[] = {
      {"plain ASCII", true},
      {"中文，标点。", true},
      {"emoji 😀 and 𠀀", true},
      {"digits 0123", true},
      {"tab\tinside", true},
      {"Hebrew א", false},
      {"Arabic ب", false},
      {"Arabic-Indic digit ١", false},
      {"line\nbreak", false},
      {"carriage\rreturn", false},
      {"paragraph\u2029separator", false},
      {"line\u2028separator", false},
      {"right-to-left override \u202E", false},
      {"right-to-left isolate \u2067", false},
      {"first-strong isolate \u2068", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CanCutText(QString::fromUtf8(c.text)), c.canCut) << c.text;
}

}  // namespace
}  // namespace zedade::ui
