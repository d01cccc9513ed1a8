#pragma once
// Checks shared by the tests of immutable value records: a text form, and that equality and the
// hash take part in every field (each variant differs from the base in exactly one field).

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace tarn::test {

// One text form and the text it must be.
struct TextFormCase {
  QString actual;
  const char* expected;
};

inline void expectTextForms(std::initializer_list<TextFormCase> cases) {
  for (const TextFormCase& c : cases) EXPECT_EQ(c.actual.toStdString(), c.expected);
}

template <class R>
void expectValueRecord(const R& base, const std::vector<R>& oneFieldChanged) {
  const R copy = base;
  EXPECT_TRUE(copy == base) << base.toString().toStdString();
  EXPECT_EQ(qHash(copy, 7), qHash(base, 7)) << base.toString().toStdString();
  for (const R& other : oneFieldChanged) {
    EXPECT_FALSE(other == base) << other.toString().toStdString();
    EXPECT_NE(qHash(other, 7), qHash(base, 7)) << other.toString().toStdString();
  }
}

// None of the private texts appears in the text form.
inline void expectHidden(const QString& textForm, const QStringList& privateTexts) {
  for (const QString& secret : privateTexts)
    EXPECT_FALSE(textForm.contains(secret)) << textForm.toStdString() << " shows " << secret.toStdString();
}

}  // namespace tarn::test
