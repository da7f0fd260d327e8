#include "host/mail_access.h"

#include <map>
#include <string>
#include <utility>

namespace drex_host {

const Password& AccountPassword(const HostSettings& settings, const ServerAddress& server) {
  // Held for the life of the process, as the header of Password says; wiped when freed.
  static std::map<std::string, Password> obtained;
  const PasswordSource& source = settings.password;
  const std::string key = source.secretService
                              ? "secret-service\n" + server.user + "\n" + server.host + "\n" +
                                    (server.folder.empty() ? "smtp" : "imap")
                              : "command\n" + source.command;
  const auto found = obtained.find(key);
  if (found != obtained.end()) return found->second;
  return obtained.emplace(key, Password::Obtain(source, server)).first->second;
}

TlsOptions AccountTls(const HostSettings& settings) {
  TlsOptions tls;
  tls.caFile = settings.caFile;
  return tls;
}

}  // namespace drex_host
