#pragma once
// The application's own plural categories for the built-in languages. They follow CLDR for
// plain numbers, but decide on the integer part alone where the catalogues rely on it.

#include <QtCore/QString>

namespace tarn::core {

// Language of a catalogue tag: the first part at "-" or "_", lower-cased ("pt-BR" -> "pt").
QString pluralLanguageOf(const QString& tag);

// One of "one", "two", "few", "many", "other".
QString cardinalCategory(const QString& tag, double n);
QString ordinalCategory(const QString& tag, double n);

}  // namespace tarn::core
