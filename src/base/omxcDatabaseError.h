#pragma once
// The error a failed database statement raises: the server's text and error number.
#include <QString>
#include <stdexcept>

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message, unsigned int code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code) {}
    QString message() const { return m_message; }
    unsigned int code() const { return m_code; }
private:
    QString m_message;
    unsigned int m_code;
};
