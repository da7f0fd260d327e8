#!/usr/bin/env python3
"""Shows the turn messages of a Maildir as Python's own mail modules read them.

    read-maildir.py MAILDIR

For each message of new/ and cur/, in the order of the file names, a block:

    file new/<name>
    From: ...            (and To, Date, Message-ID, Subject and the X-Dropline-* headers,
                          encoded words decoded; "<absent>" for a header that is not there)
    body-bytes: <number of bytes of the decoded body>
    body: <the decoded body>

followed by a blank line. Header values are taken back to code page 437 and the body is the
decoded transfer encoding; the final line break of the body is not part of the text. Bytes
outside printable ASCII, and the backslash, are written as \\xNN, so every byte can be told.
A message with a parse defect (in the message or in a header) ends the run with status 1 and
the defect on standard error.
"""

import email.parser
import email.policy
import mailbox
import sys

HEADERS = ["From", "To", "Date", "Message-ID", "Subject", "X-Dropline-Game",
           "X-Dropline-Move", "X-Dropline-Kind", "X-Dropline-Player", "X-Dropline-Next",
           "X-Dropline-Length"]


def shown(data):
    return "".join(chr(b) if 0x20 <= b <= 0x7E and b != 0x5C else "\\x%02x" % b for b in data)


def described(defect):
    text = str(defect)
    return type(defect).__name__ + (" (" + text + ")" if text else "")


def main():
    if len(sys.argv) != 2:
        print("usage: read-maildir.py MAILDIR", file=sys.stderr)
        return 2
    box = mailbox.Maildir(sys.argv[1], factory=None, create=False)
    found = []
    for key in box.iterkeys():
        entry = box.get_message(key)
        name = key + (":" + entry.get_info() if entry.get_info() else "")
        found.append((name, entry.get_subdir(), key))
    parser = email.parser.BytesParser(policy=email.policy.default)
    for name, subdir, key in sorted(found):
        where = subdir + "/" + name
        message = parser.parsebytes(box.get_bytes(key))
        defects = [described(d) for d in message.defects]
        for header, value in message.items():
            defects += [header + ": " + described(d) for d in getattr(value, "defects", ())]
        if defects:
            print("%s: %s" % (where, "; ".join(defects)), file=sys.stderr)
            return 1
        print("file " + where)
        for header in HEADERS:
            value = message.get(header)
            text = "<absent>" if value is None else shown(str(value).encode("cp437"))
            print("%s: %s" % (header, text))
        body = message.get_payload(decode=True)
        if body.endswith(b"\r\n"):
            body = body[:-2]
        elif body.endswith(b"\n"):
            body = body[:-1]
        print("body-bytes: %d" % len(body))
        print("body: " + shown(body))
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
