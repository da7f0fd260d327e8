"""Submits one message to a test submission server with Python's own smtplib, to check the
servers of support/mail_servers.h without the code under test.

  MAIL_PROBE_PASSWORD=... python3 mail_probe.py PORT CAFILE USER FROM TO MESSAGE-FILE

Implicit TLS to 127.0.0.1:PORT verified against CAFILE, AUTH as USER, the message as the file holds
it. Exit status 0 when the server took it, 1 with its reply on standard error when
it refused.
"""

import os
import smtplib
import ssl
import sys


def main():
    port, ca_file, user, sender, recipient, message = sys.argv[1:7]
    context = ssl.create_default_context(cafile=ca_file)
    try:
        with smtplib.SMTP_SSL("127.0.0.1", int(port), context=context) as server:
            server.login(user, os.environ["MAIL_PROBE_PASSWORD"])
            with open(message, "rb") as text:
                server.sendmail(sender, [recipient], text.read())
    except smtplib.SMTPException as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
