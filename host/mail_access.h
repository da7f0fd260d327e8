#pragma once

#include "host/host_settings.h"
#include "host/mail_account.h"

// The servers of the installation's mail account, reached as its settings say.
namespace drex_host {

// The account's password for this server, obtained from the settings' source the first time a
// command needs it and kept in memory until the process ends: a command that reaches the IMAP
// and the SMTP server runs the password command once. One source per installation, so the
// password command is keyed by itself; the secret service by the server it is looked up for.
const Password& AccountPassword(const HostSettings& settings, const ServerAddress& server);

// How the account's servers are verified: against the settings' CA file, else the system's.
TlsOptions AccountTls(const HostSettings& settings);

}  // namespace drex_host
