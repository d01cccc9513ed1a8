#pragma once
// Helpers for tests that drive a real window: items found by object name, and waits until what a
// test acts on has settled (no layout pending, no page between pages, the item no longer moving),
// so that the slower frames of a busy machine never make a test aim at a stale spot.

#include <QtCore/QList>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <chrono>

class QQuickItem;
class QQuickWindow;

namespace tarn::test {

// The first visible item of that object name under root (depth first), or null.
QQuickItem* visibleItem(QQuickItem* root, const QString& name);
void allVisible(QQuickItem* root, const QString& name, QList<QQuickItem*>& out);

// Nothing in the window waits for its next polish (positioners, layouts, text) and no StackView
// is between pages.
bool layoutSettled(QQuickWindow* window);

// Waits until the named item is visible, has a size, lies inside the window, and has
// stayed in one place over two polls of a settled layout; *found is then the item.
::testing::AssertionResult waitSteady(QQuickWindow* window, const QString& name, QQuickItem** found,
                                      std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace tarn::test
