#pragma once
// qDebug() << member prints the member's text form ("NetState.offline"). Kept apart from
// enum_traits.h so that only files that log pay for <QDebug>.

#include "app/types/enums/enum_traits.h"

#include <QDebug>

namespace tarn::types {

template <Enumeration E>
QDebug operator<<(QDebug debug, E member) {
  QDebugStateSaver saver(debug);
  debug.noquote().nospace() << toText(member);
  return debug;
}

}  // namespace tarn::types
