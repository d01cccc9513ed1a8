// The shared controls loaded from the Tarn module: what they show by state, found by object
// name, plus a screenshot comparison of a few key controls against committed references
// (TARN_UPDATE_REFERENCES=1 rewrites them).
#include "app/design/qml/focus_objects.h"
#include "app/design/qml/overlay_objects.h"
#include "app/design/qml/rules_object.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/async/fake_clock.h"
#include "app/shell/app_entry.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <memory>

using namespace tarn::design;

namespace {

// Fixture for the tests below: make() builds QML into one shared window, child() finds parts by
// object name, colourOf() reads their colours, and grab() renders the result. The theme, the
// design time and the pointer record are reached through process-wide calls, so a test that
// changes one affects whatever runs after it unless it is put back, here or in the test itself.
class Controls : public ::testing::Test {
 protected:
  // The theme instance outlives each test, so its brightness, text scale, motion and glass
  // settings go back to their defaults before this test's engine is prepared and any binding reads
  // them.
  void SetUp() override {
    TarnThemeQml::instance().reset();
    TarnThemeQml::instance().setGlassOverride({});
    tarn::shell::prepareEngine(engine);
  }
  void TearDown() override {
    // Items go before the window that shows them. They are visual children of its content item,
    // but the unique_ptrs own them, so destroying the window would not free them.
    items.clear();
    window.reset();
    // The fake clocks are locals of the test bodies, so their pointers must not stay in place for
    // the next test.
    setDesignTimeForTesting(nullptr, nullptr);
    TarnThemeQml::instance().reset();
  }

  // Compiles a snippet held in memory, creates it and parents it into the window. The fixture
  // keeps ownership and the caller gets a borrowed pointer. A failure is recorded with EXPECT,
  // because ASSERT cannot be used in a function that returns a value, and the result is then null,
  // so callers assert it before use. The size counts only on the call that creates the window.
  QQuickItem* make(const QByteArray& qml, QSize size = {480, 200}) {
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Tarn\n" + qml, QUrl("test:/T.qml"));
    // create() on a component that is still loading gives null, so loading has to end first, with
    // either a ready component or an error.
    EXPECT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
    EXPECT_TRUE(c.isReady()) << c.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(c.create());
    EXPECT_NE(item, nullptr) << c.errorString().toStdString();
    if (!item) return nullptr;
    // The first call makes the window, later calls add to it, and a window the test made itself is
    // kept as it is. The background colour is picked once, from the brightness at that moment, so
    // a test that grabs dark pixels sets the theme before calling make().
    if (!window) {
      window = std::make_unique<QQuickWindow>();
      window->resize(size);
      window->setColor(TarnThemeQml::instance().dark() ? QColor("#0E0E0C") : QColor("#F5F4F0"));
    }
    // This sets the visual parent only. The item gets no QObject parent here, so the unique_ptr
    // below stays its one owner.
    item->setParentItem(window->contentItem());
    items.emplace_back(item);
    return item;
  }

  // Centres the item, shows the window and renders it once the entry animations are over. The item
  // stays where it was moved. One as large as the window lands at 0,0, so image coordinates are
  // then the item's own at a pixel ratio of 1: a 200 x 100 shimmer in a 200 x 100 window relies on
  // this.
  QImage grab(QQuickItem* item) {
    item->setX((window->width() - item->width()) / 2);
    item->setY((window->height() - item->height()) / 2);
    window->show();
    bool swapped = false;
    // Ended before `swapped` goes: a control that animates swaps frames after the grab.
    const QMetaObject::Connection swaps =
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
    EXPECT_TRUE(tarn::test::waitFor("the first frame", [&] { return swapped; }));
    QObject::disconnect(swaps);
    // The controls' entry animations run on the wall clock (300 ms at most) whatever the load: the
    // wait is on time itself, and the grab then renders their end.
    tarn::test::spin(std::chrono::milliseconds(350));
    return window->grabWindow();
  }

  // Searches the QObject tree below root at any depth, and gives null when no object of type T has
  // that name. The plain QObject default is enough to read properties; geometry and visibility
  // need T to be QQuickItem.
  template <typename T = QObject>
  static T* child(QObject* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
  }

  // The order of these members matters: they are destroyed in reverse, so items and window go
  // before the engine that their bindings run in, even if TearDown did not empty them.
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;
  std::vector<std::unique_ptr<QQuickItem>> items;
};

// Reads a colour through the property system, so it works on any QML type. The object must not be
// null. A property that does not exist gives an invalid QColor, which is unequal to every colour
// the tests spell out.
QColor colourOf(QObject* o, const char* prop = "color") { return o->property(prop).value<QColor>(); }

// Compares with a small tolerance: channels within 24, at most 1 % of the pixels off.
void expectMatchesReference(const QImage& actual, const QString& name) {
  const QString path = QStringLiteral(TARN_SOURCE_DIR "/tests/design/reference/") + name + ".png";
  // In this mode the grab overwrites the reference and nothing is compared, so a pass says only
  // that the file could be saved.
  if (qEnvironmentVariableIsSet("TARN_UPDATE_REFERENCES")) {
    ASSERT_TRUE(actual.save(path));
    return;
  }
  QImage ref(path);
  // The ASSERTs in this helper leave the helper, not the calling test, so a test should not rely
  // on anything after the call.
  ASSERT_FALSE(ref.isNull()) << "missing reference " << path.toStdString();
  // Both images are brought to one pixel format, so that the same colours read the same whatever
  // format the window grab or the PNG decoder chose.
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
  ref = ref.convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(a.size(), ref.size()) << name.toStdString();
  qint64 off = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      // A pixel counts once however many of its channels are off, and a difference of exactly 24
      // still passes. Alpha is not compared.
      const QRgb p = a.pixel(x, y), q = ref.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
          std::abs(qBlue(p) - qBlue(q)) > 24)
        ++off;
    }
  // Integer division rounds the limit down. For a 360 x 120 grab that is 43200 / 100, so 432
  // differing pixels pass and 433 fail.
  EXPECT_LE(off, a.width() * a.height() / 100) << name.toStdString() << ": " << off << " pixels differ";
}

}  // namespace

// Loading blocks the button without greying it: the background stays the primary colour while the
// look's enabled flag turns false. The test reads that flag rather than sending a tap.
TEST_F(Controls, LoadingButtonKeepsColoursAndIgnoresTaps) {
  QQuickItem* b = make(R"(TarnButton { label: "Save"; loading: true })");
  ASSERT_TRUE(b);
  EXPECT_TRUE(child<QQuickItem>(b, "tarn-button-spinner")->isVisible());
  EXPECT_EQ(colourOf(child(b, "tarn-button-background")), QColor::fromRgba(0xFFC2410C));
  EXPECT_FALSE(b->property("look").value<TarnButtonLookValue>().enabled);
}

// The icon and the spinner are made when they show, and then follow the button.
TEST_F(Controls, ButtonIconAndSpinnerComeWhenShownAndFollowTheButton) {
  constexpr int kPhone = 0xE133;  // TarnIcons.phone
  QQuickItem* b = make(R"(TarnButton { label: "Call" })");
  ASSERT_TRUE(b);
  EXPECT_EQ(child(b, "tarn-button-icon"), nullptr);
  EXPECT_EQ(child(b, "tarn-button-spinner"), nullptr);
  b->setProperty("icon", kPhone);
  // A QPointer turns null when its object is destroyed, which is how the end of the test can tell
  // that the icon is really gone and not just hidden.
  QPointer<QObject> icon = child(b, "tarn-button-icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->property("code").toInt(), kPhone);
  EXPECT_EQ(colourOf(icon), colourOf(child(b, "tarn-button-label")));
  // The icon is compared with the label instead of with a fixed colour, so the check is about the
  // two staying together when the variant changes, whatever colour the variant gives.
  b->setProperty("variant", QStringLiteral("secondary"));
  EXPECT_EQ(colourOf(icon), colourOf(child(b, "tarn-button-label")));
  b->setProperty("loading", true);
  QObject* spinner = child(b, "tarn-button-spinner");
  ASSERT_TRUE(spinner);
  EXPECT_EQ(colourOf(spinner, "colour"), b->property("ink").value<QColor>());
  b->setProperty("loading", false);
  // Code 0 means no icon, so setting it unloads the one made above.
  b->setProperty("icon", 0);
  // A Loader lets its item go with deleteLater.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(icon.isNull());
}

// Without an action the ghost button keeps a fully transparent background, and its label takes the
// same grey that a disabled text field shows in the form section test further down.
TEST_F(Controls, GhostWithoutActionIsTransparentAndDisabled) {
  QQuickItem* b = make(R"(TarnButton { label: "Cancel"; variant: "ghost"; enabled: false })");
  ASSERT_TRUE(b);
  EXPECT_EQ(colourOf(child(b, "tarn-button-background")).alpha(), 0);
  EXPECT_EQ(colourOf(child(b, "tarn-button-label")), QColor::fromRgba(0xFF85827A));
}

TEST_F(Controls, ButtonLabelAtTextScale) {
  QQuickItem* b = make(R"(TarnButton { label: "A rather long label for a small button"; width: 160 })");
  ASSERT_TRUE(b);
  QObject* label = child(b, "tarn-button-label");
  EXPECT_EQ(label->property("maximumLineCount").toInt(), 1);
  // The theme changes after the button is built and no events are run in between, so the label's
  // bindings must have updated by the time the setter returns.
  TarnThemeQml::instance().setTextScale(1.5);
  EXPECT_EQ(label->property("maximumLineCount").toInt(), 3);
  EXPECT_EQ(label->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
  EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 23);  // 15 x 1.5, rounded
}

TEST_F(Controls, ButtonGrowsForWrappedLabelAtLargeText) {
  QQuickItem* b = make(R"(TarnButton { label: "A long label that wraps at large text"; width: 200 })");
  ASSERT_TRUE(b);
  // At normal text size the one-line label fits, so the button has its minimum height of 48. The
  // checks after the scale change are measured against this.
  EXPECT_EQ(b->height(), 48);
  TarnThemeQml::instance().setTextScale(1.5);
  auto* label = child<QQuickItem>(b, "tarn-button-label");
  EXPECT_GT(label->property("lineCount").toInt(), 1);
  EXPECT_LE(label->property("lineCount").toInt(), 3);
  // The height is a minimum: the wrapped label fits inside the button.
  EXPECT_GT(b->height(), 48);
  EXPECT_GE(b->height(), label->height());
  // The background has to grow with the button, or the extra lines of the label would stand
  // outside the painted shape.
  EXPECT_EQ(child<QQuickItem>(b, "tarn-button-background")->height(), b->height());
}

// An action whose label arrives after the dialog laid out its row moves the row, which still
// ends inside the box with the actions 8 apart.
TEST_F(Controls, DialogActionsFollowALabelThatArrivesLater) {
  QQuickItem* d = make(R"(TarnDialog { width: 480; height: 300; title: "Remove this rule?"
      actions: [TarnButton { objectName: "cancel"; label: "Cancel"; variant: "ghost" },
                TarnButton { objectName: "ok"; label: "" }] })");
  ASSERT_NE(d, nullptr);
  auto* ok = child<QQuickItem>(d, "ok");
  auto* cancel = child<QQuickItem>(d, "cancel");
  auto* row = child<QQuickItem>(d, "tarn-dialog-actions");
  ASSERT_TRUE(ok && cancel && row);
  // The button was laid out with an empty label, so this widens it after the row had already
  // placed both actions.
  ok->setProperty("label", QStringLiteral("Remove the block"));
  // The row is placed again from the event loop, so the positions are valid only after it has run.
  tarn::test::spin();
  // The last action ends at the row's right edge, and Cancel ends 8 before it starts. Text widths
  // can be fractional, hence the half pixel of tolerance.
  EXPECT_NEAR(ok->x() + ok->width(), row->width(), 0.5);
  EXPECT_NEAR(cancel->x() + cancel->width() + 8, ok->x(), 0.5);
}

TEST_F(Controls, InitialPropertiesReplaceDefaults) {
  // Callers that create controls with initial properties (the gallery, screens' createObject)
  // must see them win over the controls' own defaults.
  QQmlComponent c(&engine);
  c.setData("import Tarn\nTarnBadge {}\n", QUrl("test:/B.qml"));
  ASSERT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !c.isLoading(); }));
  // The initial properties are set before creation completes, which is the path screens take,
  // unlike setProperty() on a finished object. With a count of 120 the badge must show "99+" and
  // be visible; a default that won over it would show in the text. The object is never put in a
  // window, so this pointer owns it.
  std::unique_ptr<QObject> badge(c.createWithInitialProperties({{"count", 120}, {"tone", "accent"}}));
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->property("text").toString(), "99+");
  EXPECT_TRUE(badge->property("visible").toBool());
  QQmlComponent k(&engine);
  k.setData("import Tarn\nCallActionButton {}\n", QUrl("test:/C.qml"));
  ASSERT_TRUE(tarn::test::waitFor("the QML to load", [&] { return !k.isLoading(); }));
  std::unique_ptr<QObject> call(k.createWithInitialProperties({{"icon", 0xE138}}));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->property("icon").toInt(), 0xE138);
}

TEST_F(Controls, DialKeyContentBox) {
  QQuickItem* k = make(R"(TarnDialKey { label: "5"; letters: "JKL"; diameter: 76 })");
  ASSERT_TRUE(k);
  auto* box = child<QQuickItem>(k, "tarn-dial-key-box");
  EXPECT_NEAR(box->width(), 43.6, 0.05);
  EXPECT_NEAR(box->height(), 57.3, 0.05);
  EXPECT_EQ(colourOf(child(k, "tarn-dial-key-circle")), QColor::fromRgba(0xFFE8E6E0));
}

TEST_F(Controls, ColoursFollowTheBrightness) {
  QQuickItem* b = make(R"(TarnButton { label: "Go" })");
  ASSERT_TRUE(b);
  // The button exists before the switch, so the new colours must come through live bindings and
  // not from values read at creation.
  TarnThemeQml::instance().setDark(true);
  EXPECT_EQ(colourOf(child(b, "tarn-button-background")), QColor::fromRgba(0xFFFF7A33));
  EXPECT_EQ(colourOf(child(b, "tarn-button-label")), QColor::fromRgba(0xFF140C07));
}

// Every control that reads a rule restyles when the theme moves, with nothing else changed:
// the bindings depend on the theme through the state they hand to the rule.
TEST_F(Controls, EveryRuledControlFollowsTheThemeAlone) {
  // One control to restyle: its QML, an expression whose value depends on the theme, and which
  // theme setting moves that value. A new control that reads a rule belongs in this table.
  struct Case {
    const char* qml;
    const char* value;  // read in the control's own scope
    bool byTextScale;   // else by brightness
  } cases[] = {
      {"TarnButton { label: \"Go\" }", "look.background", false},
      {"TarnChip { label: \"A\"; selected: true }", "look.background", false},
      {"TarnBadge { count: 3 }", "look.background", false},
      {"TarnStatusPill { text: \"On\"; tone: \"success\" }", "foreground", false},
      {"TarnIconTile { tone: \"warning\" }", "look.background", false},
      {"TarnNotice { message: \"x\"; tone: \"info\" }", "look.background", false},
      {"TarnTabBarItem { label: \"A\"; selected: true }", "look.colour", false},
      {"SelectableTile { title: \"A\"; selected: true }", "look.fill", false},
      {"CallActionButton { kind: \"control\" }", "look.fill", false},
      {"TarnAvatar { name: \"\"; size: 40 }", "look.background", false},
      {"TarnSkeletonList { phase: 0.5 }", "rowColour", false},
      {"TarnLabel { text: \"x\" }", "font.pixelSize", true},
      {"TarnTextField { }", "inputFont.pixelSize", true},
      {"TarnBadge { count: 3 }", "look.minSize", true},
      {"TarnFilterBar { }", "wraps", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qml);
    // Each case starts from the default theme. The items of earlier cases stay in the window until
    // TearDown and follow the theme as well.
    TarnThemeQml::instance().reset();
    QQuickItem* item = make(c.qml);
    ASSERT_TRUE(item);
    // A fresh expression is evaluated on each read with the control as its scope object, so names
    // such as look.background resolve as they would in its own bindings. The result is compared as
    // a string, which lets colours, numbers and a boolean such as wraps share one check.
    const auto read = [&] {
      QQmlExpression e(qmlContext(item), item, QString::fromLatin1(c.value));
      return e.evaluate().toString();
    };
    const QString before = read();
    if (c.byTextScale)
      TarnThemeQml::instance().setTextScale(1.5);
    else
      TarnThemeQml::instance().setDark(true);
    EXPECT_NE(read(), before);
    TarnThemeQml::instance().reset();
    // Going back to the default theme must restore the first value exactly, which shows that the
    // change came from the theme and not from something that merely drifted between the reads.
    EXPECT_EQ(read(), before);
  }
}

// A label is one line unless its caller asks for more: a line count wraps at that count, a wrap
// without a count takes the lines the text needs, and a plain label elides.
TEST_F(Controls, ALabelWrapsAsItsCallerAsks) {
  const QByteArray text = R"(text: "one two three four five six seven eight nine ten eleven twelve")";
  // The extra properties a caller sets on the label, and the number of lines that must result. The
  // text needs four lines at a width of 120, so 1, 2 and 3 show a limit at work and 4 shows that
  // none applies.
  struct Case {
    QByteArray props;
    int lines;
  };
  for (const Case& c :
       {Case{"", 1}, Case{"maximumLineCount: 2", 2}, Case{"wrapMode: Text.Wrap", 4},
        Case{"wrapMode: Text.Wrap; maximumLineCount: 3", 3}, Case{"wrapMode: Text.WordWrap; maximumLineCount: 2", 2}}) {
    SCOPED_TRACE(c.props.constData());
    QQuickItem* item = make("TarnLabel { width: 120; " + text + "; " + c.props + " }");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->property("lineCount").toInt(), c.lines);
  }
  // A wrap and a count that change together keep the count.
  QQuickItem* both = make("TarnLabel { property bool one: true; width: 120; " + text +
                          "; wrapMode: one ? Text.NoWrap : Text.Wrap; maximumLineCount: one ? 1 : 2 }");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->property("lineCount").toInt(), 1);
  both->setProperty("one", false);
  // The wrap mode and the count are two bindings that update one after the other, so the line
  // count may take a turn of the event loop to settle on 2.
  EXPECT_TRUE(tarn::test::waitUntil([&] { return both->property("lineCount").toInt() == 2; }))
      << both->property("lineCount").toInt();
  // Both flips happen before any event is handled, so work put off by the first must not land
  // after the second. The last state is one = false, and its binding gives 2. A count that the
  // control had written over the binding would stay at its old value.
  both->setProperty("one", true);
  both->setProperty("one", false);
  tarn::test::drainEvents();
  EXPECT_EQ(both->property("maximumLineCount").toInt(), 2);  // still bound
}

TEST_F(Controls, GlassStyleIsTonalHereAndLiquidOnRequest) {
  EXPECT_EQ(TarnThemeQml::instance().glassStyleName(), "tonal");
  QQuickItem* g = make(R"(TarnGlassSurface { width: 100; height: 40; radius: 20; shadow: true })");
  ASSERT_TRUE(g);
  EXPECT_FALSE(child<QQuickItem>(g, "tarn-glass-shadow")->isVisible());
  EXPECT_EQ(colourOf(child(g, "tarn-glass-fill")), QColor::fromRgba(0xFFEEEDE8));
  // The override arrives while the surface is already showing the tonal look, so the same item has
  // to gain its sheen and a half-transparent fill without being built again.
  TarnThemeQml::instance().setGlassOverride("liquid");
  EXPECT_TRUE(child<QQuickItem>(g, "tarn-glass-sheen")->property("visible").toBool());
  EXPECT_EQ(colourOf(child(g, "tarn-glass-fill")).alpha(), 128);
}

// A glass look holds what the glass rule gives for its inputs in the current theme, and says
// so when either changes, so that bindings on it need no other trigger.
TEST_F(Controls, GlassLookFollowsItsInputsAndTheTheme) {
  TarnGlassLookQml look;
  int changes = 0;
  QObject::connect(&look, &TarnGlassLookQml::changed, [&] { ++changes; });
  // An empty style means no override on the look, so the theme's own style applies. The rows run
  // on a single look object, each starting from the inputs the row before it left.
  struct Case {
    const char* edge;
    bool shadow;
    const char* style;
    bool dark;
    bool highContrast;
  } cases[] = {{"all", false, "", false, false},     {"all", true, "liquid", false, false},
               {"top", true, "liquid", true, false}, {"bottom", false, "blur", true, true},
               {"all", true, "", true, true},        {"top", false, "tonal", false, true}};
  for (const auto& c : cases) {
    changes = 0;
    look.setEdge(QString::fromLatin1(c.edge));
    look.setShadow(c.shadow);
    look.setStyleOverride(QString::fromLatin1(c.style));
    // This must be read before setDark(), since afterwards the two would be equal. The theme
    // starts light, so going by the dark column the brightness moves in the third and the sixth
    // row, and only there must a change have been signalled.
    const bool themeMoves = TarnThemeQml::instance().dark() != c.dark;
    TarnThemeQml::instance().setDark(c.dark);
    TarnThemeQml::instance().setHighContrast(c.highContrast);
    GlassInput in;
    // The expected paint comes from calling the same rule directly with these inputs. The test
    // therefore checks that the look passes its inputs on and notices changes, not that the rule's
    // own values are right. Names that do not parse fall back here to the theme's style and to all
    // edges.
    in.style = glassStyleFromString(QString::fromLatin1(c.style)).value_or(TarnThemeQml::instance().glassStyle());
    in.dark = c.dark, in.highContrast = c.highContrast, in.shadow = c.shadow;
    in.edge = glassEdgeFromString(QString::fromLatin1(c.edge)).value_or(TarnGlassEdge::all);
    const GlassPaint want = resolveGlass(c.dark ? TarnTokens::dark() : TarnTokens::light(), in);
    SCOPED_TRACE(testing::Message() << c.edge << " " << c.style << " dark " << c.dark << " hc " << c.highContrast);
    // toString() puts a prefix and a dot before the style's name, while the look reports the bare
    // name, so the part after the dot is compared.
    EXPECT_EQ(look.style(), toString(in.style).section('.', 1));
    EXPECT_EQ(look.fill(), want.fill);
    EXPECT_EQ(look.borderColour(), want.borderColour);
    EXPECT_EQ(look.borderTop(), want.borderTop);
    EXPECT_EQ(look.borderSides(), want.borderSides);
    EXPECT_EQ(look.sheen(), want.sheen);
    EXPECT_DOUBLE_EQ(look.blurSigma(), want.blurSigma);
    EXPECT_EQ(look.saturate(), want.saturate);
    EXPECT_EQ(look.shadows().size(), want.shadows.size());
    if (themeMoves) {
      EXPECT_GT(changes, 0);
    }
  }
  // A theme change alone reaches the look.
  changes = 0;
  // Flipping the brightness guarantees a real change whichever value the last row left. Exactly
  // one signal is expected, so bindings on the look are not evaluated twice for one theme change.
  TarnThemeQml::instance().setDark(!TarnThemeQml::instance().dark());
  EXPECT_EQ(changes, 1);
}

TEST_F(Controls, ABlurringSurfaceLoadsItsBackdrop) {
  TarnThemeQml::instance().setGlassOverride("liquid");
  QQuickItem* box = make(R"(Item {
    width: 200; height: 100
    Rectangle { id: behind; anchors.fill: parent; color: "#3366ff" }
    TarnGlassSurface { objectName: "glass"; width: 100; height: 40; radius: 20; backdrop: behind } })");
  ASSERT_TRUE(box);
  // The image is not needed. The grab shows the window and waits for a frame, after which the
  // renderer in use is known and the surface has been drawn.
  grab(box);
  auto* loader = child<QQuickItem>(box, "tarn-glass-backdrop");
  ASSERT_TRUE(loader);
  if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
    // No shader effects to blur with (the offscreen platform): nothing is loaded and the plain
    // fill stands in, so the surface is still seen.
    EXPECT_FALSE(loader->property("active").toBool());
    EXPECT_EQ(loader->property("item").value<QQuickItem*>(), nullptr);
    auto* fill = child<QQuickItem>(box, "tarn-glass-fill");
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_GT(fill->width(), 0);
    return;
  }
  ASSERT_TRUE(loader->property("active").toBool());
  // The wait ends on any status but loading, a failed load included, so the check for a non-null
  // item below is what tells success from failure.
  ASSERT_TRUE(tarn::test::waitFor("the backdrop to load",
                                  [&] { return loader->property("status").toInt() != 2; }));  // Loader.Loading
  auto* backdrop = loader->property("item").value<QQuickItem*>();
  ASSERT_TRUE(backdrop) << "the backdrop did not load";
  // The backdrop must be tied to the very surface it was loaded for, or it would blur the wrong
  // part of the scene.
  EXPECT_EQ(backdrop->property("surface").value<QQuickItem*>(), child<QQuickItem>(box, "glass"));
}

TEST_F(Controls, SplitViewBreakpoints) {
  QQuickItem* s = make(R"(SplitView {
      windowWidth: 1400; windowHeight: 900; height: 600; listWidth: 360
      list: Component { Rectangle {} } })");
  ASSERT_TRUE(s);
  // A width for the view, whether it splits there, and the width of the list. Not split, the list
  // fills the view, as 519 does; one more pixel and it splits with a list of 220. The window width
  // stays 1400 throughout, so it is the view's own width that decides.
  struct Case {
    double w;
    bool split;
    double list;
  } cases[] = {{519, false, 519}, {520, true, 220}, {600, true, 290}, {1000, true, 400}, {1200, true, 440}};
  for (const auto& c : cases) {
    s->setWidth(c.w);
    EXPECT_EQ(s->property("wide").toBool(), c.split) << c.w;
    EXPECT_NEAR(child<QQuickItem>(s, "tarn-split-list")->width(), c.list, 1e-6) << c.w;
    // The scope object exists only while the view is split, so whatever reads it has to cope with
    // null in the narrow layout.
    EXPECT_EQ(s->property("scope").value<QObject*>() != nullptr, c.split);
  }
  // A low window needs more width to split: 679 stays single here, although 520 was enough when
  // the window was 900 high.
  s->setProperty("windowHeight", 500);
  s->setWidth(679);
  EXPECT_FALSE(s->property("wide").toBool());
}

TEST_F(Controls, SplitStateOpenCloseAndDefaults) {
  SplitViewStateQml st;
  // A default fills an empty selection without counting as the user's choice. Opening something
  // does count, and it keeps counting after the detail is closed, so the later offer of "c" is
  // refused and the selection stays empty.
  st.offerDefault("a", nullptr);
  EXPECT_EQ(st.selectedId(), "a");
  EXPECT_FALSE(st.userChose());
  st.openDetail("b", nullptr);
  EXPECT_TRUE(st.userChose());
  st.closeDetail();
  st.offerDefault("c", nullptr);
  EXPECT_EQ(st.selectedId(), "");
  SplitViewStateQml later;
  // An offer made during layout is held back, since changing the selection then would disturb the
  // layout in progress. It is applied from the event loop after the layout ends, hence the spin
  // before the last check.
  later.setInLayout(true);
  later.offerDefault("x", nullptr);
  EXPECT_EQ(later.selectedId(), "");
  later.setInLayout(false);
  tarn::test::spin();
  EXPECT_EQ(later.selectedId(), "x");
}

TEST_F(Controls, ToastTimingOnTheFakeClock) {
  tarn::platform::FakeClock clock;
  // The clock has to be in place before the toast is created, because its timers start with it.
  setDesignTimeForTesting(&clock, &clock);
  QQuickItem* t = make(R"(ToastView { width: 480; height: 300; message: "Saved" })");
  ASSERT_TRUE(t);
  QObject* life = t->property("state_").value<QObject*>();
  ASSERT_TRUE(life);
  bool finished = false;
  QObject::connect(life, SIGNAL(finished()), t, SLOT(deleteLater()));
  QObject::connect(life, &QObject::destroyed, [&] {});
  auto* st = qobject_cast<ToastStateQml*>(life);
  QObject::connect(st, &ToastStateQml::finished, [&] { finished = true; });
  EXPECT_EQ(st->phase(), "entering");
  // The phases on the fake clock: entering at 0, shown at 3999, leaving at exactly 4000 and
  // finished 120 later, at 4120. The steps of 3999 and 1 pin down the boundary to the millisecond.
  clock.advance(tarn::platform::Millis(3999));
  EXPECT_EQ(st->phase(), "shown");
  clock.advance(tarn::platform::Millis(1));
  EXPECT_EQ(st->phase(), "leaving");
  clock.advance(tarn::platform::Millis(120));
  EXPECT_TRUE(finished);
  // The finished signal has already posted a deleteLater for the toast, so the fixture gives up
  // its ownership. The toast is the last item made, which is why back() is the right one.
  items.back().release();  // deleted by its finished signal
}

TEST_F(Controls, ToastActionMovesBelowAboveScale13) {
  QQuickItem* t = make(R"(ToastView { width: 480; height: 300; message: "Deleted"; actionLabel: "Undo" })");
  ASSERT_TRUE(t);
  // The limit itself still fits the action beside the message; only a scale above 1.3 moves it
  // below.
  TarnThemeQml::instance().setTextScale(1.3);
  EXPECT_FALSE(t->property("actionBelow").toBool());
  TarnThemeQml::instance().setTextScale(1.31);
  EXPECT_TRUE(t->property("actionBelow").toBool());
}

TEST_F(Controls, ToastTakesTheSlotWidthAndCentresItsRow) {
  QQuickItem* t = make(R"(ToastView { width: 260; height: 120; message: "Message deleted"; actionLabel: "Undo" })");
  ASSERT_TRUE(t);
  auto* toast = child<QQuickItem>(t, "tarn-toast");
  auto* message = child<QQuickItem>(t, "tarn-toast-message");
  // The slot of 260 leaves 228 for the toast, and the message must still fit on one line beside
  // the action.
  EXPECT_EQ(toast->width(), 260 - 32);  // 16 on each side of the slot
  EXPECT_EQ(message->property("lineCount").toInt(), 1);
  EXPECT_EQ(toast->height(), 48 + 16);  // the 48 high action plus 8 above and below
  QQuickItem* wide = make(R"(ToastView { width: 900; height: 120; message: "Saved" })");
  // The margins would leave 868 of the 900 wide slot, but a toast stops growing at 520.
  EXPECT_EQ(child<QQuickItem>(wide, "tarn-toast")->width(), 520);
  auto* m = child<QQuickItem>(wide, "tarn-toast-message");
  // The message sits inside nested items, so its middle is mapped to the toast before it is
  // compared with the row's centre, 24 below the toast's top.
  const QPointF centre = m->mapToItem(child<QQuickItem>(wide, "tarn-toast"), QPointF(0, m->height() / 2));
  EXPECT_NEAR(centre.y(), 24, 0.5);
}

// A toast asked for deep inside the app (and from a popup over it) reaches the root overlay;
// an item outside any overlay shows nothing and says so.
TEST_F(Controls, AToastFromInsideTheAppReachesTheRootOverlay) {
  QQuickItem* root = make(R"(RootOverlayHost {
    width: 400; height: 300
    Item { Item { objectName: "deep"; width: 10; height: 10 } } })");
  ASSERT_TRUE(root);
  // This item shares the window with the overlay host but is not inside it, so the search up
  // through its parents must find nothing, even though a host exists in the same scene.
  QQuickItem* loose = make(R"(Item { Item { objectName: "loose" } })");
  ASSERT_TRUE(loose);
  // Called directly instead of by the QML engine, the factory gives an object that the test owns
  // and deletes at the end.
  TarnItemsQml* items = TarnItemsQml::create(nullptr, nullptr);
  EXPECT_TRUE(items->showToast(child(root, "deep"), "Saved", {}));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return root->property("currentToast").value<QObject*>() != nullptr; }));
  EXPECT_EQ(root->property("currentToast").value<QObject*>()->property("message").toString(), "Saved");
  EXPECT_EQ(items->nearestWith(child(root, "deep"), "tarnOverlayHost"), root);
  EXPECT_FALSE(items->showToast(child(loose, "loose"), "Lost", {}));
  EXPECT_EQ(items->nearestWith(child(loose, "loose"), "tarnOverlayHost"), nullptr);
  delete items;
}

// The overlay holds one toast: a newer one takes the shown one's place, of the same key or
// another (or none), and carries its own key; the shown one leaving by itself clears both.
TEST_F(Controls, ANewerToastTakesTheShownOnesPlaceAndCarriesItsKey) {
  tarn::platform::FakeClock clock;
  setDesignTimeForTesting(&clock, &clock);
  // The pairs cover the same key twice, two different keys, no key followed by one, and a key
  // followed by none. The last one matters because the old key must be cleared and not left
  // standing beside a toast that has none.
  const struct {
    const char* firstKey;
    const char* secondKey;
  } cases[] = {{"agent-pause-toast-q-sales", "agent-pause-toast-q-sales"},
               {"agent-pause-toast-q-sales", "agent-pause-toast-q-support"},
               {"auto-pause-toast", "assistant-error"},
               {"", "auto-pause-toast"},
               {"assistant-error", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.firstKey) + " then " + c.secondKey);
    QQuickItem* root = make(R"(RootOverlayHost { width: 400; height: 300 })");
    ASSERT_TRUE(root);
    auto* layer = child<QQuickItem>(root, "tarn-overlay-layer");
    ASSERT_TRUE(layer);
    // Counts the toasts that are really in the overlay layer. QML's destroy() only schedules the
    // deletion, so the pending deletions are carried out first, or a replaced toast would still be
    // counted.
    const auto toasts = [&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the QML destroy()
      int n = 0;
      for (QQuickItem* i : layer->childItems()) n += i->objectName() == u"tarn-toast-slot-area";
      return n;
    };
    // The host's showToast is a QML function, so its arguments and its result all travel as
    // QVariant. A failed call ends this lambda but not the test.
    const auto show = [&](const char* text, const char* key) {
      QVariant shown;
      const QVariantMap options{{"key", QString::fromLatin1(key)}};
      ASSERT_TRUE(QMetaObject::invokeMethod(root, "showToast", Q_RETURN_ARG(QVariant, shown),
                                            Q_ARG(QVariant, QString::fromLatin1(text)), Q_ARG(QVariant, options)));
    };
    show("First", c.firstKey);
    EXPECT_EQ(root->property("currentToastKey").toString(), QLatin1String(c.firstKey));
    // The first toast is 2 s old when the second replaces it. Its end would fall at 4000, while
    // the second, shown at 2000, lasts until 6000.
    clock.advance(tarn::platform::Millis(2000));
    show("Second", c.secondKey);
    ASSERT_TRUE(tarn::test::waitUntil([&] { return toasts() == 1; })) << toasts();
    QObject* current = root->property("currentToast").value<QObject*>();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->property("message").toString(), "Second");
    EXPECT_EQ(current->property("toastKey").toString(), QLatin1String(c.secondKey));
    EXPECT_EQ(root->property("currentToastKey").toString(), QLatin1String(c.secondKey));
    // The newer toast has its whole time: the older one's end would have come 2 s ago.
    clock.advance(tarn::platform::Millis(3999));
    EXPECT_EQ(root->property("currentToast").value<QObject*>(), current);
    // One more millisecond reaches the second toast's end at 6000, and the other 200 leave room
    // for its 120 ms of leaving.
    clock.advance(tarn::platform::Millis(1 + 200));
    ASSERT_TRUE(tarn::test::waitUntil([&] { return toasts() == 0; })) << toasts();
    EXPECT_EQ(root->property("currentToast").value<QObject*>(), nullptr);
    EXPECT_EQ(root->property("currentToastKey").toString(), "");
  }
}

TEST_F(Controls, NoticeCloseButtonLinesUpWithTheIcon) {
  QQuickItem* n =
      make(R"(TarnNotice { width: 320; message: "Calls go to voicemail."; tone: "danger"; dismissible: true })");
  ASSERT_TRUE(n);
  auto* close = child<QQuickItem>(n, "tarn-notice-dismiss-button");
  EXPECT_EQ(close->width(), 40);  // compact density
  // The button's centre must be at 23.5, the middle of the first text line: 12 + 1 + 10.5. Moving
  // the line or the padding means changing this sum too.
  EXPECT_NEAR(close->y() + close->height() / 2, 12 + 1 + 21 / 2.0, 0.01);
  // One line of 21 plus 24 gives 45, so the dismiss button must not make the notice any taller.
  EXPECT_EQ(n->height(), 21 + 24);
  auto* icon = child<QQuickItem>(close, "tarn-icon-button-icon");
  EXPECT_EQ(icon->width(), 18);
}

TEST_F(Controls, CompactScaffoldCollapsesOnDownwardDrags) {
  QQuickItem* s = make(R"(TarnCompactScaffold { width: 320; height: 400 })");
  ASSERT_TRUE(s);
  // Calls the scaffold's scroll handler directly. The position and the step since the last call
  // vary, the other arguments stay fixed, and the answer is whether the bars are now collapsed.
  auto scroll = [&](double pixels, double delta) {
    QMetaObject::invokeMethod(s, "scrolled", Q_ARG(QVariant, pixels), Q_ARG(QVariant, 0.0), Q_ARG(QVariant, 1000.0),
                              Q_ARG(QVariant, true), Q_ARG(QVariant, delta));
    return s->property("collapsed").toBool();
  };
  // Steps in one direction add up, and the sum has to pass 24: 20 is not enough, and 20 + 10
  // collapses. A step the other way starts a new sum, so -30 expands at once even though the
  // position of 0.5 is not yet the top.
  EXPECT_FALSE(scroll(20, 20));
  EXPECT_TRUE(scroll(30, 10));  // 30 > 24
  EXPECT_EQ(s->property("scrollAccumulator").toDouble(), 30);
  EXPECT_FALSE(scroll(0.5, -30));  // the count restarts at -30
  EXPECT_TRUE(scroll(40, 39.5));
  EXPECT_FALSE(scroll(0, -40));  // the top always expands
  TarnThemeQml::instance().setAccessibleNavigation(true);
  // With accessible navigation on, even a step of 100 must not collapse the bars, so they stay
  // within reach of assistive tools.
  EXPECT_FALSE(scroll(100, 100));
}

// The frame builds its body once: what the body holds (an open page) survives a change of width
// class or style; it sits beside the rail when wide, above the tab bar when compact, and under
// the floating bar (the whole height) in the liquid style.
TEST_F(Controls, NavScaffoldKeepsItsBodyAcrossWidthAndStyle) {
  QQuickItem* s = make(R"(TarnNavScaffold { width: 480; height: 400; widthClass: "compact"
      items: [{ key: "t0", label: "Calls", icon: 0 }, { key: "t1", label: "People", icon: 0 }]
      body: Component { Item { objectName: "body"; property string opened: "" } } })",
                       {480, 400});
  ASSERT_TRUE(s);
  auto* body = child<QQuickItem>(s, "body");
  ASSERT_NE(body, nullptr);
  body->setProperty("opened", "Person 00013");
  // The steps run in sequence on one scaffold, so each one also tests the change from the step
  // before it, such as leaving the rail while the glass style turns liquid.
  const struct {
    const char* widthClass;
    const char* glass;
    bool rail, fullHeight;
  } steps[] = {
      {"medium", "", true, true},         {"compact", "", false, false},      {"compact", "liquid", false, true},
      {"expanded", "liquid", true, true}, {"compact", "liquid", false, true}, {"compact", "", false, false},
  };
  for (const auto& k : steps) {
    SCOPED_TRACE(std::string(k.widthClass) + " " + k.glass);
    TarnThemeQml::instance().setGlassOverride(QString::fromLatin1(k.glass));
    s->setProperty("widthClass", QString::fromLatin1(k.widthClass));
    // The same pointer shows that the body was moved and not rebuilt. The property checked next
    // stands for what a user would lose if it were.
    ASSERT_EQ(child<QQuickItem>(s, "body"), body);
    EXPECT_EQ(body->property("opened").toString(), "Person 00013");
    EXPECT_TRUE(body->isVisible());
    // The scaffold fills the 480 x 400 window from its corner, so scene coordinates serve as its
    // own. The body always ends at 480 on the right, starts at 80 or more beside a rail, and is
    // 400 high unless a tab bar takes space below it.
    const QRectF r = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
    EXPECT_EQ(r.x() >= 80, k.rail) << r.x();
    EXPECT_EQ(r.right(), 480);
    EXPECT_EQ(r.height() == 400, k.fullHeight) << r.height();
    EXPECT_GT(r.height(), 300);
  }
}

TEST_F(Controls, FormFieldsStretchAndDisabledFieldsGreyOut) {
  QQuickItem* f = make(
      R"(TarnFormSection { width: 250; TarnTextField { label: "Server"; enabled: false } TarnField { label: "Mode"; Item { height: 36 } } })");
  ASSERT_TRUE(f);
  auto* input = child<QQuickItem>(f, "tarn-text-field-input");
  ASSERT_TRUE(input);
  // The field is given no width of its own, so the section must stretch it, and the input inside
  // it, to the full 250.
  EXPECT_EQ(input->width(), 250);
  EXPECT_EQ(colourOf(input), QColor::fromRgba(0xFF85827A));
  EXPECT_EQ(colourOf(input->parentItem()), QColor::fromRgba(0xFFEEEDE8));  // the field's box
}

// Tab moves on from every kind of field and never types a tab; Return submits a one-line
// field; an obscured field echoes one bullet per character and is one line whatever maxLines.
TEST_F(Controls, TextFieldsPassTheFocusOnAndEchoBullets) {
  QQuickItem* form = make(R"(Column {
      property string submitted: ""
      TarnTextField { inputKey: "a"; label: "Name"; text: "Ann"; onSubmitted: (t) => parent.submitted = t }
      TarnTextField { inputKey: "b"; label: "Notes"; maxLines: 3; maxLength: 5; onEdited: (t) => text = t }
      TarnTextField { inputKey: "c"; label: "PIN"; obscure: true; maxLines: 3; onEdited: (t) => text = t } })",
                          QSize(480, 400));
  ASSERT_TRUE(form);
  window->show();
  // Key events go to the active window, so it has to be shown, activated and exposed before any
  // key is sent.
  window->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* a = child<QQuickItem>(form, "a");
  auto* b = child<QQuickItem>(form, "b");
  auto* c = child<QQuickItem>(form, "c");
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(b->inherits("QQuickTextEdit"));   // several lines
  EXPECT_TRUE(c->inherits("QQuickTextInput"));  // obscured: one line
  // Only the field of several lines makes a text area (a whole text document), and each field's
  // input is the one it shows.
  const QList<QQuickItem*> items = form->findChildren<QQuickItem*>();
  // The Qt Quick text classes are private, so they are recognised by class name. The count covers
  // the whole form: a field that also built a hidden text area would raise it to 2.
  EXPECT_EQ(std::count_if(items.begin(), items.end(), [](QQuickItem* i) { return i->inherits("QQuickTextEdit"); }), 1);
  for (QQuickItem* field : items)
    if (const QString key = field->property("inputKey").toString(); !key.isEmpty()) {
      // The key given to a field becomes the object name of its input, so looking it up by that
      // name must lead to the same item that the field exposes.
      EXPECT_EQ(field->property("input").value<QQuickItem*>(), child<QQuickItem>(form, qPrintable(key)))
          << key.toStdString();
    }
  a->forceActiveFocus();
  QTest::keyClick(window.get(), Qt::Key_Return);
  EXPECT_EQ(form->property("submitted").toString(), "Ann");
  QTest::keyClick(window.get(), Qt::Key_Tab);
  EXPECT_TRUE(b->hasActiveFocus());
  // The Tab that moved the focus must not have been typed into the field it left.
  EXPECT_EQ(a->property("text").toString(), "Ann");
  for (char k : {'x', 'y'}) QTest::keyClick(window.get(), k);
  QTest::keyClick(window.get(), Qt::Key_Tab);
  EXPECT_TRUE(c->hasActiveFocus());
  EXPECT_EQ(b->property("text").toString(), "xy");
  QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(b->hasActiveFocus());
  for (char k : {'1', '2', '3', '4', '5'}) QTest::keyClick(window.get(), k);
  // The field already holds "xy", so of the five digits 1, 2 and 3 fit its limit of 5 and the last
  // two are dropped.
  EXPECT_EQ(b->property("text").toString(), "xy123");  // at most 5
  QTest::keyClick(window.get(), Qt::Key_Tab);
  for (char k : {'4', '2'}) QTest::keyClick(window.get(), k);
  // The text itself stays readable to the code; only what is displayed is replaced, one bullet for
  // each of the two characters.
  EXPECT_EQ(c->property("text").toString(), "42");
  EXPECT_EQ(c->property("displayText").toString(), QString(2, QChar(0x2022)));
}

TEST_F(Controls, FadingStackSwitchesAtOnceWithoutMotion) {
  QQuickItem* f = make(R"(FadingIndexedStack { width: 100; height: 100
      Item { objectName: "p0" } Item { objectName: "p1" } Item { objectName: "p2" } })");
  ASSERT_TRUE(f);
  f->setProperty("index", 2);
  // While the stack fades, the page being left stays visible together with the new one. The page
  // in between was not chosen and must stay hidden.
  EXPECT_TRUE(child<QQuickItem>(f, "p0")->isVisible());  // fading out
  EXPECT_FALSE(child<QQuickItem>(f, "p1")->isVisible());
  // Motion is turned off while the first fade may still be running, so the next switch also has to
  // hide the page that was fading out.
  TarnThemeQml::instance().setReduceMotion(true);
  f->setProperty("index", 1);
  EXPECT_EQ(child<QQuickItem>(f, "p1")->opacity(), 1.0);
  EXPECT_TRUE(child<QQuickItem>(f, "p1")->isVisible());
  EXPECT_FALSE(child<QQuickItem>(f, "p2")->isVisible());
  EXPECT_FALSE(child<QQuickItem>(f, "p0")->isVisible());
}

// A part slot inside an asynchronous build (an asynchronous Loader's) gets its part once that
// build is done, sized by the part; given another part later, it holds only the newer one.
TEST_F(Controls, APartSlotBuiltAsynchronouslyGetsItsPart) {
  window = std::make_unique<QQuickWindow>();
  window->resize(200, 100);
  // The window's controller advances asynchronous builds between its frames. The window is
  // therefore made and shown here, ahead of make(), which then keeps this one instead of creating
  // its own.
  engine.setIncubationController(window->incubationController());
  window->show();
  QQuickItem* root = make(R"(Item {
      property Component other: Rectangle { objectName: "other"; width: 10; height: 10 }
      Loader {
        objectName: "loader"
        asynchronous: true
        sourceComponent: Item {
          TarnPartSlot {
            objectName: "slot"
            sourceComponent: Rectangle { objectName: "part"; width: 40; height: 20 }
          }
        }
      } })");
  ASSERT_TRUE(root);
  QObject* loader = child(root, "loader");
  ASSERT_TRUE(tarn::test::waitFor("the loader's build", [&] { return loader->property("item").value<QObject*>(); }));
  auto* slot = child<QQuickItem>(root, "slot");
  ASSERT_TRUE(slot);
  // The slot can exist before its part does, so the part is waited for separately from the
  // loader's own build.
  ASSERT_TRUE(tarn::test::waitFor("the part", [&] { return slot->property("item").value<QObject*>(); }));
  EXPECT_EQ(slot->property("item").value<QObject*>()->objectName(), "part");
  EXPECT_EQ(slot->width(), 40);
  EXPECT_EQ(slot->height(), 20);
  const QPointer<QObject> first = slot->property("item").value<QObject*>();
  // Outside an asynchronous build the slot swaps its part at once, so the new one is checked
  // without waiting. The old part is only scheduled for deletion, which is why pending deletions
  // are carried out before the pointer is checked.
  slot->setProperty("sourceComponent", root->property("other"));
  ASSERT_TRUE(slot->property("item").value<QObject*>());
  EXPECT_EQ(slot->property("item").value<QObject*>()->objectName(), "other");
  EXPECT_EQ(slot->width(), 10);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
}

// A dialog makes its content when it first shows, and keeps it (with what was typed in it) once
// hidden again.
TEST_F(Controls, ADialogMakesItsContentWhenItFirstShowsAndKeepsIt) {
  QQuickItem* dialog = make(R"(TarnDialog {
      visible: false
      title: "Title"
      content: Component { Item { objectName: "dialog-body"; width: 100; height: 30 } } })");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(child(dialog, "dialog-body"), nullptr);
  dialog->setVisible(true);
  QObject* body = child(dialog, "dialog-body");
  ASSERT_TRUE(body);
  dialog->setVisible(false);
  // The same object after hiding means that its state, such as typed text, is still there. A
  // dialog that rebuilt its content would give another pointer or null.
  EXPECT_EQ(child(dialog, "dialog-body"), body);
}

// The loading placeholder: still at its start with reduced motion (the band's centre a quarter
// width left of the box, so only the left quarter is lit), sweeping on from where it stood once
// motion is allowed, and stopping where it is when it is not; each placeholder runs its own.
TEST_F(Controls, TheShimmerStandsStillWithReducedMotionAndSweepsOnFromThere) {
  TarnThemeQml::instance().setReduceMotion(true);
  QQuickItem* s = make("ConversationShimmer { width: 200; height: 100 }", {200, 100});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->objectName(), "convo-shimmer");
  const QImage still = grab(s);
  EXPECT_EQ(s->property("t").toDouble(), 0.0);
  // The resting colour is read from the theme tokens through QML, so the pixel checks hold if the
  // palette changes.
  QQmlExpression fill(qmlContext(s), s, QStringLiteral("TarnTokens.fill"));
  const QColor muted = fill.evaluate().value<QColor>();
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
  };
  // With the band's centre at x = -50, its edge still tints the pixel at 2, while those at 100 and
  // 190 show the plain fill. The helper allows 3 per channel for rounding in the gradient.
  EXPECT_FALSE(near(still.pixelColor(2, 50), muted));  // the band's fading edge
  EXPECT_TRUE(near(still.pixelColor(100, 50), muted));
  EXPECT_TRUE(near(still.pixelColor(190, 50), muted));

  TarnThemeQml::instance().setReduceMotion(false);
  ASSERT_TRUE(tarn::test::waitFor("the sweep", [&] { return s->property("t").toDouble() > 0.1; }));
  TarnThemeQml::instance().setReduceMotion(true);
  const double stopped = s->property("t").toDouble();
  // A stopped sweep stands still while frames are drawn (each one a step of a running sweep).
  int frames = 0;
  const QMetaObject::Connection counting =
      QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
  ASSERT_TRUE(tarn::test::waitFor("ten frames", [&] {
    // Nothing moves while the sweep is stopped, so no frame would come by itself. Each poll asks
    // for one, until ten have been drawn.
    window->update();
    return frames >= 10;
  }));
  QObject::disconnect(counting);
  EXPECT_EQ(s->property("t").toDouble(), stopped);
  TarnThemeQml::instance().setReduceMotion(false);
  ASSERT_TRUE(tarn::test::waitFor("the sweep again", [&] { return s->property("t").toDouble() != stopped; }));

  // A second one starts at its own beginning.
  TarnThemeQml::instance().setReduceMotion(true);
  // Motion is off when the second placeholder is made, so it reads exactly 0, while the first
  // keeps the place where it stopped. A position shared between them would fail one of the two
  // checks.
  QQuickItem* other = make("ConversationShimmer { width: 200; height: 100 }");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->property("t").toDouble(), 0.0);
  EXPECT_NE(s->property("t").toDouble(), 0.0);
}

TEST_F(Controls, BadgeAndAvatar) {
  QQuickItem* b = make(R"(TarnBadge { count: 100; tone: "accent" })");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->property("text").toString(), "99+");
  QQuickItem* z = make(R"(TarnBadge { count: 0 })");
  EXPECT_FALSE(z->isVisible());
  QQuickItem* a = make(R"(TarnAvatar { name: "Ann Lee"; size: 48; presence: "away" })");
  // The presence mark widens the avatar beyond its size of 48, so a layout must go by the item's
  // width and not by the size it asked for.
  EXPECT_EQ(a->width(), 56);
  EXPECT_EQ(child(a, "tarn-avatar-initials")->property("text").toString(), "AL");
}

// A tab's badge pops in when its count changes, not when it is first shown; with reduced
// motion it stands at once.
TEST_F(Controls, NavBadgePopsInOnAChangedCount) {
  QQuickItem* nav = make(R"(TarnNavBadge { count: 3; badgeKey: "b" })");
  ASSERT_TRUE(nav);
  window->show();
  auto* badge = child<QQuickItem>(nav, "b");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->scale(), 1.0);
  nav->setProperty("count", 4);
  // The pop starts in the same call that changes the count: the scale drops to 0.5 at once and
  // then grows back to 1, which the wait below allows up to 5 s.
  EXPECT_EQ(badge->scale(), 0.5);
  EXPECT_EQ(badge->property("text").toString(), "4");
  EXPECT_TRUE(tarn::test::waitUntil([&] { return badge->scale() == 1.0; }, std::chrono::seconds(5)));
  TarnThemeQml::instance().setReduceMotion(true);
  nav->setProperty("count", 120);
  EXPECT_EQ(badge->scale(), 1.0);
  EXPECT_EQ(badge->property("text").toString(), "99+");
  nav->setProperty("count", 0);
  EXPECT_FALSE(badge->isVisible());
}

TEST_F(Controls, APainterMadeHiddenPaintsOnceShown) {
  QQuickItem* box = make(R"(Item {
    width: 64; height: 64
    PresenceRingPainter { objectName: "ring"; anchors.fill: parent; visible: false
                          colour: "#ff0000"; outlineColour: "#ff0000"; strokeWidth: 8 } })");
  ASSERT_TRUE(box);
  // Counts clearly red pixels. The loose channel limits accept antialiased edges, and the checks
  // ask for 0 or for more than 50 instead of an exact area, so small differences between renderers
  // do not matter.
  const auto redPixels = [](const QImage& shot) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        n += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
      }
    return n;
  };
  EXPECT_EQ(redPixels(grab(box)), 0);
  child<QQuickItem>(box, "ring")->setVisible(true);
  EXPECT_GT(redPixels(grab(box)), 50);
}

TEST_F(Controls, ASpinnerMadeHiddenHasNoCanvasAndDrawsOnceShown) {
  QQuickItem* box = make(R"(Item {
    width: 64; height: 64
    TarnSpinner { objectName: "spinner"; anchors.centerIn: parent; visible: false
                  size: 48; strokeWidth: 8; colour: "#ff0000" } })");
  ASSERT_TRUE(box);
  auto* spinner = child<QQuickItem>(box, "spinner");
  ASSERT_TRUE(spinner);
  // Counts the canvases directly inside the spinner. The canvas class is private to Qt Quick, so
  // it is recognised by its name.
  const auto canvases = [spinner] {
    int n = 0;
    for (QQuickItem* c : spinner->childItems()) n += c->inherits("QQuickCanvasItem");
    return n;
  };
  const auto redPixels = [](const QImage& shot) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        n += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
      }
    return n;
  };
  EXPECT_EQ(redPixels(grab(box)), 0);
  EXPECT_EQ(canvases(), 0);
  spinner->setVisible(true);
  EXPECT_GT(redPixels(grab(box)), 50);
  EXPECT_EQ(canvases(), 1);
  // Hidden again, the canvas goes with its animation.
  spinner->setVisible(false);
  EXPECT_TRUE(tarn::test::waitFor("the hidden spinner's canvas to go", [&] { return canvases() == 0; }));
}

TEST_F(Controls, NoticeDismissOnlyWithAction) {
  QQuickItem* n = make(R"(TarnNotice { message: "Saved"; tone: "success" })");
  ASSERT_TRUE(n);
  EXPECT_FALSE(child<QQuickItem>(n, "tarn-notice-dismiss-button")->isVisible());
  // Only the failure is a live region: a danger notice is announced when it appears, a success
  // notice is not.
  EXPECT_FALSE(n->property("liveRegion").toBool());
  QQuickItem* d = make(R"(TarnNotice { message: "Failed"; tone: "danger"; dismissible: true })");
  EXPECT_TRUE(d->property("liveRegion").toBool());
  EXPECT_TRUE(child<QQuickItem>(d, "tarn-notice-dismiss-button")->property("visible").toBool());
}

TEST_F(Controls, PointerRecordOriginWindow) {
  tarn::platform::FakeClock clock;
  setDesignTimeForTesting(&clock, &clock);
  auto& rec = PointerRecordQml::instance();
  rec.record(QPointF(10, 20));
  // The recorded point still counts at exactly 4000 ms and is gone one millisecond later. Without
  // a point the result is an invalid QVariant, which callers have to check before converting it.
  clock.advance(tarn::platform::Millis(4000));
  EXPECT_EQ(rec.tapOrigin().toPointF(), QPointF(10, 20));
  clock.advance(tarn::platform::Millis(1));
  EXPECT_FALSE(rec.tapOrigin().isValid());
  // The record is one shared instance, so the point is cleared before another test can see it.
  rec.clear();
}

// One picture to compare. The name is both the reference file's name and, with its dashes
// replaced, the test's name, so renaming a case means renaming its file. The text scale is 1
// unless the case sets it.
struct ShotCase {
  const char* name;
  const char* qml;
  bool dark;
  double textScale = 1.0;
};

class Screenshots : public Controls, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(Screenshots, MatchReference) {
  // Brightness and scale are set before make(), because the window takes its background colour
  // from the theme when it is created.
  TarnThemeQml::instance().setDark(GetParam().dark);
  TarnThemeQml::instance().setTextScale(GetParam().textScale);
  QQuickItem* item = make(GetParam().qml, {360, 120});
  ASSERT_TRUE(item);
  expectMatchesReference(grab(item), QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    KeyControls, Screenshots,
    ::testing::Values(
        ShotCase{"button-primary-light", R"(TarnButton { label: "Call back" })", false},
        ShotCase{"button-secondary-dark", R"(TarnButton { label: "Not now"; variant: "secondary" })", true},
        ShotCase{
            "notice-danger-light",
            R"(TarnNotice { width: 320; title: "Offline"; message: "Calls go to voicemail."; tone: "danger"; dismissible: true })",
            false},
        ShotCase{"dial-key-light", R"(TarnDialKey { label: "5"; letters: "JKL" })", false},
        ShotCase{"chip-selected-dark", R"(TarnChip { label: "Missed"; selected: true })", true},
        ShotCase{"avatar-presence-light", R"(TarnAvatar { name: "Ann Lee"; size: 48; presence: "busy" })", false},
        ShotCase{"button-large-text-light", R"(TarnButton { label: "A long label that wraps"; width: 200 })", false,
                 1.5},
        ShotCase{"toast-action-dark",
                 R"(ToastView { width: 360; height: 100; message: "Message deleted"; actionLabel: "Undo" })", true},
        ShotCase{"tab-bar-tonal-light",
                 R"(TarnTabBar { width: 340; selectedIndex: 0; items: [
                      {icon: TarnIcons.clock, label: "Calls", badgeCount: 3},
                      {icon: TarnIcons.message, label: "Messages", badgeCount: 250},
                      {icon: TarnIcons.people, label: "People"}, {icon: TarnIcons.keypad, label: "Keypad"}] })",
                 false}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
      // "button-primary-light" runs as button_primary_light, while its reference file keeps the
      // dashes.
      std::string n = info.param.name;
      for (char& c : n)
        if (c == '-') c = '_';
      return n;
    });

TEST_F(Controls, AComboBoxShowsNamesFromTheServerAsTheyAreWritten) {
  // A picture server that counts who asks: a rich-text label's picture is the barrier that
  // shows the engine would have fetched the names' pictures by then.
  QTcpServer pictures;
  // No port is given, so the system picks a free one, and the addresses in the QML are built from
  // it afterwards.
  ASSERT_TRUE(pictures.listen(QHostAddress::LocalHost));
  QStringList asked;
  QObject::connect(&pictures, &QTcpServer::newConnection, [&] {
    // One signal can stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket* s = pictures.nextPendingConnection())
      QObject::connect(s, &QTcpSocket::readyRead, s, [s, &asked] {
        // Only whole lines are read, so a request that arrives in pieces is still counted once. No
        // reply is sent: the test needs to know what was asked for, not to deliver a picture.
        while (s->canReadLine())
          if (const QString line = QString::fromLatin1(s->readLine()); line.startsWith(u"GET ")) asked.append(line);
      });
  });
  const QByteArray base = "http://127.0.0.1:" + QByteArray::number(pictures.serverPort());
  QQuickItem* root = make(
      "Item { width: 480; height: 200\n"
      "  property alias box: box\n"
      "  TarnComboBox { id: box; width: 300\n"
      "    model: [\"<img src='" +
      base +
      "/name.png'>Ops <b>team</b>\", \"R&amp;D\"] }\n"
      "  Text { y: 100; textFormat: Text.RichText; text: \"<img src='" +
      base +
      "/barrier.png'>\" }\n"
      "}");
  ASSERT_TRUE(root);
  window->show();
  auto* box = root->property("box").value<QQuickItem*>();
  ASSERT_TRUE(box);
  // The list's options are looked for in the window further down, so the popup has to be open by
  // then.
  QMetaObject::invokeMethod(box->property("popup").value<QObject*>(), "open");
  auto* shown = box->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->property("text").toString(), "<img src='" + base + "/name.png'>Ops <b>team</b>");
  EXPECT_EQ(shown->property("textFormat").toInt(), 0);  // Text.PlainText
  ASSERT_TRUE(tarn::test::waitFor("the barrier's picture asked for", [&] {
    return std::any_of(asked.begin(), asked.end(), [](const QString& l) { return l.contains("barrier.png"); });
  }));
  // The one request is the barrier's. A combo box that treated the name as rich text would have
  // asked for name.png too, making it two.
  EXPECT_EQ(asked.size(), 1) << asked.join(" | ").toStdString();
  // The options in the open list read as written too.
  QList<QQuickItem*> texts;
  // Walks the visual tree instead of using findChild, so it also reaches the popup's items, which
  // hang below the window's content. Requiring a textFormat property skips items that merely carry
  // the same text, such as the delegate around a label.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (i->property("text").toString() == u"R&amp;D" && i->property("textFormat").isValid()) texts.append(i);
    for (QQuickItem* c : i->childItems()) walk(c);
  };
  walk(window->contentItem());
  ASSERT_FALSE(texts.isEmpty());
  for (QQuickItem* t : texts) EXPECT_EQ(t->property("textFormat").toInt(), 0);
}
