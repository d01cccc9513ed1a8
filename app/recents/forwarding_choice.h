#pragma once
// A status or a schedule offered by name on the forwarding pages, and the list the QML shows
// them in (roles choiceId, choiceName).
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QString>

#include <memory>

namespace tarn::recents {

// The id "" stands for none.
struct ForwardChoice {
  QString id;
  QString name;
  bool operator==(const ForwardChoice&) const = default;
};

inline std::unique_ptr<platform::KeyedListModel<ForwardChoice>> forwardChoiceModel() {
  return std::make_unique<platform::KeyedListModel<ForwardChoice>>(
      [](const ForwardChoice& c) { return c.id; },
      std::vector<platform::ListRole<ForwardChoice>>{platform::listRole("choiceId", &ForwardChoice::id),
                                                     platform::listRole("choiceName", &ForwardChoice::name)});
}

}  // namespace tarn::recents
