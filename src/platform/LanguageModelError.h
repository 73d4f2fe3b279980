#pragma once

#include <QString>
#include <stdexcept>

// Why a request to the language model gave no answer. The description is what the
// log lines show.
class LanguageModelError : public std::runtime_error {
public:
    explicit LanguageModelError(const QString& description)
        : std::runtime_error(description.toStdString())
    {
    }
    QString description() const { return QString::fromStdString(what()); }
};
