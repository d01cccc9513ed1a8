#pragma once
// WholeNumber: a JSON number taken as a whole number (its fraction dropped when used). The
// number as read is kept and written back, so an out-of-range value is shown clamped and never
// lost. Records read and write it through whole_number_io.h.
// Threading: values only.

#include <QtCore/QHashFunctions>
#include <QtCore/QString>

namespace tarn::contactcentre {

struct WholeNumber {
  double read = 0;
  qint64 value() const;
  QString toString() const;
  friend bool operator==(const WholeNumber& a, const WholeNumber& b) { return a.read == b.read; }
  friend size_t qHash(const WholeNumber& n, size_t seed = 0) { return ::qHash(n.read, seed); }
};

}  // namespace tarn::contactcentre
