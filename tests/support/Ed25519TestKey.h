#pragma once

// A fresh Ed25519 key pair made with OpenSSL for one test run, to sign test feeds.
// Header-only: link the test with OpenSSL::Crypto (the program loads libcrypto only when it
// checks a feed).

#include <QByteArray>
#include <memory>
#include <openssl/evp.h>

class Ed25519TestKey {
public:
    Ed25519TestKey()
        : m_key(nullptr, &EVP_PKEY_free)
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* key = nullptr;
        if (context && EVP_PKEY_keygen_init(context.get()) == 1 && EVP_PKEY_keygen(context.get(), &key) == 1)
            m_key.reset(key);
    }

    bool isValid() const { return m_key != nullptr; }

    // The 32 raw bytes of the public key.
    QByteArray publicKey() const
    {
        QByteArray bytes(32, '\0');
        size_t length = size_t(bytes.size());
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(bytes.data()), &length);
        bytes.resize(qsizetype(length));
        return bytes;
    }

    // The 64-byte signature of data.
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
            reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        signature.resize(qsizetype(length));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};
