#pragma once
// Scope guards for the multi-row writes of the editors:
//
//     TNewID id(connection, "cars", "CarID", IDBase);   // raises when no ID can be had
//     TTransaction transaction(connection);             // START TRANSACTION
//     ... INSERT/UPDATE with id.value() through ExecSQL ...
//     transaction.commit();
//
// Whatever leaves the scope early (an exception, a return) rolls the transaction back
// and releases the ID's lock. Take the ID before the transaction, as above: its lock is
// then held until the rows are committed, and NewID's reads see other clients' rows.
#include "db/omxcDirQuery.h"

// One transaction on the connection. Begins in the constructor and commits in commit();
// a guard destroyed before commit() rolls back (errors of that rollback are logged,
// never thrown). Begin and commit failures raise EDatabaseError with the server's text.
//
// Nesting: a guard made while another one is open on the same connection joins the
// outer transaction. Its commit() does nothing; when it ends without commit() the whole
// transaction is doomed: the outer commit() rolls back and raises.
//
// When the connection is lost while the transaction is open, the server has rolled it
// back. Nothing reconnects until the guard ends: every statement raises, commit()
// raises, and the statement after the guard runs on a new connection.
class TTransaction {
public:
    explicit TTransaction(TZConnection *connection);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    void commit();
    // Joined an outer transaction.
    bool nested() const { return m_nested; }

private:
    TZConnection *m_connection;
    bool m_nested = false;
    bool m_done = false;
};

// A new ID from NewID with its named server lock, released (ReleaseID) when the guard
// ends or by release(). The destructor logs a failed release; release() raises it.
class TNewID {
public:
    TNewID(TZConnection *connection, const QString &table, const QString &column, int base);
    ~TNewID();
    TNewID(const TNewID &) = delete;
    TNewID &operator=(const TNewID &) = delete;

    int value() const { return m_id; }
    bool held() const { return m_held; }
    void release();

private:
    TZConnection *m_connection;
    QString m_table;
    int m_id = 0;
    bool m_held = false;
};

// A named server lock of the database, held for the scope: two consoles that check a
// value is free and then write it take the same lock around both, so the second check
// sees the first one's row. Take it before the transaction, as a TNewID. The constructor
// waits up to timeoutSeconds and raises EDatabaseError when the lock is not had; the
// destructor releases it (a failed release is logged). Lost with the connection like a
// NewID lock: the next write raises.
class TNamedLock {
public:
    TNamedLock(TZConnection *connection, const QString &name, int timeoutSeconds = 10);
    ~TNamedLock();
    TNamedLock(const TNamedLock &) = delete;
    TNamedLock &operator=(const TNamedLock &) = delete;

    // The server's name of the lock: "<database>.<name>".
    static QString serverName(const TZConnection *connection, const QString &name);

private:
    TZConnection *m_connection;
    QString m_lock;
};

// Inside a transaction: locks the row of table whose column is id until the transaction
// ends, so that a save never writes to (or beside) a row another console deleted.
// Raises EDatabaseError with goneText when there is no such row, with the server's
// text when it cannot be read.
void LockRowForSave(TZConnection *connection, const QString &table, const QString &column, qint64 id,
                    const QString &goneText);
