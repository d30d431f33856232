/*
 * Routes one logging category into the capture that is alive. The constructor points a global at
 * itself and installs a static handler, the handler stores matching messages and passes all others
 * to the handler it replaced, and the destructor puts that handler back.
 */
#include "m4testlog.h"

#include <QStringList>

namespace {
M4LogCapture *g_capture = nullptr;
}

M4LogCapture::M4LogCapture(const char *category) : m_category(category)
{
    g_capture = this;
    m_previous = qInstallMessageHandler(&M4LogCapture::handler);
}

M4LogCapture::~M4LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

void M4LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    M4LogCapture *self = g_capture;
    if (!self)
        return;
    if (context.category && self->m_category == context.category) {
        // The handler runs in whichever thread logs, so the list is guarded.
        QMutexLocker lock(&self->m_mutex);
        self->m_messages.append({type, text});
    } else if (self->m_previous) {
        self->m_previous(type, context, text);
    }
}

QList<M4LogCapture::Message> M4LogCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList M4LogCapture::warnings() const
{
    QStringList out;
    for (const Message &m : messages())
        if (m.type == QtWarningMsg)
            out << m.text;
    return out;
}

void M4LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}
