/*
 * Overloads in Qt's own namespace, where argument-dependent lookup finds them when GoogleTest
 * prints a QString or a QStringList.
 */
#pragma once
// Readable QString values in GoogleTest failure messages.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[';
  for (const auto& s : l) *os << '"' << s.toStdString() << "\" ";
  *os << ']';
}
QT_END_NAMESPACE
