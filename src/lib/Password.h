#pragma once

// Operator passwords are stored as Argon2id hashes (libsodium's
// crypto_pwhash_str format, "$argon2id$..."), or as empty text for "no
// password". Values written by older versions of the program may still be
// clear text; they are accepted once and then replaced by a hash.

#include <QString>
#include <QVariant>

// The value to store for a password: its hash, or empty text for an empty password.
QString HashPassword(const QString& password);

// Whether a stored value is a hash of ours (and not clear text).
bool IsPasswordHash(const QString& stored);

// Whether the typed password matches the stored value. Null or empty stored
// values match only an empty password; hashes are verified; any other stored
// text is old clear text and is compared exactly (case-sensitive).
bool VerifyPassword(const QString& password, const QVariant& stored);

// True for old clear text (non-empty, not a hash) that should be re-stored as a hash.
bool PasswordNeedsUpgrade(const QVariant& stored);
