#pragma once
// The meetings page's state as a QML type.
#include "app/extensions/meetings/meetings_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::extensions {

class MeetingsScreenStateQml : public MeetingsScreenState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MeetingsScreenState)
 public:
  explicit MeetingsScreenStateQml(QObject* parent = nullptr) : MeetingsScreenState(parent) {}
};

}  // namespace tarn::extensions
