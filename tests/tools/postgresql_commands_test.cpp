// SPDX-License-Identifier: MIT
// loom db and loom sql on a PostgreSQL server.
#include <gtest/gtest.h>

#include "tests/db/postgresql_server.h"
#include "tests/db/postgresql_tls.h"
#include "tests/tools/run_program.h"
#include "tests/tools/terminal_session.h"

namespace {

using namespace loomkit::testing;

std::string uri() { return PostgresqlServer::shared().socketUri(); }

TEST(PostgresqlCommands, CopyListShowAndFind) {
  const std::string folder = newFolder();
  std::string lines;
  for (int i = 1; i <= 2500; ++i)
    lines += std::to_string(i) + ";\"part " + std::to_string(i) + "\";0.5\n";
  writeFile(folder + "/parts.csv", lines);
  const std::string columns = "id:int,name:string,price:float";
  EXPECT_EQ(runLoom({"db", "copy", "--columns", columns, "csv:" + folder, "parts", uri()}),
            (Ended{0, "2500 records\n", ""}));
  EXPECT_EQ(runLoom({"db", "tables", uri()}), (Ended{0, "parts\n", ""}));
  EXPECT_EQ(runLoom({"db", "schema", uri(), "parts"}),
            (Ended{0, "id:int\nname:string\nprice:float\n", ""}));
  EXPECT_EQ(runLoom({"db", "count", uri(), "parts"}), (Ended{0, "2500\n", ""}));
  EXPECT_EQ(runLoom({"db", "get", "--json", uri(), "parts", "id=77"}),
            (Ended{0, "[\n{\"id\":77,\"name\":\"part 77\",\"price\":0.5}\n]\n", ""}));
  EXPECT_EQ(runLoom({"sql", uri(), "SELECT count(*) + 9000000000 FROM parts;"}),
            (Ended{0, "9000002500\n", ""}));
  EXPECT_EQ(runLoom({"db", "copy", uri(), "parts", "sqlite3:" + folder + "/parts.db"}),
            (Ended{0, "2500 records\n", ""}));
  EXPECT_EQ(runLoom({"db", "copy", "--batch", "700", "--as", "again",
                     "sqlite3:" + folder + "/parts.db", "parts", uri()}),
            (Ended{0, "2500 records\n", ""}));
  EXPECT_EQ(PostgresqlServer::shared().psql("SELECT count(*), sum(id) FROM again"),
            "2500|3126250\n");
  EXPECT_EQ(
      runLoom({"db", "copy", "--batch", "none", uri(), "parts", "sqlite3:" + folder + "/x.db"})
          .code,
      2);
  PostgresqlServer::shared().psql("DROP TABLE parts, again");
}

// Batches that were committed stay; without them nothing does.
TEST(PostgresqlCommands, ACopyThatFailsLeavesItsBatches) {
  const std::string folder = newFolder();
  writeFile(folder + "/parts.csv", "1;a\n2;b\n3;c\n4;\"\xff\"\n");
  const std::string columns = "id:int,name:string";
  EXPECT_NE(runLoom({"db", "copy", "--columns", columns, "csv:" + folder, "parts", uri()}).code, 0);
  EXPECT_EQ(runLoom({"db", "tables", uri()}), (Ended{0, "", ""}));
  EXPECT_NE(
      runLoom({"db", "copy", "--batch", "2", "--columns", columns, "csv:" + folder, "parts", uri()})
          .code,
      0);
  EXPECT_EQ(PostgresqlServer::shared().psql("SELECT count(*) FROM parts"), "2\n");
  PostgresqlServer::shared().psql("DROP TABLE parts");
}

// What import has made of a file, the server writes as that file, and so does export.
TEST(PostgresqlCommands, ImportAndExportCsvFiles) {
  const std::string folder = newFolder();
  const std::string csv =
      "id,code,price,note\n"
      "1,007,0.5,\"a \"\"quoted\"\" one\"\n"
      "9000000000,x,-1.5,\"two\nlines, \xc3\xa4\"\n"
      "3,,,\"\"\n";
  writeFile(folder + "/parts.csv", csv);
  EXPECT_EQ(runLoom({"db", "import", folder + "/parts.csv", uri()}), (Ended{0, "3 records\n", ""}));
  PostgresqlServer& server = PostgresqlServer::shared();
  EXPECT_EQ(server.psql("SELECT data_type FROM information_schema.columns WHERE "
                        "table_name = 'parts' ORDER BY ordinal_position"),
            "bigint\ntext\ndouble precision\ntext\n");
  EXPECT_EQ(server.psql("COPY parts TO STDOUT (FORMAT csv, HEADER)"), csv);
  EXPECT_EQ(runLoom({"db", "export", uri(), "parts", "-", "--line-end", "lf"}).out, csv);
  server.psql("DROP TABLE parts");
}

TEST(PostgresqlCommands, InfoTellsTheServerAndHowItIsReached) {
  const Ended plain = runLoom({"db", "info", uri()});
  EXPECT_EQ(plain.code, 0);
  EXPECT_NE(plain.out.find("type          postgresql\ndriver        postgresql "),
            std::string::npos)
      << plain;
  EXPECT_NE(plain.out.find("\nserver        postgresql "), std::string::npos);
  EXPECT_NE(plain.out.find("\ntls           no\n"), std::string::npos);
  const Ended json = runLoom({"db", "info", "--json", uri()});
  EXPECT_NE(json.out.find("\"server\":\"postgresql "), std::string::npos) << json;
  EXPECT_NE(json.out.find("\"tls\":\"no\""), std::string::npos);
}

TEST(PostgresqlCommands, InfoTellsWhichTlsIsInUse) {
  PostgresqlServer& server = PostgresqlServer::shared();
  const std::string root = withTls(&server).root;
  const std::string verified =
      tlsUri(server, "loomkit", "localhost", "&sslmode=verify-full&sslrootcert=");
  const Ended right = runLoom({"db", "info", verified + root});
  EXPECT_EQ(right.code, 0) << right;
  EXPECT_NE(right.out.find("\ntls           TLSv1."), std::string::npos) << right;
  EXPECT_NE(runLoom({"db", "info", "--json", verified + root}).out.find("\"tls\":\"TLSv1."),
            std::string::npos);
  const Ended wrong = runLoom({"db", "info", verified + withTls(&server).strangeRoot});
  EXPECT_NE(wrong.code, 0);
  EXPECT_EQ(wrong.out, "");
  EXPECT_NE(wrong.err.find("certificate verify failed"), std::string::npos) << wrong;
}

// As psql does: a password that is missing is asked for at the terminal.
TEST(PostgresqlCommands, AskForAPasswordThatTheServerWants) {
  PostgresqlServer& server = PostgresqlServer::shared();
  server.psql("CREATE ROLE guarded LOGIN PASSWORD 'se%c@r:e/t'");
  const std::string command =
      "loom sql 'postgresql://guarded@127.0.0.1:" + std::to_string(server.port()) +
      "/postgres?sslmode=disable' 'SELECT current_user'";
  TerminalSession right(command);
  EXPECT_TRUE(right.waitFor("Password for user guarded: "));
  right.type("se%c@r:e/t\n");
  EXPECT_EQ(right.end(), 0);
  EXPECT_EQ(right.output(), "Password for user guarded: \r\nguarded\r\n");
  TerminalSession wrong(command);
  EXPECT_TRUE(wrong.waitFor("Password for user guarded: "));
  wrong.type("another\n");
  EXPECT_NE(wrong.end(), 0);
  EXPECT_NE(wrong.output().find("password authentication failed"), std::string::npos);
  EXPECT_EQ(wrong.output().find("another"), std::string::npos) << wrong.output();

  const std::string file = newFolder() + "/passwords";
  writeFile(file, "127.0.0.1:*:postgres:guarded:se%c@r\\:e/t\n");
  EXPECT_EQ(shell("chmod 600 " + file + "; PGPASSFILE=" + file + " " + command),
            (Ended{0, "guarded\n", ""}));
  TerminalSession unasked("PGPASSFILE=" + file + " " + command);
  EXPECT_EQ(unasked.end(), 0);
  EXPECT_EQ(unasked.output(), "guarded\r\n");
  EXPECT_EQ(shell("PGPASSWORD='se%c@r:e/t' " + command), (Ended{0, "guarded\n", ""}));
  const Ended nobody = shell("setsid " + command);
  EXPECT_NE(nobody.code, 0);
  EXPECT_NE(nobody.err.find("no password supplied"), std::string::npos) << nobody;
  server.psql("DROP ROLE guarded");
}

// The server takes its time at the begin, so that the bar appears.
TEST(PostgresqlCommands, ShowHowFarACopyHasCome) {
  const std::string folder = newFolder();
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += std::to_string(i) + ";name\n";
  writeFile(folder + "/many.csv", lines);
  TerminalSession session("loom db copy --batch 500 csv:" + folder + " many '" + uri() +
                          "&options=-cpost_auth_delay%3D1'");
  EXPECT_EQ(session.end(), 0);
  EXPECT_NE(session.output().find("many ["), std::string::npos) << session.output();
  EXPECT_EQ(session.screen().row(0), "20000 records");
  EXPECT_EQ(PostgresqlServer::shared().psql("SELECT count(*) FROM many"), "20000\n");
  PostgresqlServer::shared().psql("DROP TABLE many");
}

TEST(PostgresqlCommands, NeverPrintAPassword) {
  PostgresqlServer& server = PostgresqlServer::shared();
  server.psql("CREATE ROLE guarded LOGIN PASSWORD 'secret'");
  const std::string place =
      "127.0.0.1:" + std::to_string(server.port()) + "/postgres?sslmode=disable";
  const std::string locators[] = {"postgresql://guarded:secret@" + place,
                                  "postgresql://guarded@" + place + "&password=secret",
                                  "postgresql://guarded:secret@127.0.0.1:1/postgres",
                                  "postgresql://guarded:secret@nosuch@" + place,
                                  "postgresql://guarded:sec/secret@" + place,
                                  "postgresql://guarded:secret@127.0.0.1:port/postgres",
                                  "postgresql://guarded@" + place + "&nosuch=1&password=secret"};
  for (const std::string& locator : locators) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"db", "info", locator},
          {"db", "info", "--json", locator},
          {"db", "tables", locator},
          {"db", "scan", locator, "nosuch"},
          {"sql", locator, "SELEKT 1"},
          {"sql", "--json", locator, "SELECT 1;"},
          {"db", "copy", locator, "nosuch", "sqlite3:/nosuch/x.db"}}) {
      const Ended run = runLoom(words);
      EXPECT_EQ(run.out.find("secret"), std::string::npos) << run;
      EXPECT_EQ(run.err.find("secret"), std::string::npos) << run;
    }
  }
  server.psql("DROP ROLE guarded");
}

TEST(PostgresqlCommands, SayWhyAServerCannotBeReached) {
  const Ended run = runLoom({"db", "tables", "postgresql://127.0.0.1:1/x?connect_timeout=3"});
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.err.find("Failed to open database postgresql://127.0.0.1:1/x?connect_timeout=3: "),
            std::string::npos)
      << run;
}

}  // namespace
