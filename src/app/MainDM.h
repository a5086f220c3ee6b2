#pragma once

#include "db/Connection.h"
#include "db/Query.h"

#include <QString>

// The data module: the one connection of the program and the three general
// queries any function may borrow (set text, run, close before returning).
class TdmMain final {
public:
    TdmMain();
    ~TdmMain();
    TdmMain(const TdmMain&) = delete;
    TdmMain& operator=(const TdmMain&) = delete;

    // Opens the database file, or the PostgreSQL database of a libpq URI, and
    // brings it up to date; throws SqlError when it is missing or unreadable.
    void Connect(const QString& target);

    Connection conn;
    Query qryExec;
    Query qryExec2;
    Query qryExec3; // used only by the costing engine
};

extern TdmMain* dmMain;
extern QString CurOperNo;   // operno of the operator logged in
extern QString CurOperName; // opername, written into psn_dj of every bill

// Directory of the executable (never the working directory).
QString AppDir();
// data/vendra.db beside the executable.
QString DefaultDatabasePath();
// The database the program works on, as jxct.ini chooses it: without a
// [Database] section (or with Engine=SQLite) the file DefaultDatabasePath();
// with Engine=PostgreSQL a libpq URI built from Service, or Host, Port, Name
// and User. The password is never read from jxct.ini (libpq takes it from the
// password file or the service file); a Password key there throws SqlError.
QString DatabaseTarget();
// The text shown when the database cannot be opened.
QString ConnectFailedText(const QString& message);
