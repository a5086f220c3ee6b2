/*
 * Passwords are hashed and checked in libsodium's Argon2id string format, with empty text kept for
 * no password. Old clear text is accepted until it is replaced. Every libsodium call is preceded
 * by ensureSodium, which initialises the library once per process.
 */
#include "lib/Password.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

namespace {

void ensureSodium() {
    // sodium_init returns 0, or 1 when the library is already initialised, so only a negative
    // result is a failure. The result is kept for every later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("密码库初始化失败");
}

QString storedText(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return {};
    return stored.toString();
}

} // namespace

QString HashPassword(const QString& password) {
    if (password.isEmpty())
        return {};
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_str writes NUL-terminated text with its own random salt, so hashing the same
    // password twice gives different values.
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits keep the login under a fraction of a second.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("密码加密失败（内存不足）");
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool VerifyPassword(const QString& password, const QVariant& stored) {
    const QString value = storedText(stored);
    // Null and empty stored values both mean no password.
    if (value.isEmpty())
        return password.isEmpty();
    if (!IsPasswordHash(value))
        return password == value;
    ensureSodium();
    const QByteArray hash = value.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool PasswordNeedsUpgrade(const QVariant& stored) {
    const QString value = storedText(stored);
    return !value.isEmpty() && !IsPasswordHash(value);
}
