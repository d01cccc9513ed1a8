#pragma once
// A version number held as a list of integer parts. Equality and hash ignore trailing zero
// parts (at least one part remains), so 1.2 equals 1.2.0 and 2 equals 2.0.

#include <QList>
#include <QString>

namespace tarn::types {

class VersionNumber {
 public:
  VersionNumber() = default;
  explicit VersionNumber(QList<int> parts) : parts_(std::move(parts)) {}

  const QList<int>& parts() const { return parts_; }
  // The parts without trailing zeros; keeps one part ("0" stays [0]).
  QList<int> significantParts() const;
  QString toString() const;  // "1.2.0": the parts as given

  friend bool operator==(const VersionNumber& a, const VersionNumber& b) {
    return a.significantParts() == b.significantParts();
  }
  friend size_t qHash(const VersionNumber& v, size_t seed = 0) { return v.hashValue(seed); }

 private:
  size_t hashValue(size_t seed) const;

  QList<int> parts_;
};

}  // namespace tarn::types
