/*
 * Tests the password helpers. HashPassword produces a salted Argon2id string and an empty string
 * for no password. VerifyPassword accepts a null or empty stored value only for an empty typed
 * password, checks hashes, and compares a stored non-hash value exactly as clear text.
 * PasswordNeedsUpgrade flags exactly those clear-text values.
 */
#include "lib/Password.h"

#include <gtest/gtest.h>

TEST(Password, HashIsArgon2idSaltedAndEmptyForNoPassword) {
    EXPECT_EQ(HashPassword(QString()), QString());
    const QString a = HashPassword(QStringLiteral("收银01"));
    const QString b = HashPassword(QStringLiteral("收银01"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("$argon2id$"))) << a.toStdString();
    // A fresh salt per call makes two hashes of the same password differ, so stored hashes can't
    // be compared with each other.
    EXPECT_NE(a, b); // a new salt every time
    EXPECT_FALSE(a.contains(QStringLiteral("收银01")));
    EXPECT_TRUE(IsPasswordHash(a));
    EXPECT_FALSE(IsPasswordHash(QStringLiteral("收银01")));
}

TEST(Password, VerifyAgainstEveryKindOfStoredValue) {
    const QString hash = HashPassword(QStringLiteral("abc"));
    struct Case {
        QString typed;
        QVariant stored;
        bool match;
        bool upgrade;
    };
    // Each row gives the typed text, the stored value, and the expected result of VerifyPassword
    // and of PasswordNeedsUpgrade; an empty or null stored value never needs an upgrade.
    const Case cases[] = {
        {"", QVariant(), true, false},          // Null
        {"", QVariant(QString()), true, false}, // empty text
        {"x", QVariant(), false, false},
        {"x", QVariant(QString()), false, false},
        {"abc", hash, true, false},
        {"ABC", hash, false, false}, // case-sensitive
        {"", hash, false, false},
        {"abc", QStringLiteral("abc"), true, true}, // clear text of an older version
        {"ABC", QStringLiteral("abc"), false, true},
        {"abc ", QStringLiteral("abc"), false, true}, // exact comparison
        {"", QStringLiteral("abc"), false, true},
    };
    for (const Case& c : cases) {
        // The stored value is cut to 12 characters so that a hash doesn't flood the trace.
        SCOPED_TRACE(c.typed.toStdString() + " / " + c.stored.toString().left(12).toStdString());
        EXPECT_EQ(VerifyPassword(c.typed, c.stored), c.match);
        EXPECT_EQ(PasswordNeedsUpgrade(c.stored), c.upgrade);
    }
}
