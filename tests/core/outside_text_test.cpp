/*
 * Checks how text from outside is made fit to show on one line. Control, line-breaking and
 * direction-changing characters each turn into one "?", and text past its bound is cut and gets an
 * ellipsis. One table runs through plain_text and both string forms of quoted_name, another
 * through exception_text, which applies the same rules to what was thrown.
 */
#include "core/outside_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/failure_text.h"
#include "qstring_printer.h"

namespace outside_text_test {

using namespace user_export;

// Replacement is one for one, so "\r\n" gives two question marks. The ellipsis comes on top of the
// bound: "abcdef" at 5 becomes five letters and "…", and a bound of 0 leaves the "…" alone.
TEST(OutsideText, ControlCharactersAndLengthAreBounded) {
    struct Case {
        const char* what;
        QString text;
        qsizetype max;
        QString plain;
    };
    const std::vector<Case> cases = {
        {"ordinary", QStringLiteral("Halle 3"), 200, QStringLiteral("Halle 3")},
        {"empty", QString(), 200, QString()},
        {"line breaks", QStringLiteral("a\nb\r\nc"), 200, QStringLiteral("a?b??c")},
        {"terminal escape", QStringLiteral("\x1b[31mrot"), 200, QStringLiteral("?[31mrot")},
        {"delete and C1", QStringLiteral("a\x7f") + QChar(0x85) + QStringLiteral("b"), 200, QStringLiteral("a??b")},
        {"bidirectional override", QStringLiteral("gpj.") + QChar(0x202E) + QStringLiteral("exe"), 200,
         QStringLiteral("gpj.?exe")},
        {"line separator", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), 200, QStringLiteral("a?b")},
        {"isolate", QChar(0x2066) + QStringLiteral("x") + QChar(0x2069), 200, QStringLiteral("?x?")},
        {"umlauts stay", QStringLiteral("Brücke Süd — Ä"), 200, QStringLiteral("Brücke Süd — Ä")},
        {"exactly the bound", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {"one past the bound", QStringLiteral("abcdef"), 5, QStringLiteral("abcde…")},
        // A character beyond the BMP is one character, never cut in half.
        {"surrogate pair counts once", QString::fromUtf8("\xF0\x9F\x93\xB7xy"), 2,
         QString::fromUtf8("\xF0\x9F\x93\xB7x…")},
        {"no room at all", QStringLiteral("abc"), 0, QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plain_text(c.text, c.max), c.plain);
        // The quotation marks are not counted against the bound either, so "abc" at 0 gives „…“.
        EXPECT_EQ(quoted_name(c.text, c.max), QStringLiteral("„") + c.plain + QStringLiteral("“"));
        // toStdString() yields UTF-8, so this form must decode it before counting, or umlauts
        // would count twice.
        EXPECT_EQ(quoted_name(c.text.toStdString(), c.max), QStringLiteral("„") + c.plain + QStringLiteral("“"));
    }
}

TEST(OutsideText, NamesAreBoundedAtTheirOwnLength) {
    // No bound is passed below, so the default applies: one character too many is cut, exactly
    // kMaxNameChars stay untouched.
    const QString long_name(kMaxNameChars + 1, QLatin1Char('x'));
    EXPECT_EQ(plain_text(long_name), QString(kMaxNameChars, QLatin1Char('x')) + QStringLiteral("…"));
    EXPECT_EQ(plain_text(long_name.left(kMaxNameChars)), long_name.left(kMaxNameChars));
}

// Without a message to take, as for a thrown int or an empty pointer, the text is "Fehler".
TEST(OutsideText, WhatWasThrownAsPlainText) {
    struct Case {
        const char* what;
        std::exception_ptr thrown;
        qsizetype max;
        QString text;
    };
    const std::string long_message(kMaxFailureChars + 10, 'w');
    const std::vector<Case> cases = {
        {"message", std::make_exception_ptr(std::runtime_error("Zeile 1\nZeile 2")), kMaxFailureChars,
         QStringLiteral("Zeile 1?Zeile 2")},
        {"bounded", std::make_exception_ptr(std::runtime_error(long_message)), kMaxFailureChars,
         QString(kMaxFailureChars, QLatin1Char('w')) + QStringLiteral("…")},
        {"a note's bound", std::make_exception_ptr(std::runtime_error(long_message)), kMaxNoteChars,
         QString(kMaxNoteChars, QLatin1Char('w')) + QStringLiteral("…")},
        {"no std::exception", std::make_exception_ptr(42), kMaxFailureChars, QStringLiteral("Fehler")},
        {"nothing thrown", std::exception_ptr(), kMaxFailureChars, QStringLiteral("Fehler")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rethrowing an empty exception_ptr is undefined, so the last row needs an answer without
        // a rethrow.
        EXPECT_EQ(exception_text(c.thrown, c.max), c.text);
    }
    // The exception can also be passed directly, and a tab is replaced like a line break.
    EXPECT_EQ(exception_text(std::runtime_error("a\tb")), QStringLiteral("a?b"));
}

}  // namespace outside_text_test
