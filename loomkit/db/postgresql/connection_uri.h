// SPDX-License-Identifier: MIT
// Connection URIs, "postgresql://user:password@host:port/database?key=value",
// as far as the driver looks into them: to keep passwords out of every text that
// a human or a file sees. libpq itself reads the rest
// (https://www.postgresql.org/docs/current/libpq-connect.html#LIBPQ-CONNSTRING).
// Private to the driver.
#ifndef LOOMKIT_DB_POSTGRESQL_CONNECTION_URI_H
#define LOOMKIT_DB_POSTGRESQL_CONNECTION_URI_H

#include <string>

namespace loomkit {

/// Whether `locator` is a connection URI: "postgresql://" or "postgres://" in
/// any letter case, and what follows.
bool isConnectionUri(const std::string& locator);

/// The URI as libpq takes it: its scheme in lower case, all else as it stands.
std::string connectionUri(const std::string& locator);

/// Whether libpq finds user and password where they seem to stand. A password
/// with an unescaped "/", "?" or "@" shifts the parts of the URI, so that libpq's
/// own messages would quote a piece of it as a host or a port.
bool hasPlainUser(const std::string& locator);

/// False where a password may reach into the query, since there is a ":" before the
/// first "?" and an "@" behind it. libpq may take such a URI as it was meant; only can
/// nothing of it, nor of what libpq says about it, be shown.
bool hasClearEnd(const std::string& locator);

/// The locator without what is or may be a password: the text between the user's
/// name and the last "@" before the query, and the query's parameters "password"
/// and "sslpassword", however their names are escaped. A user's name that is no
/// plain word goes too when libpq would not find the password where it seems to
/// stand: too much is left out rather than too little. Of the query, only what
/// libpq is known to take is kept. Other locators stay as they are.
std::string withoutPassword(const std::string& locator);

}  // namespace loomkit

#endif  // LOOMKIT_DB_POSTGRESQL_CONNECTION_URI_H
