#include "app/contactcentre/agent/whole_number.h"

#include "app/types/enums/text_form.h"

#include <cmath>
#include <limits>

namespace tarn::contactcentre {

qint64 WholeNumber::value() const {
  // A double reaches 2^63 exactly; anything beyond (or not a number) is clamped.
  constexpr double high = 9223372036854774784.0;
  if (std::isnan(read)) return 0;
  if (read >= high) return std::numeric_limits<qint64>::max();
  if (read <= -high) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(read));
}

QString WholeNumber::toString() const { return types::textOf(read); }

}  // namespace tarn::contactcentre
