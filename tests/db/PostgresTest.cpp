// The PostgreSQL side of the data layer against the test server: opening by
// URI, the delivered schema and rows, the update-on-open steps.

#include "support/PgServer.h"
#include "support/TestDb.h"

#include "app/Database.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"

class PostgresDb : public TestDb {};

TEST_F(PostgresDb, OpensByUriAsThePostgresDialect) {
    EXPECT_EQ(dm->conn.dialect(), Dialect::PostgreSQL);
    EXPECT_EQ(scalar(QStringLiteral("select pvalue from params where pcode='CBTYPE'")).toString(),
              QStringLiteral("0"));
    EXPECT_TRUE(VerifySchema(dm->conn).isEmpty());
}
