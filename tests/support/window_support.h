#pragma once
// Helpers for tests that drive a real window: items found by object name, and waits until what a
// test acts on has settled (no layout pending, no page between pages, the item no longer moving),
// so that the slower frames of a busy machine never make a test aim at a stale spot.

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

class QQuickItem;
class QQuickWindow;

namespace tarn::test {

// The first visible item of that object name under root (depth first), or null.
QQuickItem* visibleItem(QQuickItem* root, const QString& name);
void allVisible(QQuickItem* root, const QString& name, QList<QQuickItem*>& out);
// What a screen reader reads as the item's name ("" without one).
QString accessibleName(QQuickItem* item);
// How many visible items under root show exactly `text` (a label drawn twice counts twice).
int visibleTexts(QQuickItem* root, const QString& text);

// No stack view in the window (nor the router's) is between pages, and the layout is done: nothing waits for its next
// polish (positioners, layouts, text), or, where an animation keeps asking for one, two frames
// have been drawn since the wait began. `more` adds the caller's own condition.
::testing::AssertionResult waitSettled(QQuickWindow* window, const std::function<bool()>& more = {},
                                       std::chrono::milliseconds limit = std::chrono::seconds(30));

// Waits until the named item is visible, has a size, lies inside the window, and has
// stayed in one place over two polls of a settled layout; *found is then the item.
::testing::AssertionResult waitSteady(QQuickWindow* window, const QString& name, QQuickItem** found,
                                      std::chrono::milliseconds limit = std::chrono::seconds(30));

// Waits until the window is shown and is the one the keyboard goes to (asking for that once when
// it is not): keys sent before then reach no item, and a click then moves the keyboard only later.
::testing::AssertionResult waitActive(QQuickWindow* window, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Scrolls the nearest list that holds the item (a menu taller than the window, say) until the
// item's middle is inside the list and the window, as the wheel would; nothing when it is.
void scrollIntoView(QQuickWindow* window, QQuickItem* item);

// What a pointer click on the named item needs: waitSteady's conditions, the window active, the
// item enabled (its parents too), and its middle (or `local`, in its own coordinates, when given)
// not cut away by a clipping parent (a list's or a scrolled page's viewport). *found is the item.
::testing::AssertionResult waitClickable(QQuickWindow* window, const QString& name, QQuickItem** found,
                                         std::chrono::milliseconds limit = std::chrono::seconds(30),
                                         const std::function<QPointF(QQuickItem*)>& local = {});

// Whether the whole item is in sight as it lies now, without scrolling: inside the window and
// cut by no clipping parent (a scrolled page's viewport, say).
bool wholeInSight(QQuickWindow* window, QQuickItem* item);

// After a press aimed at `target`: the item that took the pointer for itself when that is neither
// the target, nor inside it, nor one of its parents, nor inside its nearest named parent (a card
// whose pointer area lies beside its named label); empty otherwise, also when a pointer handler
// or nothing took it.
QString pressTakenElsewhere(QQuickWindow* window, QQuickItem* target);

}  // namespace tarn::test
