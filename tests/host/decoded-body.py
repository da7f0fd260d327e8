#!/usr/bin/env python3
"""Writes the decoded body of one mail message, as Python's own mail modules read it.

    decoded-body.py FILE

The body's transfer encoding (quoted-printable, base64, or none) is undone and its bytes are
written to standard output as they are. A message of more than one part ends the run with
status 1.
"""

import email.parser
import email.policy
import sys


def main():
    if len(sys.argv) != 2:
        print("usage: decoded-body.py FILE", file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as file:
        message = email.parser.BytesParser(policy=email.policy.default).parse(file)
    if message.is_multipart():
        print("%s: a message of more than one part" % sys.argv[1], file=sys.stderr)
        return 1
    sys.stdout.buffer.write(message.get_payload(decode=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
