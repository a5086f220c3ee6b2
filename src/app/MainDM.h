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

    // Opens the database file; throws SqlError when it is missing or unreadable.
    void Connect(const QString& path);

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
// The text shown when the database cannot be opened.
QString ConnectFailedText(const QString& message);
