"""A submission server for tests: aiosmtpd on 127.0.0.1 with a port of implicit TLS, a port of
STARTTLS and, when asked, a plain port without STARTTLS. AUTH PLAIN and LOGIN are checked
against the accounts of a Dovecot passwd-file ("user:{PLAIN}password:..."); each accepted
message is handed to Dovecot's LDA for every recipient, with the Return-Path line a final
delivery adds, so a message lands in the recipient's mailbox as Dovecot itself stores it.

  python3 smtp_server.py --passwd FILE --lda-config CONF --domain D --cert PEM --key KEY
                         --tls-port N --starttls-port N [--plain-port N] --log FILE

Only local parts that have an account are accepted as recipients (of the domain given); the
envelope sender must be one of the accounts too, the one that logged in.
"""

import argparse
import asyncio
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def read_accounts(path):
    accounts = {}
    with open(path, encoding="utf-8") as passwd:
        for line in passwd:
            fields = line.rstrip("\n").split(":")
            if len(fields) >= 2 and fields[1].startswith("{PLAIN}"):
                accounts[fields[0]] = fields[1][len("{PLAIN}"):]
    return accounts


class Delivery:
    def __init__(self, args, accounts, log):
        self.args = args
        self.accounts = accounts
        self.log = log

    def note(self, text):
        self.log.write(text + "\n")
        self.log.flush()

    def user_of(self, address):
        local, _, domain = address.rpartition("@")
        if domain.lower() != self.args.domain or local not in self.accounts:
            return None
        return local

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        user = self.user_of(address)
        if session.auth_data is None or user != session.auth_data.login.decode():
            return "553 5.7.1 sender is not the account that logged in"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.user_of(address) is None:
            return "550 5.1.1 no such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        # The bytes as they came, the dots of stuffed lines removed; the final delivery's line
        # first, as an MTA writes it.
        message = b"Return-Path: <" + envelope.mail_from.encode() + b">\r\n" + envelope.original_content
        for address in envelope.rcpt_tos:
            user = self.user_of(address)
            lda = subprocess.run(
                ["/usr/lib/dovecot/dovecot-lda", "-c", self.args.lda_config, "-d", user,
                 "-f", envelope.mail_from],
                input=message, capture_output=True)
            if lda.returncode != 0:
                self.note("lda failed for %s: %s" % (user, lda.stderr.decode(errors="replace")))
                return "451 4.3.0 delivery failed"
            self.note("delivered %d bytes from %s to %s" % (len(message), envelope.mail_from, user))
        return "250 OK delivered"


def authenticator(accounts):
    def check(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        user = auth_data.login.decode(errors="replace")
        good = accounts.get(user) == auth_data.password.decode(errors="replace")
        return AuthResult(success=good, handled=False, auth_data=auth_data)
    return check


async def serve(args):
    accounts = read_accounts(args.passwd)
    log = open(args.log, "a", encoding="utf-8")
    handler = Delivery(args, accounts, log)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

    def factory(tls_context, require_tls):
        return lambda: SMTP(handler, hostname="smtp." + args.domain, tls_context=tls_context,
                            require_starttls=tls_context is not None,
                            authenticator=authenticator(accounts), auth_required=True,
                            auth_require_tls=require_tls)

    await asyncio.get_running_loop().create_server(
        factory(None, False), "127.0.0.1", args.tls_port, ssl=context)
    await asyncio.get_running_loop().create_server(
        factory(context, True), "127.0.0.1", args.starttls_port)
    if args.plain_port:
        await asyncio.get_running_loop().create_server(
            factory(None, False), "127.0.0.1", args.plain_port)
    handler.note("listening")
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser()
    for name in ("--passwd", "--lda-config", "--domain", "--cert", "--key", "--log"):
        parser.add_argument(name, required=True)
    parser.add_argument("--tls-port", type=int, required=True)
    parser.add_argument("--starttls-port", type=int, required=True)
    parser.add_argument("--plain-port", type=int, default=0)
    args = parser.parse_args()
    args.domain = args.domain.lower()
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
