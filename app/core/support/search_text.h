#pragma once
// Matching what the user types against names: case and accents do not count, so "ines" finds
// "Inès" and "MULLER" finds "Müller".

#include <QtCore/QString>

namespace tarn::core {

// The text without its accents (combining marks after decomposition), case-folded.
QString searchFolded(const QString& text);

// Whether the folded text holds the folded query (an empty query matches everything).
bool searchContains(const QString& text, const QString& query);

}  // namespace tarn::core
