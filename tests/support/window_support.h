#pragma once
// Helpers for tests that drive a real window: items found by object name, and waits until what a
// test acts on has settled (no layout pending, no page between pages, the item no longer moving),
// so that the slower frames of a busy machine never make a test aim at a stale spot.

#include <QtCore/QList>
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

// No StackView in the window is between pages, and the layout is done: nothing waits for its next
// polish (positioners, layouts, text), or, where an animation keeps asking for one, two frames
// have been drawn since the wait began. `more` adds the caller's own condition.
::testing::AssertionResult waitSettled(QQuickWindow* window, const std::function<bool()>& more = {},
                                       std::chrono::milliseconds limit = std::chrono::seconds(30));

// Waits until the named item is visible, has a size, lies inside the window, and has
// stayed in one place over two polls of a settled layout; *found is then the item.
::testing::AssertionResult waitSteady(QQuickWindow* window, const QString& name, QQuickItem** found,
                                      std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace tarn::test
