#pragma once
// How a declared record reads and writes a WholeNumber field: any JSON number, its fraction
// dropped only when it is used. Included by the records' .cpp files after record_io.h.

#include "app/contactcentre/agent/whole_number.h"
#include "app/core/records/record_io.h"

namespace tarn::core::records {
template <>
struct FieldIO<contactcentre::WholeNumber> {
  static contactcentre::WholeNumber read(const Slot& s, const QJsonValue& v) {
    if (!v.isDouble()) s.wrongKind("a number");
    return contactcentre::WholeNumber{v.toDouble()};
  }
  static QJsonValue write(const contactcentre::WholeNumber& v) { return v.read; }
};
}  // namespace tarn::core::records
