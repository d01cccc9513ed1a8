/*
 * Finds items of a live Qt Quick window by object name and polls the window until a test can act
 * on them. The searches for visible items walk down childItems() and drop a hidden item with
 * everything under it. The waits for layout share laidOut(), which delivers pending events and
 * then asks whether polish and page transitions are over. waitSteadyAnd() adds the item's place on
 * top of that; waitSteady() runs it with no further condition, waitClickable() with those of a
 * click. *found is written only when such a wait succeeds.
 */
#include "tests/support/window_support.h"

#include <algorithm>

#include <QtQuickTest/quicktest.h>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "tests/support/qt_test_support.h"

namespace tarn::test {
namespace {

// A stack view, or the router's own view (a QML type, so known by its type's name).
bool isStack(const QQuickItem* item) {
  // inherits() compares class names, so Qt's private header for the type is not needed. A type
  // defined in QML gets a generated number after _QMLTYPE_, hence the match on the beginning only.
  return item->inherits("QQuickStackView") ||
         QByteArray(item->metaObject()->className()).startsWith("RouterView_QMLTYPE_");
}

// Looks at hidden items too, unlike the searches by name, and goes on below an idle stack, so a
// busy stack nested in another one counts.
bool anyStackBusy(QQuickItem* root) {
  if (!root) return false;
  if (isStack(root) && root->property("busy").toBool()) return true;
  for (QQuickItem* child : root->childItems())
    if (anyStackBusy(child)) return true;
  return false;
}

}  // namespace

QQuickItem* visibleItem(QQuickItem* root, const QString& name) {
  // isVisible() already takes the parents into account, so cutting the walk at a hidden item loses
  // no visible one.
  if (!root || !root->isVisible()) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = visibleItem(child, name)) return found;
  return nullptr;
}

// Adds to `out` without clearing it, parents before their children, and goes on inside a match, so
// nested items of the same name are all listed.
void allVisible(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
  if (!root || !root->isVisible()) return;
  if (root->objectName() == name) out.append(root);
  for (QQuickItem* child : root->childItems()) allVisible(child, name, out);
}

QString accessibleName(QQuickItem* item) {
  QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  return a ? a->text(QAccessible::Name) : QString();
}

int visibleTexts(QQuickItem* root, const QString& text) {
  if (!root || !root->isVisible()) return 0;
  // An item without a `text` property reads as an empty string here, so a search for empty text
  // counts those items as well.
  int n = root->property("text").toString() == text ? 1 : 0;
  for (QQuickItem* child : root->childItems()) n += visibleTexts(child, text);
  return n;
}

namespace {

// Counts the frames the window draws while it lives.
struct FrameCount {
  explicit FrameCount(QQuickWindow* window)
      : connection(QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames; })) {}
  // The lambda holds `this`, so the connection has to end before the counter does, and the object
  // must stay where it was made.
  ~FrameCount() { QObject::disconnect(connection); }
  int frames = 0;
  QMetaObject::Connection connection;
};

bool laidOut(QQuickWindow* window, const FrameCount& count) {
  // A resize or a new page reaches the items only when the window's events are delivered.
  QCoreApplication::processEvents();
  // The two frames replace only the polish condition: a stack between pages holds the wait however
  // many frames are drawn.
  return (!QQuickTest::qIsPolishScheduled(window) || count.frames >= 2) && !anyStackBusy(window->contentItem());
}

}  // namespace

::testing::AssertionResult waitSettled(QQuickWindow* window, const std::function<bool()>& more,
                                       std::chrono::milliseconds limit) {
  const FrameCount count(window);
  // `more` is asked only once the layout has settled in the same poll, so it sees items in their
  // final places.
  return waitFor(
      QStringLiteral("the window to settle (layout, page transitions)"),
      [&] { return laidOut(window, count) && (!more || more()); }, limit);
}

namespace {

// Steady as waitSteady says, and then `ready` (which names what is still missing, or null).
::testing::AssertionResult waitSteadyAnd(QQuickWindow* window, const QString& name, QQuickItem** found,
                                         std::chrono::milliseconds limit,
                                         const std::function<const char*(QQuickItem*)>& ready) {
  const FrameCount count(window);
  QQuickItem* last = nullptr;
  QRectF lastRect;
  const char* missing = "to be shown";
  // An item must be seen twice at the same place. With x at 100, 110 and 110 in three settled
  // polls, the first two record the place, and the third matches and goes on to `ready`. An
  // unsettled layout or an unmet `ready` keeps the recorded place.
  const auto steady = [&] {
    QQuickItem* now = visibleItem(window->contentItem(), name);
    const QRectF rect = now ? now->mapRectToScene(QRectF(0, 0, now->width(), now->height())) : QRectF();
    if (!now) {
      missing = "to be shown";
    } else if (rect.isEmpty()) {
      missing = "to have a size";
    } else if (!laidOut(window, count)) {
      missing = "its layout to settle";
      // Only the item's middle has to lie in the window: in one 800 wide, an item at x 700 with a
      // width of 180 has its middle at 790 and passes.
      return false;
    } else if (!QRectF(0, 0, window->width(), window->height()).contains(rect.center())) {
      missing = "to be inside the window";
    } else if (now != last || rect != lastRect) {
      missing = "to stop moving";
      last = now;
      lastRect = rect;
      spin(std::chrono::milliseconds(16));  // a frame apart
      return false;
    } else if (const char* notYet = ready ? ready(now) : nullptr) {
      missing = notYet;
      return false;
    } else {
      return true;
    }
    // Hidden, empty or outside the window: the recorded place is dropped, so the item has to be
    // seen at rest twice again.
    last = nullptr;
    return false;
  };
  QElapsedTimer timer;
  timer.start();
  // Each failing poll rewrites `missing`, so the message names the last obstacle, not the first.
  if (!waitUntil(steady, limit))
    return ::testing::AssertionFailure() << "waited " << timer.elapsed() / 1000.0 << " s for " << name.toStdString()
                                         << " " << missing;
  *found = last;
  return ::testing::AssertionSuccess();
}

bool isActive(QQuickWindow* window) {
  return window->isExposed() && window->isActive() && QGuiApplication::focusWindow() == window;
}

}  // namespace

::testing::AssertionResult waitSteady(QQuickWindow* window, const QString& name, QQuickItem** found,
                                      std::chrono::milliseconds limit) {
  return waitSteadyAnd(window, name, found, limit, {});
}

::testing::AssertionResult waitActive(QQuickWindow* window, std::chrono::milliseconds limit) {
  if (isActive(window)) return ::testing::AssertionSuccess();
  if (window->isVisible()) window->requestActivate();
  return waitFor(
      QStringLiteral("the window to be shown and active"), [&] { return isActive(window); }, limit);
}

void scrollIntoView(QQuickWindow* window, QQuickItem* item) {
  const QRectF shown(0, 0, window->width(), window->height());
  // Anything with contentY, contentHeight and a contentItem counts as a list. The search ends at
  // the nearest one, so lists further out are never moved.
  for (QQuickItem* list = item->parentItem(); list; list = list->parentItem()) {
    const QVariant contentY = list->property("contentY");
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (!contentY.isValid() || !content || !list->property("contentHeight").isValid()) continue;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QRectF viewport = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    // A list still sliding in (a sheet from the window's edge) is left alone.
    if (viewport.contains(centre) || !shown.adjusted(-1, -1, 1, 1).contains(viewport)) return;
    // As a wheel would: the item's middle to the middle of the list, within what the list holds.
    const qreal middle = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
    // With a list 400 high and content of 1000, a middle at 900 asks for 700 and gets 600, the
    // end; a middle at 100 gets 0. The max keeps the upper bound from falling below 0 when the
    // content is shorter than the list, which std::clamp requires.
    const qreal most = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
    list->setProperty("contentY", std::clamp<qreal>(middle - list->height() / 2, 0, most));
    return;
  }
}

::testing::AssertionResult waitClickable(QQuickWindow* window, const QString& name, QQuickItem** found,
                                         std::chrono::milliseconds limit,
                                         const std::function<QPointF(QQuickItem*)>& local) {
  // Scrolling happens once, ahead of the wait, because moving the list during it would keep the
  // item from being steady.
  if (QQuickItem* now = visibleItem(window->contentItem(), name)) scrollIntoView(window, now);
  bool asked = false;
  return waitSteadyAnd(window, name, found, limit, [&](QQuickItem* item) -> const char* {
    if (!isActive(window)) {
      if (!asked && window->isVisible()) window->requestActivate();
      asked = true;
      return "its window to be shown and active";
    }
    if (!item->isEnabled()) return "to be enabled";
    const QPointF at = item->mapToScene(local ? local(item) : QPointF(item->width() / 2, item->height() / 2));
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
      if (p->clip() && !p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).contains(at))
        return "to be scrolled into its viewport";
    return nullptr;
  });
}

bool wholeInSight(QQuickWindow* window, QQuickItem* item) {
  if (!item || !item->isVisible()) return false;
  // Half a pixel of slack for fractional layouts.
  const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).adjusted(0.5, 0.5, -0.5, -0.5);
  // The slack lets an item of width 100 at x -0.4 pass (its shrunk edge is at 0.1), while one at
  // -0.6 fails.
  if (!QRectF(0, 0, window->width(), window->height()).contains(rect)) return false;
  for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
    if (p->clip() && !p->mapRectToScene(QRectF(0, 0, p->width(), p->height())).contains(rect)) return false;
  return true;
}

// Call it while the button is still down, since the release gives up the grab.
QString pressTakenElsewhere(QQuickWindow* window, QQuickItem* target) {
  QQuickItem* grabber = window->mouseGrabberItem();
  if (!grabber || grabber == target || target->isAncestorOf(grabber) || grabber->isAncestorOf(target)) return {};
  // A control's own parts: a named label whose press its card's pointer area takes, beside it.
  QQuickItem* part = target->parentItem();
  while (part && part != window->contentItem() && part->objectName().isEmpty()) part = part->parentItem();
  // Without a named parent below the content item this excuse does not apply, and a grabber beside
  // the target is reported.
  if (part && part != window->contentItem() && part->isAncestorOf(grabber)) return {};
  QString path;
  // Names run from the inside out and unnamed items are skipped, giving for example "area in card
  // in page".
  for (QQuickItem* i = grabber; i && i != window->contentItem(); i = i->parentItem())
    if (!i->objectName().isEmpty()) path += (path.isEmpty() ? QString() : QStringLiteral(" in ")) + i->objectName();
  return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(grabber->metaObject()->className()), path);
}

}  // namespace tarn::test
