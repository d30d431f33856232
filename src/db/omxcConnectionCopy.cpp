/*
 * Duplicates one connection's settings field by field into another connection or a fresh one.
 * Neither connection's open state changes, so the copy must still be connected by its owner.
 */
#include "db/omxcConnectionCopy.h"

void CopyConnectionSettings(const TZConnection &from, TZConnection &to)
{
    to.HostName = from.HostName;
    to.Database = from.Database;
    to.User = from.User;
    to.Password = from.Password;
    to.Port = from.Port;
    to.Socket = from.Socket;
    to.Properties = from.Properties;
    to.Protocol = from.Protocol;
    to.PingAfterIdleMs = from.PingAfterIdleMs;
}

std::unique_ptr<TZConnection> NewConnectionLike(const TZConnection &source)
{
    auto c = std::make_unique<TZConnection>();
    CopyConnectionSettings(source, *c);
    return c;
}
