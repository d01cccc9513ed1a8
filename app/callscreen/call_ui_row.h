#pragma once
// The row the call screen's lists hold.

#include <QtCore/QString>

namespace tarn::call::ui {

// One row of the screen's lists (controls, other calls, menu entries, outputs, orbits, picks).
struct CallUiRow {
  QString key;
  QString label;
  QString detail;
  int icon = 0;
  bool selected = false;
  bool enabled = true;
  bool busy = false;
  QString reason;
  QString kind;  // what a press does
  QString value;
  bool operator==(const CallUiRow&) const = default;
};

}  // namespace tarn::call::ui
