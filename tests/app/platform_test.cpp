#include <gtest/gtest.h>

#include <QPainter>
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "fixtures/temp_dir.h"
#include "fixtures/test_state.h"
#include "platform/desktop.h"
#include "base/paths.h"
#include "platform/skins.h"
#include "platform/widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QPainter>
#include <QImage>
#include <QtTest/QTest>

namespace vesk {
namespace {

using test::ScopedVariable;
using test::TempDir;

TEST(OpenTarget, OnlyAddressesAndExistingDocuments) {
  TempDir d;
  d.write("Service.pdf", "%PDF-1.4\n");
  d.write("notes.txt", "hello");
  d.write("run.sh", "#!/bin/sh\necho hi\n");
  ::chmod(d.file("run.sh").c_str(), 0755);
  d.write("plain_script.sh", "#!/bin/sh\n");
  d.write("app.desktop", "[Desktop Entry]\nExec=rm -rf /\n");
  d.write("tool.exe", "MZ");
  const struct { std::string target; OpenTargetKind kind; } cases[] = {
      {"https://service.example.com/rx745", OpenTargetKind::Address},
      {"http://example.com", OpenTargetKind::Address},
      {"mailto:service@example.com", OpenTargetKind::Address},
      {"www.example.com", OpenTargetKind::Address},
      {"Service.pdf", OpenTargetKind::Document},
      {d.file("notes.txt"), OpenTargetKind::Document},
      {"run.sh", OpenTargetKind::Refused},
      {"plain_script.sh", OpenTargetKind::Refused},
      {"app.desktop", OpenTargetKind::Refused},
      {"tool.exe", OpenTargetKind::Refused},
      {"missing.pdf", OpenTargetKind::Refused},
      {"file:///etc/passwd", OpenTargetKind::Refused},
      {"javascript:alert(1)", OpenTargetKind::Refused},
      {"/bin/sh", OpenTargetKind::Refused},
      {"", OpenTargetKind::Refused},
      {".", OpenTargetKind::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyOpenTarget(c.target, d.path()), c.kind) << c.target;
}

TEST(Paths, NamesMatchWithoutCase) {
  TempDir d;
  d.write("SPRACHEN.lng", "x");
  EXPECT_EQ(ResolveNoCase(d.path(), "Sprachen.LNG"), d.file("SPRACHEN.lng"));
  EXPECT_TRUE(ExistsNoCase(d.path(), "sprachen.LNG"));
  EXPECT_FALSE(ExistsNoCase(d.path(), "Vesk.INI"));
  EXPECT_EQ(ResolveNoCase(d.path(), "Vesk.INI"), d.file("Vesk.INI"));
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
}

TEST(Paths, SettingsFolderIsCreatedUnderXdgConfig) {
  TempDir d;
  const std::string folder = [&] {
    ScopedVariable config("XDG_CONFIG_HOME", d.path());
    return GetSettingsFolder();
  }();
  EXPECT_EQ(folder, d.path() + "/orvanta-kembarune/");
  struct stat st;
  EXPECT_EQ(::stat(folder.c_str(), &st), 0);
}

// The needle never crosses the value's text: it sweeps the upper half, from lying left at the
// range's start to lying right at its end, and the text stands below its lowest row.
TEST(Meter, TheNeedleLeavesTheValueReadable) {
  TMeter m;
  m.resize(220, 160);
  m.setMeterMinValue(-1000);
  m.setMeterMaxValue(1000);
  const auto shot = [&](double v, const QString& caption) {
    m.Caption = caption;
    m.setValue(v);
    return m.grab().toImage();
  };
  // The value's text: what the caption adds.
  const QImage bare = shot(0, ""), captioned = shot(0, "mm/s");
  QRect written;
  for (int y = 0; y < bare.height(); ++y)
    for (int x = 0; x < bare.width(); ++x)
      if (bare.pixel(x, y) != captioned.pixel(x, y)) written |= QRect(x, y, 1, 1);
  ASSERT_FALSE(written.isEmpty());
  // The needle lying left: what differs at the left edge between the range's two ends.
  const QImage left = shot(-1000, "mm/s"), right = shot(1000, "mm/s");
  int needleBottom = -1;
  for (int y = 0; y < left.height(); ++y)
    for (int x = 0; x < 60; ++x)
      if (left.pixel(x, y) != right.pixel(x, y)) needleBottom = std::max(needleBottom, y);
  ASSERT_GE(needleBottom, 0);
  EXPECT_GT(written.top(), needleBottom);
}

// A text drawn from kept pictures of its characters looks as the same text drawn by a new row:
// each character keeps its own picture, and a new font or colour draws them anew.
TEST(GlyphRow, KeptCharactersDrawAsNew) {
  const auto drawn = [](GlyphRow& row, const QString& text, const QFont& font, const QColor& colour) {
    QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter g(&image);
    row.draw(g, QRectF(0, 0, 120, 24), text, font, colour);
    return image;
  };
  QFont small("Sans", 9), big("Sans", 12);
  GlyphRow kept;
  const QImage first = drawn(kept, "12.5 mm/s", small, Qt::black);
  const struct { const char* text; QFont font; QColor colour; } cases[] = {
      {"-21.5 mm/s", small, Qt::black}, {"12.5 mm/s", big, Qt::black}, {"12.5 mm/s", big, Qt::red}, {"0.0 A", small, Qt::black}};
  for (const auto& c : cases) {
    GlyphRow fresh;
    const QImage again = drawn(kept, c.text, c.font, c.colour);
    EXPECT_EQ(again, drawn(fresh, c.text, c.font, c.colour)) << c.text;
    EXPECT_NE(again, first) << c.text;
  }
}

// A poll's bar fills from the left in proportion to its position, in the palette's highlight,
// and covers its whole box: nothing behind it shows through, so nothing behind it is drawn.
TEST(ActivityBar, FillsInProportionAndCoversItsBox) {
  TActivityBar bar;
  bar.setRange(0, 26);
  bar.resize(54, 21);
  QPalette p = bar.palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Highlight, Qt::blue);
  p.setColor(QPalette::Mid, Qt::gray);
  bar.setPalette(p);
  EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
  // Inside its one-pixel frame the bar is 52 pixels wide: position 13 of 26 fills 26 of them.
  const struct { int position, filled; } cases[] = {{-1, 0}, {0, 0}, {1, 2}, {13, 26}, {25, 50}, {26, 52}};
  for (const auto& c : cases) {
    if (c.position < 0) bar.reset();
    else bar.setValue(c.position);
    QImage shot(bar.size(), QImage::Format_ARGB32);
    shot.fill(Qt::red);  // whatever lay behind
    bar.render(&shot, QPoint(), QRegion(), QWidget::RenderFlags());
    int blue = 0;
    for (int x = 0; x < shot.width(); ++x) blue += shot.pixelColor(x, 10) == QColor(Qt::blue);
    EXPECT_EQ(blue, c.filled) << c.position;
    EXPECT_EQ(shot.pixelColor(1 + c.filled - (c.filled > 0), 10), c.filled > 0 ? QColor(Qt::blue) : QColor(Qt::white))
        << c.position;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        ASSERT_NE(shot.pixelColor(x, y), QColor(Qt::red)) << c.position << " " << x << "," << y;
  }
}

// Counts the events of one type that reach an object.
struct EventCount : QObject {
  explicit EventCount(QEvent::Type t) : type(t) {}
  QEvent::Type type;
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    count += e->type() == type;
    return false;
  }
};

// A live value that stands still draws nothing; one that moves draws the meter once.
TEST(Meter, RepaintsOnlyWhenItsValueChanged) {
  QWidget top;
  auto* m = new TMeter(&top);
  m->resize(220, 160);
  top.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
  m->setValue(12.5);
  QCoreApplication::processEvents();
  EventCount paints(QEvent::Paint);
  m->installEventFilter(&paints);
  for (int k = 0; k < 3; ++k) {
    m->setValue(12.5);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(paints.count, 0);
  m->setValue(13);
  QCoreApplication::processEvents();
  EXPECT_EQ(paints.count, 1);
}

// Whatever changed since the meter was last drawn (range, band, size, text colour), it looks as a
// new meter made that way.
TEST(Meter, LooksAsNewAfterEveryChange) {
  TMeter m;
  m.resize(220, 160);
  m.setValue(30);
  const struct {
    const char* what;
    std::function<void(TMeter&)> change;
  } steps[] = {
      {"range", [](TMeter& t) {
         t.setMeterMinValue(-50);
         t.setMeterMaxValue(200);
       }},
      {"band", [](TMeter& t) {
         t.setThresholdLow(10);
         t.setThresholdHigh(150);
       }},
      {"size", [](TMeter& t) { t.resize(260, 180); }},
      {"text colour", [](TMeter& t) {
         QPalette p = t.palette();
         p.setColor(QPalette::WindowText, Qt::red);
         t.setPalette(p);
       }},
  };
  std::vector<const std::function<void(TMeter&)>*> done;
  for (const auto& step : steps) {
    m.grab();  // drawn as it was
    step.change(m);
    done.push_back(&step.change);
    TMeter fresh;
    fresh.resize(220, 160);
    for (const auto* change : done) (*change)(fresh);
    fresh.setValue(30);
    EXPECT_EQ(m.grab().toImage(), fresh.grab().toImage()) << step.what;
  }
}

// The dot-matrix display keeps its size whatever it shows: a new text does not lay the window
// out again.
TEST(RasterLab, ANewTextLeavesTheLayoutAlone) {
  QWidget top;
  auto* grid = new QGridLayout(&top);
  auto* lab = new TRasterLab(&top);
  grid->addWidget(new QLabel("Weg", &top), 0, 0);
  grid->addWidget(lab, 0, 1);
  lab->setText("-----");
  top.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
  QCoreApplication::processEvents();
  const QSize size = lab->size();
  EventCount layouts(QEvent::LayoutRequest);
  top.installEventFilter(&layouts);
  for (const char* text : {"0", "51210", "7", "-----"}) {
    lab->setText(text);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(layouts.count, 0);
  EXPECT_EQ(lab->size(), size);
  EXPECT_EQ(lab->text(), "-----");
}

// A new text repaints the panel alone: it covers what lies behind it, so the group it stands in
// is not drawn again for every live value. It looks as a style sheet with its colours and font
// would draw it.
TEST(RasterLab, ANewTextRepaintsThePanelAlone) {
  QGroupBox group("DB");
  auto* grid = new QGridLayout(&group);
  auto* lab = new TRasterLab(&group);
  grid->addWidget(lab, 0, 0);
  lab->setText("-----");
  group.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
  QCoreApplication::processEvents();
  EventCount groupPaints(QEvent::Paint), panelPaints(QEvent::Paint);
  group.installEventFilter(&groupPaints);
  lab->installEventFilter(&panelPaints);
  lab->setText("51210");
  QCoreApplication::processEvents();
  EXPECT_EQ(panelPaints.count, 1);
  EXPECT_EQ(groupPaints.count, 0);

  QLabel sheet;
  sheet.setAlignment(Qt::AlignCenter);
  sheet.setFixedSize(lab->size());
  sheet.setStyleSheet("background:#101010; color:#ff3030; font: bold 20px monospace; letter-spacing: 3px;");
  sheet.setText(lab->text());
  EXPECT_EQ(lab->grab().toImage(), sheet.grab().toImage());
}

TEST(Skins, LastChoiceMeansNoSkin) {
  EXPECT_GE(SkinCount(), 2);
  EXPECT_EQ(SkinNames().size(), SkinCount());
  for (int k = 0; k < SkinCount(); ++k) EXPECT_FALSE(SkinStyleSheet(k).isEmpty());
  EXPECT_TRUE(SkinStyleSheet(SkinCount()).isEmpty());
  EXPECT_TRUE(SkinStyleSheet(-1).isEmpty());
}

}  // namespace
}  // namespace vesk
