// Message format and plural rules. ICU 72's PluralRules and MessageFormat are the oracle for
// the cases where our rules agree with CLDR; the cases where we differ on purpose are checked
// against their own expected texts.
#include "app/core/l10n/message_format.h"
#include "app/core/l10n/icu_formats.h"
#include "app/core/l10n/plural_rules.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/msgfmt.h>
#include <unicode/plurrule.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <memory>

namespace tarn::core {
namespace {

const QStringList kLanguages = {"en", "es-MX", "pt-BR", "fr", "de", "it", "ru", "zh-Hans", "ja"};

icu::UnicodeString toIcu(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), static_cast<int32_t>(s.size()));
}
QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::Locale icuLocale(const QString& tag) { return icu::Locale(numberFormatLocaleOf(tag).toLatin1().constData()); }

QString icuCategory(const QString& tag, double n, UPluralType type) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icuLocale(tag), type, status));
  EXPECT_TRUE(U_SUCCESS(status)) << tag.toStdString();
  return fromIcu(rules->select(n));
}

// ICU's MessageFormat with named arguments; numbers as doubles (or int64 when integral).
QString icuFormat(const QString& pattern, const QVariantMap& args, const QString& tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::MessageFormat fmt(toIcu(pattern), icuLocale(tag), status);
  EXPECT_TRUE(U_SUCCESS(status)) << pattern.toStdString() << " " << u_errorName(status);
  std::vector<icu::UnicodeString> names;
  std::vector<icu::Formattable> values;
  for (auto it = args.constBegin(); it != args.constEnd(); ++it) {
    names.push_back(toIcu(it.key()));
    const QVariant& v = it.value();
    if (v.metaType().id() == QMetaType::QString) {
      values.emplace_back(toIcu(v.toString()));
    } else if (v.metaType().id() == QMetaType::Double) {
      values.emplace_back(v.toDouble());
    } else if (v.metaType().id() == QMetaType::QDateTime) {
      values.emplace_back(static_cast<UDate>(v.toDateTime().toMSecsSinceEpoch()), icu::Formattable::kIsDate);
    } else {
      values.emplace_back(static_cast<int64_t>(v.toLongLong()));
    }
  }
  icu::UnicodeString out;
  fmt.format(names.data(), values.data(), static_cast<int32_t>(names.size()), out, status);
  EXPECT_TRUE(U_SUCCESS(status)) << pattern.toStdString() << " " << u_errorName(status);
  return fromIcu(out);
}

TEST(PluralRules, CardinalAgreesWithIcuForEveryBuiltInLanguage) {
  const double numbers[] = {0,    1,       2,       3,       4,   5,   6,   10,   11,  12,  13,  14,  15,  19,
                            20,   21,      22,      24,      25,  100, 101, 102,  104, 111, 112, 114, 121, 1000,
                            1001, 1000000, 2000000, 3000001, 0.5, 1.5, 2.5, 21.5, -1,  -2,  -5,  -21};
  for (const QString& tag : kLanguages) {
    for (double n : numbers) {
      EXPECT_EQ(cardinalCategory(tag, n), icuCategory(tag, n, UPLURAL_TYPE_CARDINAL)) << tag.toStdString() << " " << n;
    }
  }
}

TEST(PluralRules, OrdinalAgreesWithIcuForWholeNumbers) {
  for (const QString& tag : kLanguages) {
    for (int n = 0; n <= 1013; ++n) {
      ASSERT_EQ(ordinalCategory(tag, n), icuCategory(tag, n, UPLURAL_TYPE_ORDINAL)) << tag.toStdString() << " " << n;
    }
  }
}

struct CategoryCase {
  const char* tag;
  double n;
  bool ordinal;
  const char* expected;
};

// Our own rules, including where they decide on the integer part unlike CLDR.
TEST(PluralRules, OwnExamples) {
  const CategoryCase cases[] = {
      {"ru", 1, false, "one"},
      {"ru", 2, false, "few"},
      {"ru", 5, false, "many"},
      {"ru", 11, false, "many"},
      {"ru", 21, false, "one"},
      {"ru", 22, false, "few"},
      {"ru", 112, false, "many"},
      {"ru", 1.5, false, "other"},
      {"fr", 0, false, "one"},
      {"fr", 1.5, false, "one"},
      {"fr", 2, false, "other"},
      {"fr", 1000000, false, "many"},
      {"es", 1, false, "one"},
      {"es", 1.0, false, "one"},
      {"es", 1.5, false, "other"},
      {"es", 2000000, false, "many"},
      {"ja", 1, false, "other"},
      {"pt-BR", 1.5, false, "one"},
      {"zh_Hans", 1, false, "other"},
      {"de", 1, false, "one"},
      {"en", 1, true, "one"},
      {"en", 2, true, "two"},
      {"en", 3, true, "few"},
      {"en", 11, true, "other"},
      {"en", 12, true, "other"},
      {"en", 13, true, "other"},
      {"en", 21, true, "one"},
      {"en", 112, true, "other"},
      {"it", 8, true, "many"},
      {"it", 800, true, "many"},
      {"fr", 1, true, "one"},
      {"ru", 1, true, "other"},
      // The integer part decides ordinals: CLDR gives "other" for these fractions.
      {"en", 1.5, true, "one"},
      {"en", 22.25, true, "two"},
      {"fr", 1.5, true, "one"},
      {"it", 11.5, true, "many"},
      {"EN-gb", 2, true, "two"},
      {"", 1, false, "one"},
      {"xx", 2, false, "other"},
  };
  for (const CategoryCase& c : cases) {
    const QString got = c.ordinal ? ordinalCategory(c.tag, c.n) : cardinalCategory(c.tag, c.n);
    EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.tag << " " << c.n << (c.ordinal ? " ordinal" : "");
  }
  EXPECT_NE(ordinalCategory("en", 1.5), icuCategory("en", 1.5, UPLURAL_TYPE_ORDINAL));
}

struct OracleCase {
  const char* pattern;
  QVariantMap args;
  const char* tag;
};

TEST(MessageFormat, AgreesWithIcuMessageFormat) {
  const char* items = "{count, plural, =0{none} one{# item} other{# items}}";
  const char* ruFiles = "{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}";
  const char* ordinal = "{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}";
  const char* offset = "{n, plural, offset:1 =1{only you} one{you and # other} other{you and # others}}";
  const char* nested =
      "{g, select, female{{n, plural, one{she has # cat} other{she has # cats}}} "
      "other{{n, plural, one{they have # cat} other{they have # cats}}}}";
  std::vector<OracleCase> cases;
  for (int n : {0, 1, 2, 5, 1234, 1000000}) {
    for (const char* tag : {"en", "de", "fr", "es-MX", "pt-BR", "it", "ja", "zh-Hans"})
      cases.push_back({items, {{"count", n}}, tag});
  }
  for (double n : {1.0, 2.0, 5.0, 11.0, 21.0, 22.0, 112.0, 1.5}) cases.push_back({ruFiles, {{"n", n}}, "ru"});
  for (int n : {1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 101, 111, 112}) cases.push_back({ordinal, {{"n", n}}, "en"});
  for (int n : {0, 1, 2, 3, 10}) cases.push_back({offset, {{"n", n}}, "en"});
  for (const char* g : {"female", "male"}) {
    for (int n : {1, 3}) cases.push_back({nested, {{"g", QString::fromLatin1(g)}, {"n", n}}, "en"});
  }
  for (const char* tag : {"en", "de", "fr", "ru", "es-MX", "pt-BR", "it", "ja", "zh-Hans"}) {
    cases.push_back({"{x, number}", {{"x", 1234.5678}}, tag});
    cases.push_back({"{x, number, percent}", {{"x", 0.25}}, tag});
    cases.push_back({"Total: {x, number} of {y, number}", {{"x", 1234567}, {"y", -0.5}}, tag});
  }
  cases.push_back({"It''s {name}''s turn", {{"name", "Ana"}}, "en"});
  cases.push_back({"'{name}' is literal", {{"name", "Ana"}}, "en"});
  cases.push_back({"'#' outside", {}, "en"});
  cases.push_back({"{n, plural, other{'#' is # here}}", {{"n", 3}}, "en"});
  cases.push_back({"{a} and {b}", {{"a", "A"}, {"b", "B"}}, "en"});
  cases.push_back({"{g, select, male{he} female{she} other{they}}", {{"g", "x"}}, "en"});
  cases.push_back({"{g, select, male{#he} other{#they}}", {{"g", "male"}}, "en"});
  cases.push_back({"{ n , plural , one { # one } other { # other } }", {{"n", 1}}, "en"});
  for (const OracleCase& c : cases) {
    const QString pattern = QString::fromUtf8(c.pattern);
    EXPECT_EQ(renderMessage(pattern, c.args, c.tag), icuFormat(pattern, c.args, c.tag))
        << c.pattern << " in " << c.tag << " args " << QVariant(c.args).toString().toStdString();
  }
}

TEST(MessageFormat, DateAndTimeUseTheSkeletonsOfTheLocale) {
  const QDateTime at(QDate(2024, 3, 7), QTime(15, 4), QTimeZone::utc());
  for (const QString& tag : kLanguages) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icuLocale(tag);
    std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(locale, status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (const char16_t* skeleton : {u"yMMMd", u"jm"}) {
      icu::SimpleDateFormat fmt(gen->getBestPattern(skeleton, status), locale, status);
      fmt.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
      icu::UnicodeString expected;
      fmt.format(static_cast<UDate>(at.toMSecsSinceEpoch()), expected);
      const QString message = skeleton[0] == u'y' ? QStringLiteral("{d, date}") : QStringLiteral("{d, time, short}");
      EXPECT_EQ(renderMessage(message, {{"d", at}}, tag), fromIcu(expected)) << tag.toStdString();
    }
  }
  EXPECT_EQ(renderMessage("{d, date}", {{"d", at}}, "en"), "Mar 7, 2024");
  EXPECT_EQ(renderMessage("{d, time}", {{"d", at}}, "en"), "3:04\u202fPM");
  EXPECT_EQ(renderMessage("{d, time}", {{"d", at}}, "de"), "15:04");
  // A date-time in another zone is shown in its own zone.
  EXPECT_EQ(renderMessage("{d, time}", {{"d", at.toOffsetFromUtc(3600)}}, "de"), "16:04");
}

struct OwnCase {
  const char* message;
  QVariantMap args;
  const char* tag;
  const char* expected;
};

// Cases where the catalogues rely on behaviour of ours that ICU does not have.
TEST(MessageFormat, OwnExamples) {
  const double nan = std::nan("");
  const OwnCase cases[] = {
      {"It''s", {}, "en", "It's"},
      {"'{name}'", {{"name", "Ana"}}, "en", "{name}"},
      {"'#'", {}, "en", "'#'"},
      {"{n, plural, other{'#'}}", {{"n", 2}}, "en", "#"},
      {"{n, plural, other{'#' and ''}}", {{"n", 2}}, "en", "# and '"},
      {"'{unclosed", {}, "en", "{unclosed"},
      {"'{it''s}'", {}, "en", "{it's}"},
      {"{count, plural, =0{none} one{# item} other{# items}}", {{"count", 0}}, "en", "none"},
      {"{count, plural, =0{none} one{# item} other{# items}}", {{"count", 1}}, "en", "1 item"},
      {"{count, plural, =0{none} one{# item} other{# items}}", {{"count", 1234}}, "en", "1,234 items"},
      {"{n, plural, offset:1 =1{only you} one{you and # other} other{you and # others}}",
       {{"n", 2}},
       "en",
       "you and 1 other"},
      {"{n, plural, offset:1 =1{only you} one{you and # other} other{you and # others}}", {{"n", 1}}, "en", "only you"},
      {"{n, plural, offset:x one{a} other{b #}}", {{"n", 1}}, "en", "a"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 1}}, "en", "1st"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 2}}, "en", "2nd"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 3}}, "en", "3rd"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 4}}, "en", "4th"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 11}}, "en", "11th"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 12}}, "en", "12th"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 13}}, "en", "13th"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 21}}, "en", "21st"},
      {"{n, selectordinal, one{#st} two{#nd} few{#rd} other{#th}}", {{"n", 112}}, "en", "112th"},
      {"{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}", {{"n", 1}}, "ru", "1 файл"},
      {"{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}", {{"n", 2}}, "ru", "2 файла"},
      {"{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}", {{"n", 5}}, "ru", "5 файлов"},
      {"{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}", {{"n", 11}}, "ru", "11 файлов"},
      {"{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}", {{"n", 21}}, "ru", "21 файл"},
      {"{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}", {{"n", 22}}, "ru", "22 файла"},
      {"{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}", {{"n", 112}}, "ru", "112 файлов"},
      {"{n, plural, one{# файл} few{# файла} many{# файлов} other{# файла}}", {{"n", 1.5}}, "ru", "1,5 файла"},
      // Values of other kinds select by their text.
      {"{n, plural, =5{five} other{#}}", {{"n", "5"}}, "en", "five"},
      {"{n, plural, =0{zero} other{#}}", {{"n", "abc"}}, "en", "zero"},
      {"{n, plural, =0{zero} other{#}}", {{"n", nan}}, "en", "NaN"},
      {"{n, plural, =3{three} other{#}}", {{"n", 3.0}}, "en", "three"},
      {"{n, plural, =2.5{two and a half} other{#}}", {{"n", 2.5}}, "en", "two and a half"},
      {"{n, plural, one{#} other{# many}}", {{"n", -1}}, "en", "-1"},
      {"{g, select, male{he} female{she} other{they}}", {{"g", "x"}}, "en", "they"},
      {"{g, select, male{he} female{she} other{they}}", {}, "en", "{g}"},
      {"{g, select, male{he} female{she} other{they}} left", {{"g", QVariant::fromValue(nullptr)}}, "en", "{g} left"},
      {"{g, select, male{he} other{they}, {x}}", {{"g", "male"}}, "en", "he"},  // "," is a selector
      {"{a} and {b}", {{"a", "A"}}, "en", "A and {b}"},
      {"{a} is {a, number}", {{"a", "text"}}, "en", "text is text"},
      {"{n, plural, one{x}}", {{"n", 1}}, "en", "{n, plural, one{x}}"},
      {"{n, select, a{x}}", {{"n", "a"}}, "en", "{n, select, a{x}}"},
      {"Hello {", {}, "en", "Hello {"},
      {"Hello { }", {}, "en", "Hello { }"},
      {"a}b", {}, "en", "a}b"},
      {"{a}}", {{"a", "x"}}, "en", "{a}}"},
      {"{a b}", {{"a", "x"}}, "en", "{a b}"},
      {"{n, plural other{x}}", {{"n", 1}}, "en", "{n, plural other{x}}"},
      {"{n, plural, one x}", {{"n", 1}}, "en", "{n, plural, one x}"},
      {"{n, plural, other{x}", {{"n", 1}}, "en", "{n, plural, other{x}"},
      {"{n, plural, other{x", {{"n", 1}}, "en", "{n, plural, other{x"},
      {"{x, number", {{"x", 1}}, "en", "{x, number"},
      {"{x, number, percent}", {{"x", 0.25}}, "en", "25%"},
      {"{x, number}", {{"x", 1234.5678}}, "en", "1,234.568"},
      // Any style other than percent is the decimal pattern (ICU would round "integer").
      {"{x, number, integer}", {{"x", 1234.5678}}, "en", "1,234.568"},
      {"{x, number, currency}", {{"x", 3.5}}, "de", "3,5"},
      {"{x, number}", {{"x", 1234.5678}}, "de", "1.234,568"},
      {"{x, number}", {{"x", "12"}}, "en", "12"},
      {"{x, spellout}", {{"x", 12}}, "en", "12"},
      {"{x, date}", {{"x", 12}}, "en", "12"},
      {"{x}", {{"x", 2.5}}, "en", "2.5"},
      {"{x}", {{"x", 3.0}}, "en", "3"},
      {"{x}", {{"x", true}}, "en", "true"},
      {"{x, number}", {{"x", 1234}}, "es-MX", "1,234"},
      {"{x, number}", {{"x", 1234.5}}, "zz-Unknown", "1,234.5"},
      {"# outside", {{"n", 1}}, "en", "# outside"},
      {"{n, plural, other{{m, plural, other{# and #}} #}}", {{"n", 5}, {"m", 2}}, "en", "2 and 2 5"},
      // "#" in a select branch is literal even inside a plural (ICU would print 7).
      {"{n, plural, other{{g, select, other{#}}}}", {{"n", 7}, {"g", "x"}}, "en", "#"},
      {"{n, plural, one{a} one{b} other{c}}", {{"n", 1}}, "en", "b"},
      {"plain text", {}, "en", "plain text"},
  };
  for (const OwnCase& c : cases) {
    EXPECT_EQ(renderMessage(QString::fromUtf8(c.message), c.args, c.tag), QString::fromUtf8(c.expected))
        << c.message << " in " << c.tag;
  }
}

TEST(MessageFormat, IcuRejectsWhatWeShowRaw) {
  // ICU fails where we show the raw text: a choice without "other".
  UErrorCode status = U_ZERO_ERROR;
  icu::MessageFormat fmt(u"{n, plural, one{x}}", icu::Locale("en"), status);
  EXPECT_TRUE(U_FAILURE(status));
  EXPECT_THROW(parseMessage("{n, plural, one{x}}"), MessageFormatError);
}

TEST(MessageFormat, ParserBuildsTheNodeTree) {
  const MessageNodes nodes =
      parseMessage("Hi {name}, {n, plural, offset:2 =0{no #} other{# and {x, number, percent}}}!");
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(std::get<LiteralNode>(nodes[0].value).text, "Hi ");
  EXPECT_EQ(std::get<ArgumentNode>(nodes[1].value).name, "name");
  EXPECT_EQ(std::get<LiteralNode>(nodes[2].value).text, ", ");
  const auto& choice = std::get<ChoiceNode>(nodes[3].value);
  EXPECT_EQ(choice.type, "plural");
  EXPECT_EQ(choice.offset, 2);
  ASSERT_EQ(choice.branches.size(), 2u);
  const MessageNodes* other = choice.branch(u"other");
  ASSERT_TRUE(other);
  ASSERT_EQ(other->size(), 3u);
  EXPECT_TRUE(std::holds_alternative<PoundNode>((*other)[0].value));
  const auto& formatted = std::get<FormattedArgumentNode>((*other)[2].value);
  EXPECT_EQ(formatted.type, "number");
  EXPECT_EQ(formatted.style, "percent");
  EXPECT_EQ(std::get<LiteralNode>(nodes[4].value).text, "!");
  try {
    parseMessage("ab}c");
    FAIL();
  } catch (const MessageFormatError& e) {
    EXPECT_EQ(e.position(), 2);
    EXPECT_EQ(e.source(), "ab}c");
  }
}

// Server texts are outside input: nesting is bounded, and a message nested too deeply shows as
// its raw text instead of exhausting the stack.
TEST(MessageFormat, NestingIsBounded) {
  auto nested = [](int depth, const QString& kind) {
    QString s;
    for (int i = 0; i < depth; ++i) s += QStringLiteral("{a, %1, other{").arg(kind);
    s += u'x';
    for (int i = 0; i < depth; ++i) s += QStringLiteral("}}");
    return s;
  };
  struct Case {
    int depth;
    const char* kind;
    bool renders;
  };
  const Case cases[] = {
      {1, "select", true},
      {kMaxMessageNesting, "select", true},
      {kMaxMessageNesting, "plural", true},
      {kMaxMessageNesting + 1, "select", false},
      {kMaxMessageNesting + 1, "selectordinal", false},
      {20000, "select", false},
      {20000, "plural", false},
  };
  for (const Case& c : cases) {
    const QString message = nested(c.depth, QString::fromLatin1(c.kind));
    const QString expected = c.renders ? QStringLiteral("x") : message;
    // Compared as a whole: a failure must not print a message of 300,000 characters.
    EXPECT_TRUE(renderMessage(message, {{"a", 1}}, "en") == expected) << c.depth << " " << c.kind;
    if (!c.renders) {
      EXPECT_THROW(parseMessage(message), MessageFormatError) << c.depth << " " << c.kind;
    }
  }
}

TEST(MessageFormat, NumberLocaleOfATag) {
  EXPECT_EQ(numberFormatLocaleOf("es-MX"), "es_MX");
  EXPECT_EQ(numberFormatLocaleOf("zh-Hans"), "zh_Hans");
  EXPECT_EQ(numberFormatLocaleOf("pt-BR"), "pt_BR");
  EXPECT_EQ(numberFormatLocaleOf("de-XX"), "de");
  EXPECT_EQ(numberFormatLocaleOf("iw"), "he");
  EXPECT_EQ(numberFormatLocaleOf("qq"), "en");
  EXPECT_EQ(numberFormatLocaleOf(""), "en");
}

}  // namespace
}  // namespace tarn::core
