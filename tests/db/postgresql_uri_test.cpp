// SPDX-License-Identifier: MIT
// Connection URIs: what of them is shown, and that a password never is.
#include <gtest/gtest.h>

#include "loomkit/db/postgresql/connection_uri.h"
#include "loomkit/db/postgresql/postgresql_database.h"
#include "tests/db/db_fixture.h"

namespace {

using namespace loomkit::testing;
using loomkit::withoutPassword;

struct Shown {
  const char* locator;
  const char* shown;
};

const Shown shownTable[] = {
    {"postgresql://", "postgresql://"},
    {"postgresql://host", "postgresql://host"},
    {"postgresql://me@host:5432/db", "postgresql://me@host:5432/db"},
    {"postgresql://me:secret@host:5432/db", "postgresql://me@host:5432/db"},
    {"postgres://me:secret@host", "postgres://me@host"},
    {"PostgreSQL://me:secret@host/db", "PostgreSQL://me@host/db"},
    {"postgresql://me:@host/db", "postgresql://me@host/db"},
    {"postgresql://:secret@host/db", "postgresql://@host/db"},
    {"postgresql://a:1,b:2/db?target_session_attrs=any",
     "postgresql://a:1,b:2/db?target_session_attrs=any"},
    {"postgresql://me:secret@[::1]:5432/db", "postgresql://me@[::1]:5432/db"},
    {"postgresql:///db?host=/run/pg&password=secret", "postgresql:///db?host=/run/pg"},
    {"postgresql:///db?password=secret&host=/run/pg", "postgresql:///db?host=/run/pg"},
    {"postgresql:///db?pass%77ord=secret&sslmode=require", "postgresql:///db?sslmode=require"},
    {"postgresql:///db?PASSWORD=secret", "postgresql:///db"},
    {"postgresql:///db?sslpassword=secret&user=me", "postgresql:///db?user=me"},
    {"postgresql:///db?service=parts", "postgresql:///db?service=parts"},
    {"sqlite3:/data/me:secret@x.db", "sqlite3:/data/me:secret@x.db"},
};

TEST(PostgresqlUri, IsShownWithoutItsPassword) {
  for (const Shown& row : shownTable) {
    EXPECT_EQ(withoutPassword(row.locator), row.shown) << row.locator;
    EXPECT_EQ(GPostgresqlDatabaseFactory::getShownLocator(row.locator), row.shown);
  }
}

// Passwords that should have been escaped, and were not. libpq finds other
// parts in these; what a reader sees has none of them.
const char* const strayPasswords[] = {"secret",
                                      "secret@secret",
                                      "secret/secret",
                                      "secret?secret",
                                      "secret:secret",
                                      "secret&secret",
                                      "secret=secret",
                                      "secret%secret",
                                      "secret#secret",
                                      "secret secret",
                                      "secret%zz",
                                      "@secret",
                                      "/secret",
                                      "?secret",
                                      "secret@",
                                      "secret/",
                                      "secret?",
                                      "1/secret@secret",
                                      "sec?ret=secret@secret",
                                      "secret&x=secret",
                                      "a@secret?b",
                                      "a@secret?user=b",
                                      "/secret?b",
                                      "5432/secret?user=b",
                                      "a/b@secret?b"};

TEST(PostgresqlUri, NeverShowsAPasswordHoweverItIsWritten) {
  for (const std::string password : strayPasswords) {
    for (const std::string& locator :
         {"postgresql://me:" + password + "@host/db", "postgresql://me:" + password + "@host:5432",
          "postgresql://me:" + password + "@host/db?sslmode=require",
          "postgresql://:" + password + "@/db", "postgresql://host/db?password=" + password,
          "postgresql://host/db?password=" + password + "&sslmode=require",
          "postgresql://host/db?sslmode=require&sslpassword=" + password,
          "postgresql://me@host?password=" + password}) {
      EXPECT_EQ(withoutPassword(locator).find("secret"), std::string::npos)
          << locator << " is shown as " << withoutPassword(locator);
    }
  }
}

// Such a URI may be meant as libpq takes it. That nothing of it can be said to be no
// password counts more.
TEST(PostgresqlUri, AnAtSignInTheQueryHidesWhatMayBeAPassword) {
  EXPECT_EQ(withoutPassword("postgresql://me:secret@host/db?application_name=a@b"),
            "postgresql://");
  EXPECT_EQ(withoutPassword("postgresql://me@host/db?sslmode=require&application_name=a@b"),
            "postgresql://me@host/db?sslmode=require");
}

TEST(PostgresqlUri, OfAPortThatIsNoneNothingIsShown) {
  EXPECT_EQ(withoutPassword("postgresql://me:secret/db"), "postgresql://me");
  EXPECT_EQ(withoutPassword("postgresql://me:1secret"), "postgresql://me");
  EXPECT_EQ(withoutPassword("postgresql://a:1,b:secret/db?user=x"), "postgresql://a:1,b?user=x");
  EXPECT_EQ(withoutPassword("postgresql://[::1]:secret/db"), "postgresql://[::1]");
}

TEST(PostgresqlUri, NoMessageHasThePasswordOfALocatorThatDoesNotOpen) {
  for (const std::string password : strayPasswords) {
    for (const std::string& locator :
         {"postgresql://me:" + password + "@127.0.0.1:1/db?connect_timeout=2",
          "postgresql://127.0.0.1:1/db?connect_timeout=2&password=" + password,
          "postgresql://127.0.0.1:1/db?nosuch=1&password=" + password,
          "postgresql://me:" + password + "@127.0.0.1:x/db"}) {
      CaptureLog log;
      GDbDatabase* database = nullptr;
      EXPECT_NE(GDbDatabase::openDatabase(locator.c_str(), &database), GDbNoError) << locator;
      for (const std::string& text : log.texts())
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
      EXPECT_FALSE(log.texts().empty());
    }
  }
}

TEST(PostgresqlUri, RefusesWhatIsNoConnectionUri) {
  for (const char* locator : {"postgresql:", "postgresql:/data", "postgresql:dbname=x",
                              "postgres:parts", "postgresql:/x?password=secret"}) {
    CaptureLog log;
    GDbDatabase* database = nullptr;
    EXPECT_EQ(GDbDatabase::openDatabase(locator, &database), GDbInvalidLocator) << locator;
    EXPECT_EQ(database, nullptr);
  }
}

TEST(PostgresqlUri, RefusesAUriThatLibpqCannotRead) {
  for (const char* locator :
       {"postgresql://host/db?nosuch=1", "postgresql://host/%zz", "postgresql://[::1/db",
        "postgresql://host/db?sslmode", "postgresql://host:port/db", "postgresql://a@b@c/db",
        "postgresql://a/b@c", "postgresql://a?b@c"}) {
    CaptureLog log;
    GDbDatabase* database = nullptr;
    EXPECT_EQ(GDbDatabase::openDatabase(locator, &database), GDbInvalidLocator) << locator;
    ASSERT_EQ(log.texts().size(), 1U);
    EXPECT_EQ(log.texts()[0], "Invalid connection URI: " + withoutPassword(locator));
  }
}

TEST(PostgresqlUri, AServerThatDoesNotAnswerCannotBeOpened) {
  CaptureLog log;
  GDbDatabase* database = nullptr;
  EXPECT_EQ(GDbDatabase::openDatabase("postgresql://127.0.0.1:1/db?user=me", &database),
            GDbCantOpenFile);
  ASSERT_EQ(log.texts().size(), 1U);
  EXPECT_NE(log.texts()[0].find("Failed to open database postgresql://127.0.0.1:1/db?user=me: "),
            std::string::npos);
  EXPECT_EQ(log.texts()[0].find_first_of("\n\t"), std::string::npos)
      << "libpq says it in two lines";
}

}  // namespace
